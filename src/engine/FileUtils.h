#pragma once

#include "engine/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// What is at a path itself, a link there not followed. `unknown` when the system could not tell
// (a loop of links on the way, no permission to look, an I/O error).
enum class PathEntry { none, file, link, other, unknown };

// The names in a folder, read in one pass. `missing` when nothing is at the folder's path.
struct FolderListing {
    bool missing = false;
    std::vector<std::string> names;
};

// What reading a file the user named (one opened or dropped on the window) came to.
enum class UserFileRead { read, missing, notPlainFile, tooLarge, failed };

// What writing a file that must not replace another came to.
enum class NewFileWrite { written, exists, failed };

// Files of the application: resources found through search paths, and the writable folder.
// Readers never throw: a missing or damaged file reads as empty. Writers replace a file
// atomically (a temporary file in the same folder, flushed, then renamed over the target), so a
// failed write leaves the old file as it was and returns false.
class FileUtils {
  public:
    static FileUtils* getInstance();

    // The writable folder, ending with '/': the platform's unless set here (tests set it).
    std::string getWritablePath() const;
    void setWritablePath(const std::string& path);
    // The user's documents folder, ending with '/' (the XDG one on Linux, Documents on Windows):
    // the platform's unless set here (tests set it). Empty when there is none.
    std::string getDocumentsPath() const;
    void setDocumentsPath(const std::string& path);

    // Folders that relative resource paths are looked up in, first match wins. By default the
    // repository's resources/ folder and the installed copy of it.
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }
    // An absolute path as it is; a relative one through the search paths; empty when not found.
    std::string fullPathForFilename(const std::string& filename) const;

    // Files in the writable folder are the application's own: a symbolic link there is never
    // followed, so it neither exists as a file nor reads as one (a saved program or thumbnail
    // linked to another file reads as missing).
    bool isFileExist(const std::string& path) const;
    // Whether anything, a link or a folder too, is at the full path itself; a link is not followed.
    // True as well when the system cannot tell: nothing may be written there.
    bool isEntryPresent(const std::string& fullPath) const;
    PathEntry getEntry(const std::string& fullPath) const;
    // The folder's names, or nothing when it cannot be read (a file in its place, a loop of links,
    // no permission, an I/O error): callers stop there instead of guessing name by name.
    std::optional<FolderListing> listFolder(const std::string& fullPath) const;
    // Whether the full path itself is a symbolic link (on Windows, any reparse point).
    bool isLink(const std::string& fullPath) const;
    bool isDirectoryExist(const std::string& path) const;
    // Creates the folder and any missing parents.
    bool createDirectory(const std::string& path) const;
    bool removeFile(const std::string& path) const;
    bool renameFile(const std::string& oldPath, const std::string& newPath) const;

    std::string getStringFromFile(const std::string& path) const;
    std::vector<std::uint8_t> getDataFromFile(const std::string& path) const;
    // Empty when the file is larger than `maxSize` bytes.
    std::vector<std::uint8_t> getDataFromFile(const std::string& path, std::uintmax_t maxSize) const;
    // A file from outside the application's folders, read whole into `data` when it is a plain
    // file of at most `maxSize` bytes. A symbolic link at the path is not followed: it is no plain
    // file.
    UserFileRead readUserFile(const std::string& fullPath, std::uintmax_t maxSize,
                              std::vector<std::uint8_t>& data) const;
    // XML or binary property lists; anything else, or a root of another type, reads as empty.
    ValueMap getValueMapFromData(const std::vector<std::uint8_t>& data) const;
    ValueMap getValueMapFromFile(const std::string& path) const;
    ValueVector getValueVectorFromFile(const std::string& path) const;
    // The root array's first `maxItems` items, and in `leftOut` how many more the file holds. An
    // XML file is cut before it is parsed, so that a huge one costs little more than a glance.
    ValueVector getValueVectorFromFileUpTo(const std::string& path, std::size_t maxItems,
                                           std::size_t* leftOut) const;

    // Property lists are written as XML.
    bool writeValueMapToFile(const ValueMap& map, const std::string& fullPath) const;
    bool writeValueVectorToFile(const ValueVector& vector, const std::string& fullPath) const;
    bool writeStringToFile(const std::string& text, const std::string& fullPath) const;
    bool writeDataToFile(const std::vector<std::uint8_t>& data, const std::string& fullPath) const;
    // Written whole under a name nothing else has: never over a file, also one that appears
    // meanwhile; `exists` when the name is taken.
    NewFileWrite writeNewFile(const std::string& data, const std::string& fullPath) const;

  private:
    FileUtils();

    // True for a path in the writable folder, where links are not followed.
    bool isOwnFile(const std::string& fullPath) const;

    std::string writablePath_;
    std::string documentsPath_;
    std::vector<std::string> searchPaths_;
};

} // namespace engine
