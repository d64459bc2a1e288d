#pragma once

#include <string>

// The folder that shared programs and printed sheets go to, where a teacher finds them: "Kestrel
// Cards" in the user's documents folder. A file written there never replaces another: a second
// one of the same name gets " (2)", " (3)"... before its extension.
class ShareFolder {
  public:
    static constexpr const char* kFolderName = "Kestrel Cards";
    // Names tried before giving up: " (2)" up to " (999)".
    static constexpr int kMaxNumber = 999;
    // A file name's part before the number and extension stays within this many bytes, so that
    // the whole name fits every file system's 255.
    static constexpr std::size_t kMaxBaseBytes = 120;

    enum class Outcome { written, noFolder, noFreeName, failed };
    struct Written {
        Outcome outcome = Outcome::failed;
        std::string fullPath; // UTF-8, when written
    };

    // The folder's full path, ending with '/'; empty when the user has no documents folder.
    static std::string path();
    // The folder as the system writes paths, for showing where a file went.
    static std::string shownPath();
    // A title as a file name, without extension: no path separators, no characters that a file
    // system refuses or a control character, no leading dot or trailing dot or space, cut to
    // kMaxBaseBytes between whole characters; "Kestrel Cards" for a title left empty.
    static std::string safeFileName(const std::string& title);
    // Writes `bytes` as "<safe title><extension>" in the folder, made when missing.
    static Written write(const std::string& title, const std::string& extension, const std::string& bytes);
    // A file:// address of a folder, for opening it in the system's file manager.
    static std::string fileUrl(const std::string& fullPath);
};
