#pragma once

#include "engine/Ref.h"

#include <cstddef>
#include <string>

// One saved program as the list knows it. The files are named after the identifier when the
// record is first stored and keep that name for good.
class SaveData : public engine::Ref {
  public:
    static SaveData* create();

    SaveData() = default;
    ~SaveData() override;
    virtual bool init();

    // Titles are shown, and retyped, up to this many characters; a list may hold longer ones.
    static constexpr std::size_t kShownTitleLength = 200;
    // The title cut to kShownTitleLength characters, never inside one.
    std::string shownTitle() const;

    int identifier = 0;
    std::string title;
    std::string path;      // relative to the writable folder, empty until first stored
    std::string imagepath; // relative to the writable folder, empty until first stored
    std::string modify;    // when the record was first stored
};
