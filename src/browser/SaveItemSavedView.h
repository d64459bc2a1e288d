#pragma once

#include "browser/SaveItemView.h"

#include <string>

// The item of one saved program: its thumbnail as last written, its title, which opens renaming.
class SaveItemSavedView : public SaveItemView {
  public:
    // Null when initialisation fails.
    static SaveItemSavedView* create(SaveData* record);
    ~SaveItemSavedView() override;

    // Also reads the thumbnail from disk again: the editor may have rewritten it since.
    void setData(SaveData* record) override;
    void handleTitleTap() override;
    // Gives up the picture, and its cached texture unless another item still shows it; the
    // browser calls it when the item leaves the row. setData brings a picture back.
    void releaseThumbnail();

  private:
    void dropThumbnailKey();

    // The texture cache key of the picture shown; empty for the placeholder.
    std::string thumbnailKey;
};
