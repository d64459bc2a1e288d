/*
 * Finds resources through a list of search folders and reads, writes and inspects files,
 * converting property-list data into Value trees. Reads pass through a size cap and, for property
 * lists, a limits check before libplist parses anything; fromPlist then walks the parsed tree with
 * a depth bound. Paths inside the writable folder are classed as the program's own and checked by
 * entry type rather than by following links. Writes go out as XML property lists through atomic or
 * exclusive file writes.
 */
#include "engine/FileUtils.h"

#include "engine/FileUtilsPlatform.h"
#include "engine/Platform.h"
#include "engine/PlistShape.h"
#include "engine/PlistXml.h"
#include "engine/Utf8.h"
#include "engine/Utf8Path.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <plist/plist.h>

namespace fs = std::filesystem;

namespace engine {

namespace {

// Larger files are not ours; refusing them keeps a stray file from exhausting memory.
constexpr std::uintmax_t maxReadSize = 256u * 1024u * 1024u;
// Deeper nesting than this is not a file we wrote; such a file never reaches the parser.
constexpr int maxDepth = PlistLimits{}.maxDepth;

// An empty path stays empty, so an unset folder never turns into the root "/".
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

Value fromPlist(plist_t node, int depth) {
    // Past the depth bound, or for a null node, the item becomes an empty Value, so a nested array
    // keeps its length with null items.
    if (!node || depth > maxDepth) return Value();
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return Value(v != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return Value(static_cast<long long>(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return Value(v);
    }
    case PLIST_STRING: {
        // Not plist_get_string_val: it asserts, and so aborts, on a string holding a NUL byte.
        // The buffer ends at that byte whatever the length says, so the text ends there too.
        uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        // Bytes that are not UTF-8 become U+FFFD here, so that nothing read is written back raw
        // into a document that says UTF-8.
        return Value(s ? validUtf8(std::string_view(s, ::strnlen(s, static_cast<size_t>(length))))
                       : std::string());
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return Value::data(bytes ? std::string(bytes, static_cast<size_t>(length)) : std::string());
    }
    case PLIST_ARRAY: {
        ValueVector out;
        const uint32_t n = plist_array_get_size(node);
        out.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(fromPlist(plist_array_get_item(node, i), depth + 1));
        return Value(std::move(out));
    }
    case PLIST_DICT: {
        ValueMap out;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        // With no iterator the dictionary reads as empty.
        if (!it) return Value(std::move(out));
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            // No item means the dictionary is exhausted; the key allocated for that step is still
            // freed.
            if (!item) {
                std::free(key);
                break;
            }
            // An item without a key is dropped; a repeated key keeps the last item read.
            if (key) out[withXmlCharacters(key)] = fromPlist(item, depth + 1);
            std::free(key);
        }
        // libplist hands out the iterator, each key and nothing else here for the caller to free,
        // and all are released with std::free.
        std::free(it);
        return Value(std::move(out));
    }
    // Node types not handled above read as empty Values.
    default:
        return Value();
    }
}

// With `rootItems`, a root array is converted up to that many items; `total` then tells how many
// it had.
Value readPlist(const std::vector<std::uint8_t>& data, std::size_t rootItems = SIZE_MAX,
                std::size_t* total = nullptr) {
    // plist_from_memory takes a 32-bit length, so larger input is refused before any conversion.
    if (data.empty() || data.size() > UINT32_MAX) return Value();
    // libplist recurses once per level and builds shared items once per use: a deep or
    // self-multiplying document is damaged before it can take the stack or the memory.
    if (!plistFitsLimits(data.data(), data.size())) return Value();
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(data.data()), static_cast<uint32_t>(data.size()), &root);
    if (!root) return Value();
    Value v;
    if (plist_get_node_type(root) == PLIST_ARRAY) {
        const uint32_t n = plist_array_get_size(root);
        // Reports the whole count even when fewer items are converted: a root array of 25 items
        // with rootItems 10 yields 10 items and total 25.
        if (total) *total = n;
        ValueVector items;
        items.reserve(std::min<std::size_t>(n, rootItems));
        for (uint32_t i = 0; i < n && i < rootItems; ++i)
            items.push_back(fromPlist(plist_array_get_item(root, i), 1));
        v = Value(std::move(items));
    } else {
        v = fromPlist(root, 0);
    }
    // The tree is freed only after conversion, since the strings read above point into it.
    plist_free(root);
    return v;
}

bool isBinaryPlist(const std::vector<std::uint8_t>& data) {
    // Eight bytes are needed for the binary header test; anything shorter is treated as text.
    return data.size() >= 8 && std::memcmp(data.data(), "bplist00", 8) == 0;
}

} // namespace

FileUtils* FileUtils::getInstance() {
    // Built on the first call; every later call returns the same object.
    static FileUtils instance;
    return &instance;
}

// Search order is the resources beside the program, when present, then the two compile-time
// folders; the first match wins in fullPathForFilename.
FileUtils::FileUtils() {
    const std::string besideProgram = resourcesBesideProgram();
    if (!besideProgram.empty()) searchPaths_.push_back(besideProgram);
    searchPaths_.push_back(withSlash(KC_RESOURCE_DIR_INSTALL));
    searchPaths_.push_back(withSlash(KC_RESOURCE_DIR_SOURCE));
}

std::string FileUtils::getWritablePath() const {
    // A path set through setWritablePath wins; without it the platform's path is used, and without
    // a platform the result is empty.
    if (!writablePath_.empty()) return writablePath_;
    if (Platform* platform = getPlatform()) return withSlash(platform->writablePath());
    return {};
}

void FileUtils::setWritablePath(const std::string& path) {
    writablePath_ = withSlash(path);
}

std::string FileUtils::getDocumentsPath() const {
    if (!documentsPath_.empty()) return documentsPath_;
    const std::string folder = documentsFolder();
    return folder.empty() ? std::string() : withSlash(folder);
}

void FileUtils::setDocumentsPath(const std::string& path) {
    // An empty path clears the override, so the documents folder from documentsFolder is used
    // again.
    documentsPath_ = path.empty() ? std::string() : withSlash(path);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    // Replaces the defaults too, and an empty entry stays empty, so "a.png" is then looked up
    // relative to the current directory.
    searchPaths_.clear();
    for (const std::string& p : paths)
        searchPaths_.push_back(withSlash(p));
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return {};
    std::error_code ec;
    // Rooted rather than absolute: Windows calls "/x" relative (to the current drive), but it is no
    // more a name to look up in the search paths than "C:/x" is.
    if (utf8Path(filename).has_root_directory())
        return fs::exists(utf8Path(filename), ec) ? filename : std::string();
    // Only existence is tested, so a folder matching the name is returned as well.
    for (const std::string& dir : searchPaths_) {
        const std::string candidate = dir + filename;
        if (fs::exists(utf8Path(candidate), ec)) return candidate;
    }
    return {};
}

bool FileUtils::isOwnFile(const std::string& fullPath) const {
    const std::string own = getWritablePath();
    // A plain prefix test: with writable path "/data/app/", "/data/app/save.plist" is own and
    // "/data/apps/x" is not, thanks to the trailing slash.
    return !own.empty() && fullPath.starts_with(own);
}

bool FileUtils::isFileExist(const std::string& path) const {
    const std::string full = fullPathForFilename(path);
    std::error_code ec;
    if (full.empty()) return false;
    // In the writable folder only a plain file counts, so a link there reads as absent; elsewhere
    // is_regular_file follows links.
    if (isOwnFile(full)) return entryAt(full) == PathEntry::file;
    return fs::is_regular_file(utf8Path(full), ec);
}

bool FileUtils::isEntryPresent(const std::string& fullPath) const {
    return entryAt(fullPath) != PathEntry::none;
}

PathEntry FileUtils::getEntry(const std::string& fullPath) const {
    return entryAt(fullPath);
}

std::optional<FolderListing> FileUtils::listFolder(const std::string& fullPath) const {
    std::error_code ec;
    fs::directory_iterator it(utf8Path(fullPath), ec);
    if (ec) {
        // Only a path with nothing at it is a missing folder: a dangling link there is no folder
        // that could be made.
        if (ec == std::errc::no_such_file_or_directory && entryAt(fullPath) == PathEntry::none)
            return FolderListing{true, {}};
        return std::nullopt;
    }
    FolderListing listing;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // An error part-way through discards the names gathered so far.
        if (ec) return std::nullopt;
        listing.names.push_back(utf8String(it->path().filename()));
    }
    if (ec) return std::nullopt;
    return listing;
}

bool FileUtils::isLink(const std::string& fullPath) const {
    return entryAt(fullPath) == PathEntry::link;
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
    std::error_code ec;
    return fs::is_directory(utf8Path(path), ec);
}

bool FileUtils::createDirectory(const std::string& path) const {
    std::error_code ec;
    const fs::path folder = utf8Path(path);
    // An existing folder is success without touching the file system.
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    // Rechecked after creating, so a path whose last part is a file reports failure.
    return !ec && fs::is_directory(folder, ec);
}

bool FileUtils::removeFile(const std::string& path) const {
    const PathEntry entry = entryAt(path);
    // Folders are refused; a link is removed itself, not its target.
    if (entry != PathEntry::file && entry != PathEntry::link) return false;
    std::error_code ec;
    return fs::remove(utf8Path(path), ec) && !ec;
}

bool FileUtils::renameFile(const std::string& oldPath, const std::string& newPath) const {
    return replaceFile(oldPath, newPath);
}

std::vector<std::uint8_t> FileUtils::getDataFromFile(const std::string& path) const {
    return getDataFromFile(path, maxReadSize);
}

std::vector<std::uint8_t> FileUtils::getDataFromFile(const std::string& path, std::uintmax_t maxSize) const {
    const std::string full = fullPathForFilename(path);
    if (full.empty()) return {};
    // The caller's cap can lower the limit but never raise it: asking for 1 GiB still reads at
    // most 256 MiB.
    return readRegularFile(full, std::min(maxSize, maxReadSize), !isOwnFile(full));
}

std::string FileUtils::getStringFromFile(const std::string& path) const {
    const std::vector<std::uint8_t> data = getDataFromFile(path);
    // Bytes are copied as they are; any failure gives an empty string.
    return std::string(data.begin(), data.end());
}

UserFileRead FileUtils::readUserFile(const std::string& fullPath, std::uintmax_t maxSize,
                                     std::vector<std::uint8_t>& data) const {
    data.clear();
    // Links and other non-plain entries are refused before their size is taken.
    switch (entryAt(fullPath)) {
    case PathEntry::none:
        return UserFileRead::missing;
    case PathEntry::link:
    case PathEntry::other:
        return UserFileRead::notPlainFile;
    case PathEntry::unknown:
        return UserFileRead::failed;
    case PathEntry::file:
        break;
    }
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(utf8Path(fullPath), ec);
    if (ec) return UserFileRead::failed;
    // Larger than maxSize is reported before anything is read.
    if (size > maxSize) return UserFileRead::tooLarge;
    data = readRegularFile(fullPath, maxSize, false);
    // Empty or shorter than it was: changed while it was read, or not readable.
    if (data.size() != size || data.empty()) {
        data.clear();
        // A file that is really empty reads as success with no data; a size of 100 with 60 bytes
        // read is a failure.
        return size == 0 ? UserFileRead::read : UserFileRead::failed;
    }
    return UserFileRead::read;
}

ValueMap FileUtils::getValueMapFromData(const std::vector<std::uint8_t>& data) const {
    Value root = readPlist(data);
    // Any root other than a dictionary, or a failed parse, gives an empty map.
    if (root.getType() != Value::Type::MAP) return {};
    return std::move(root.asValueMap());
}

ValueMap FileUtils::getValueMapFromFile(const std::string& path) const {
    Value root = readPlist(getDataFromFile(path));
    if (root.getType() != Value::Type::MAP) return {};
    return std::move(root.asValueMap());
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& path) const {
    Value root = readPlist(getDataFromFile(path));
    if (root.getType() != Value::Type::VECTOR) return {};
    return std::move(root.asValueVector());
}

ValueVector FileUtils::getValueVectorFromFileUpTo(const std::string& path, std::size_t maxItems,
                                                  std::size_t* leftOut) const {
    // Set first, so every failing path reports nothing left.
    if (leftOut) *leftOut = 0;
    std::vector<std::uint8_t> data = getDataFromFile(path);
    if (!isBinaryPlist(data)) {
        const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        // For text input, parsing stops early: the XML is cut after maxItems items and closed so
        // that it parses as a shorter array.
        if (const std::optional<XmlArrayCut> cut = xmlArrayCut(text, maxItems)) {
            static constexpr std::string_view closing = "</array></plist>";
            std::vector<std::uint8_t> head(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut->at));
            head.insert(head.end(), closing.begin(), closing.end());
            Value root = readPlist(head);
            // Should the cut text not read as those items after all, the whole file is read.
            if (root.getType() == Value::Type::VECTOR && root.asValueVector().size() == maxItems) {
                // Leftover is the cut's item count less those returned, so 500 items with maxItems
                // 100 reports 400.
                if (leftOut) *leftOut = cut->items - maxItems;
                return std::move(root.asValueVector());
            }
        }
    }
    std::size_t total = 0;
    // Binary files, and text where the cut could not be used, are parsed whole, converting only
    // the first maxItems root items.
    Value root = readPlist(data, maxItems, &total);
    if (root.getType() != Value::Type::VECTOR) return {};
    // total counts root items even when fewer were converted, so the leftover is known without
    // converting them.
    if (leftOut && total > maxItems) *leftOut = total - maxItems;
    return std::move(root.asValueVector());
}

bool FileUtils::writeValueMapToFile(const ValueMap& map, const std::string& fullPath) const {
    const std::string xml = toPlistXml(Value(map));
    // An empty XML string means the Value could not be written out; the file is then left
    // untouched and false returned.
    return !xml.empty() && writeAtomically(xml.data(), xml.size(), fullPath);
}

bool FileUtils::writeValueVectorToFile(const ValueVector& vector, const std::string& fullPath) const {
    const std::string xml = toPlistXml(Value(vector));
    return !xml.empty() && writeAtomically(xml.data(), xml.size(), fullPath);
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& fullPath) const {
    return writeAtomically(text.data(), text.size(), fullPath);
}

bool FileUtils::writeDataToFile(const std::vector<std::uint8_t>& data, const std::string& fullPath) const {
    return writeAtomically(reinterpret_cast<const char*>(data.data()), data.size(), fullPath);
}

NewFileWrite FileUtils::writeNewFile(const std::string& data, const std::string& fullPath) const {
    // Unlike the other writers, this one goes through writeExclusively and returns its
    // NewFileWrite result as is.
    return writeExclusively(data.data(), data.size(), fullPath);
}

} // namespace engine
