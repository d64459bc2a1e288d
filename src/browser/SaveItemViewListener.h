#pragma once

class SaveItemView;

// What the browser hears from its items: a tap on the picture, a long press on it, a tap on the
// title. Each receives the item that reports it.
class SaveItemViewListener {
  public:
    virtual void onItemTap(SaveItemView* item) { (void)item; }
    virtual void onItemTitleTap(SaveItemView* item) { (void)item; }
    virtual void onItemLongPress(SaveItemView* item) { (void)item; }

  protected:
    ~SaveItemViewListener() = default;
};
