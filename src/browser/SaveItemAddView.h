#pragma once

#include "browser/SaveItemView.h"

// The first item of the row: starts a new program. Its title takes no taps.
class SaveItemAddView : public SaveItemView {
  public:
    // Null when initialisation fails.
    static SaveItemAddView* create();

    bool init() override;
};
