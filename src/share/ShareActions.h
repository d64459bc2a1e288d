#pragma once

#include "save/ShareFolder.h"
#include "save/SharedProgramFile.h"

#include <string>
#include <vector>

namespace program {
class Program;
}
class SaveData;

// What the browser and the editor do to hand programs on: a saved program written as a shared
// file, a program printed as a PDF (both into ShareFolder), shared files taken in as new saved
// programs. Each says what came of it in the user's language, for a ShareNotice.
class ShareActions {
  public:
    struct Result {
        bool ok = false;
        // What happened, in the user's language: where the file went, or why there is none.
        std::string message;
        // The file written; empty when none was.
        std::string fullPath;
    };

    // The record as "<title>.kcards", with the program text's target.
    static Result share(SaveData* data, int target);
    // A program as "<title>.pdf".
    static Result print(const std::string& title, const program::Program& program, int target);

    struct Imported {
        std::string file; // the file's name as given
        SharedProgramFile::Refusal refusal = SharedProgramFile::Refusal::none;
        // When taken in: the new program's title, and what the limits left out.
        std::string title;
        SaveDataManager::LoadReport report;
        bool saveFailed = false;
    };
    // Each file as a new saved program, in turn (the last one first in the list); a file refused
    // changes nothing.
    static std::vector<Imported> importFiles(const std::vector<std::string>& paths);
    // One line for each file, in the user's language.
    static std::string describe(const std::vector<Imported>& imported);
    // Whether any of them was taken in.
    static bool anyTaken(const std::vector<Imported>& imported);
};
