#pragma once

#include "browser/SaveItemView.h"

// The item of one saved program: its thumbnail as last written, its title, which opens renaming.
class SaveItemSavedView : public SaveItemView {
  public:
    // Null when initialisation fails.
    static SaveItemSavedView* create(SaveData* record);

    // Also reads the thumbnail from disk again: the editor may have rewritten it since.
    void setData(SaveData* record) override;
    void handleTitleTap() override;
};
