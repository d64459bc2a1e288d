#pragma once

#include "engine/Value.h"
#include "save/SaveDataManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SaveData;

// A program as one file to hand on ("<title>.kcards"): its title, its cards as its program file
// holds them, the target it was shared for and its picture. An XML property list whose root
// dictionary holds:
//   "format"          "Kestrel Cards program"
//   "version"         the format version that wrote it (1)
//   "minimum-version" the oldest format version that reads it as meant (1)
//   "title"           string
//   "target"          "jam" or "latte"
//   "cards"           array of card dictionaries, as in a saved program file
//   "picture"         data: the thumbnail, a PNG (may be absent)
// A reader of version N refuses a file whose minimum version is above N, and reads the keys it
// knows of any other: a writer raises "version" for every change, "minimum-version" only for a
// change that older readers would misread. docs/SHARED-FILE.md describes it for other readers.
struct SharedProgram {
    std::string title;
    engine::ValueVector cards;
    int target = 0;
    std::string picture; // PNG bytes; empty for none
};

class SharedProgramFile {
  public:
    static constexpr int kFormatVersion = 1;
    static constexpr const char* kFormatName = "Kestrel Cards program";
    static constexpr const char* kExtension = ".kcards";
    // A program of 400 cards and a picture as large as a picture may be, with room to spare.
    static constexpr std::uintmax_t kMaxFileSize = 24u * 1024u * 1024u;

    // Why a file was not taken in; `none` when it was. `damaged` also for a file that is no
    // program of ours at all.
    enum class Refusal { none, missing, notPlainFile, tooLarge, unreadable, damaged, newerVersion };

    struct ReadResult {
        Refusal refusal = Refusal::none;
        SharedProgram program;
        // What the limits of a saved program left out of its cards.
        SaveDataManager::LoadReport report;
    };

    // The file's bytes.
    static std::string write(const SharedProgram& program);
    // Everything is checked before anything is kept: the size, the nesting and number of values
    // (the engine's reader), the format and its version, the cards' shape, the picture's header.
    // Cards beyond a saved program's limits are left out and values cut, as a saved program's are.
    static ReadResult read(const std::vector<std::uint8_t>& bytes);
    // A symbolic link is not followed; a file larger than kMaxFileSize is not read at all.
    static ReadResult readFile(const std::string& fullPath);

    // The saved program as a shared one: its title, its cards and its thumbnail. False when its
    // program file cannot be read.
    static bool fromRecord(SaveData* data, int target, SharedProgram& out);
};
