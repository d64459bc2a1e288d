#include "save/SaveDataManager.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Image.h"
#include "engine/RenderTexture.h"
#include "engine/Utf8.h"
#include "engine/Utf8Path.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <unordered_set>

using engine::FileUtils;
using engine::PathEntry;
using engine::RefPtr;
using engine::utf8Path;
using engine::utf8String;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

SaveDataManager* instance = nullptr;

const std::string directoryName = "savedatas";
const std::string listName = "savedatas/list.plist";
const std::string asideName = "list.plist.damaged";
// A deleted program's files carry this mark from just before the list is written without them
// until they are removed.
const std::string deletedMark = ".deleted";
// Nine digits: the next identifier always fits an int.
constexpr long long maxIdentifier = 999'999'999;

std::tm localTime(std::time_t t) {
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

std::tm localNow() {
    return localTime(std::time(nullptr));
}

std::optional<int> parseIdentifier(const std::string& digits) {
    if (digits.empty() || digits.size() > 9 || digits.front() == '0') return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(digits);
}

// Integers as written; digit strings are taken too, so that a hand-edited list loses nothing.
std::optional<int> readIdentifier(const Value& value, bool& clean) {
    if (value.getType() == Value::Type::INTEGER) {
        const long long n = value.asInt64();
        if (n >= 1 && n <= maxIdentifier) return static_cast<int>(n);
        return std::nullopt;
    }
    clean = false;
    if (value.getType() == Value::Type::STRING) return parseIdentifier(value.asString());
    return std::nullopt;
}

// Texts shown to the user: other scalars are kept as their text, containers read as empty.
std::string readText(const ValueMap& map, const std::string& key, bool& clean) {
    const auto it = map.find(key);
    if (it == map.end()) {
        clean = false;
        return {};
    }
    switch (it->second.getType()) {
    case Value::Type::STRING:
        return it->second.asString();
    case Value::Type::INTEGER:
    case Value::Type::DOUBLE:
    case Value::Type::BOOLEAN:
        clean = false;
        return it->second.asString();
    default:
        clean = false;
        return {};
    }
}

const Value& find(const ValueMap& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

// "list.plist", "N.plist" and "imgN.png": the only names the manager writes.
bool isOwnName(const std::string& name) {
    const auto numbered = [&](const std::string& prefix, const std::string& suffix) {
        return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
               name.ends_with(suffix) &&
               parseIdentifier(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
    };
    return name == "list.plist" || numbered("", ".plist") || numbered("img", ".png");
}

std::string lowercase(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// The identifier whose files the folder's entry stands in the way of: "N.plist", "imgN.png", or
// either marked deleted. Letter case aside, since Windows sets it aside when it looks a name up.
std::optional<int> identifierInName(const std::string& entryName) {
    std::string name = lowercase(entryName);
    if (name.ends_with(deletedMark)) name.resize(name.size() - deletedMark.size());
    const std::string plist = ".plist", png = ".png";
    if (name.ends_with(plist)) return parseIdentifier(name.substr(0, name.size() - plist.size()));
    if (name.starts_with("img") && name.ends_with(png) && name.size() > 3 + png.size())
        return parseIdentifier(name.substr(3, name.size() - 3 - png.size()));
    return std::nullopt;
}

// At most `bytes` bytes of the text, never cutting a character in two.
std::string utf8Head(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && engine::isUtf8Continuation(text[end]))
        --end;
    return text.substr(0, end);
}

// Gives a deleted program's file its mark; true when nothing that a start could take in as a
// program is left under its name.
bool markDeleted(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    switch (files->getEntry(path)) {
    case PathEntry::none:
    case PathEntry::other: // a folder or device in its place was never a program
        return true;
    case PathEntry::unknown:
        return false;
    case PathEntry::file:
    case PathEntry::link:
        break;
    }
    return files->renameFile(path, path + deletedMark);
}

void unmarkDeleted(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    const PathEntry marked = files->getEntry(path + deletedMark);
    if ((marked == PathEntry::file || marked == PathEntry::link) && files->getEntry(path) == PathEntry::none)
        files->renameFile(path + deletedMark, path);
}

// What an atomic write leaves when it is cut short: one of our names, then ".tmp-XXXXXX" (the
// property-list writer) or ".tmpN-T" (the PNG writer).
bool isLeftover(const std::string& name) {
    const std::size_t mark = name.rfind(".tmp");
    if (mark == std::string::npos || !isOwnName(name.substr(0, mark))) return false;
    const std::string suffix = name.substr(mark + 4);
    const auto alphanumeric = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    return suffix.size() >= 2 && suffix.size() <= 40 &&
           (suffix[0] == '-' || (suffix[0] >= '0' && suffix[0] <= '9')) &&
           std::any_of(suffix.begin(), suffix.end(), alphanumeric) &&
           std::all_of(suffix.begin(), suffix.end(), [&](char c) { return alphanumeric(c) || c == '-'; });
}

// A recovered program is stamped with the time its file was last written.
std::string fileTimestamp(const std::filesystem::path& file) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(file, ec);
    if (ec) return SaveDataManager::makeTimestamp(localNow());
    const auto system = std::chrono::file_clock::to_sys(written);
    return SaveDataManager::makeTimestamp(localTime(std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system))));
}

} // namespace

SaveDataManager* SaveDataManager::getInstance() {
    if (!instance) {
        instance = new SaveDataManager();
        instance->init();
    }
    return instance;
}

void SaveDataManager::destroyInstance() {
    if (instance) instance->release();
    instance = nullptr;
}

SaveDataManager::SaveDataManager() : clock(localNow) {}

SaveDataManager::~SaveDataManager() = default;

void SaveDataManager::setClock(Clock newClock) {
    clock = newClock ? std::move(newClock) : Clock(localNow);
}

std::string SaveDataManager::makeTimestamp(const std::tm& time) {
    // The full year: "20" followed by the year minus 2000 would misprint every year outside
    // 2010-2099. Two digits for the rest: "1:38:4" does not read as a time.
    char text[64];
    std::snprintf(text, sizeof text, "%d/%02d/%02d %02d:%02d:%02d", time.tm_year + 1900, time.tm_mon + 1,
                  time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    return text;
}

namespace {

// A new program's title: its time (or a shared program's title), or with " (2)", " (3)"... when a
// listed program has that title already (made in the same second, or so named). Of the list's
// size plus one candidates one is always free.
std::string unusedTitle(const std::string& wanted, const std::vector<RefPtr<SaveData>>& records) {
    const auto taken = [&](const std::string& title) {
        return std::any_of(records.begin(), records.end(),
                           [&](const RefPtr<SaveData>& record) { return record->title == title; });
    };
    if (!taken(wanted)) return wanted;
    for (std::size_t n = 2; n <= records.size() + 1; ++n) {
        std::string title = wanted + " (" + std::to_string(n) + ")";
        if (!taken(title)) return title;
    }
    return wanted;
}

} // namespace

std::string SaveDataManager::makeProgramPath(int identifier) {
    return directoryName + "/" + std::to_string(identifier) + ".plist";
}

std::string SaveDataManager::makeImagePath(int identifier) {
    return directoryName + "/img" + std::to_string(identifier) + ".png";
}

bool SaveDataManager::hasOwnPaths(const SaveData& data) {
    return data.identifier >= 1 && data.identifier <= maxIdentifier &&
           data.path == makeProgramPath(data.identifier) && data.imagepath == makeImagePath(data.identifier);
}

std::string SaveDataManager::root() const {
    return FileUtils::getInstance()->getWritablePath();
}

bool SaveDataManager::ensureDirectory() const {
    FileUtils* files = FileUtils::getInstance();
    const std::string directory = root() + directoryName;
    return files->isDirectoryExist(directory) || files->createDirectory(directory);
}

bool SaveDataManager::init() {
    FileUtils* files = FileUtils::getInstance();
    const std::string listFile = root() + listName;
    dataList.clear();
    uncommitted.clear();
    lastId = 0;
    lastIssuedId = 0;
    listFrozen = false;
    listUnread = false;
    removeLeftovers(std::filesystem::file_time_type::clock::now());

    const PathEntry listEntry = files->getEntry(listFile);
    // The folder cannot be looked into (a loop of links, no permission): whatever it holds stays
    // untouched, and the list is read once a save finds it readable.
    if (listEntry == PathEntry::unknown) {
        listUnread = true;
        return true;
    }
    // Anything in the list's place, a link or a folder too, is read, and kept aside when it is
    // not a list: never replaced unseen.
    if (listEntry != PathEntry::none) {
        if (readList(files->getValueMapFromFile(listFile))) {
            settleDeletes();
            // A list in good order may still miss a program: its first save wrote the file, then
            // the list could not be written (a full disk, a crash between the two). Taken in, or
            // it would never be shown again.
            if (recoverProgramFiles()) writeList();
            return true;
        }
        // Never write over a list that cannot be read as written: keep it, and rebuild from the
        // program files so that no saved program disappears.
        listFrozen = !moveListAside();
        settleDeletes();
        recoverProgramFiles();
        writeList();
        return true;
    }
    ensureDirectory();
    // No folder that could be made or read (a file in its place, a link to nowhere): nothing is
    // known of what it may hold once it is there, so nothing is written before it has been read.
    const std::optional<engine::FolderListing> folder = files->listFolder(root() + directoryName);
    if (!folder || folder->missing) {
        listUnread = true;
        return true;
    }
    settleDeletes();
    // Program files without a list (the list deleted by hand) are taken in, not overwritten later.
    recoverProgramFiles();
    writeList();
    return true;
}

bool SaveDataManager::readList(const ValueMap& list) {
    bool clean = true;
    const Value& lastid = find(list, "lastid");
    if (lastid.getType() == Value::Type::INTEGER && lastid.asInt64() >= 0 &&
        lastid.asInt64() <= maxIdentifier)
        lastId = static_cast<int>(lastid.asInt64());
    else
        clean = false;

    const Value& datas = find(list, "datas");
    if (datas.getType() != Value::Type::VECTOR) return false;

    for (const Value& element : datas.asValueVector()) {
        if (element.getType() != Value::Type::MAP) {
            clean = false;
            continue;
        }
        const ValueMap& map = element.asValueMap();
        const std::optional<int> identifier = readIdentifier(find(map, "identifier"), clean);
        if (!identifier || isIdentifierInUse(*identifier)) {
            clean = false;
            continue;
        }
        const Value& path = find(map, "path");
        const Value& imagepath = find(map, "imagepath");
        // Only the paths the identifier gives are trusted; anything else could point outside the
        // folder, and removing the record would delete that file.
        if (path.getType() != Value::Type::STRING || path.asString() != makeProgramPath(*identifier) ||
            imagepath.getType() != Value::Type::STRING ||
            imagepath.asString() != makeImagePath(*identifier)) {
            clean = false;
            continue;
        }
        RefPtr<SaveData> data = SaveData::create();
        data->identifier = *identifier;
        data->title = readText(map, "title", clean);
        data->path = path.asString();
        data->imagepath = imagepath.asString();
        data->modify = readText(map, "modify", clean);
        if (data->identifier > lastId) {
            clean = false;
            lastId = data->identifier;
        }
        dataList.push_back(std::move(data));
    }
    return clean;
}

bool SaveDataManager::moveListAside() {
    FileUtils* files = FileUtils::getInstance();
    const std::string folder = root() + directoryName;
    const std::optional<engine::FolderListing> listing = files->listFolder(folder);
    if (!listing) return false;
    std::unordered_set<std::string> taken;
    for (const std::string& name : listing->names)
        taken.insert(lowercase(name));
    for (int n = 1; n <= 1000; ++n) {
        const std::string name = n == 1 ? asideName : asideName + "-" + std::to_string(n);
        if (taken.count(name)) continue;
        return files->renameFile(root() + listName, folder + "/" + name);
    }
    return false;
}

bool SaveDataManager::recoverProgramFiles() {
    const FileUtils* files = FileUtils::getInstance();
    const std::string folder = root() + directoryName + "/";
    const std::optional<engine::FolderListing> listing = files->listFolder(root() + directoryName);
    if (!listing) return false;
    std::unordered_set<int> listed;
    for (const RefPtr<SaveData>& data : dataList)
        listed.insert(data->identifier);
    bool found = false;
    for (const std::string& name : listing->names) {
        const std::string suffix = ".plist";
        if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
        const std::optional<int> identifier = parseIdentifier(name.substr(0, name.size() - suffix.size()));
        // The name first, so that only candidates cost a look at the file itself. A link is no
        // program of ours, whatever it points to.
        if (!identifier || listed.count(*identifier) || files->getEntry(folder + name) != PathEntry::file)
            continue;
        RefPtr<SaveData> data = SaveData::create();
        data->identifier = *identifier;
        data->title = fileTimestamp(utf8Path(folder + name));
        data->modify = data->title;
        data->path = makeProgramPath(*identifier);
        data->imagepath = makeImagePath(*identifier);
        lastId = std::max(lastId, *identifier);
        listed.insert(*identifier);
        insertByIdentifier(std::move(data));
        found = true;
    }
    return found;
}

void SaveDataManager::settleDeletes() const {
    FileUtils* files = FileUtils::getInstance();
    const std::string folder = root() + directoryName + "/";
    const std::optional<engine::FolderListing> listing = files->listFolder(root() + directoryName);
    if (!listing) return;
    for (const std::string& name : listing->names) {
        if (!name.ends_with(deletedMark)) continue;
        const std::string base = name.substr(0, name.size() - deletedMark.size());
        const std::optional<int> identifier = identifierInName(base);
        const PathEntry marked = files->getEntry(folder + name);
        if (!isOwnName(base) || !identifier || (marked != PathEntry::file && marked != PathEntry::link))
            continue;
        if (isIdentifierInUse(*identifier)) {
            // The list still names it: the delete never happened. A file under the plain name is
            // newer than the marked one.
            if (files->getEntry(folder + base) == PathEntry::none)
                files->renameFile(folder + name, folder + base);
            else if (!listFrozen)
                files->removeFile(folder + name);
        } else if (!listFrozen) {
            // Only a list that was read may decide that a program is gone.
            files->removeFile(folder + name);
        }
    }
}

void SaveDataManager::removeLeftovers(std::filesystem::file_time_type start) const {
    const FileUtils* files = FileUtils::getInstance();
    const std::string folder = root() + directoryName + "/";
    const std::optional<engine::FolderListing> listing = files->listFolder(root() + directoryName);
    if (!listing) return;
    for (const std::string& name : listing->names) {
        // Only plain files from before this start: a write that another copy of the application
        // has under way is newer.
        if (!isLeftover(name) || files->getEntry(folder + name) != PathEntry::file) continue;
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(utf8Path(folder + name), ec);
        if (!ec && written < start) std::filesystem::remove(utf8Path(folder + name), ec);
    }
}

// Newest first, as the list runs: before the first record with a smaller identifier.
void SaveDataManager::insertByIdentifier(RefPtr<SaveData> data) {
    const auto at = std::find_if(dataList.begin(), dataList.end(), [&](const RefPtr<SaveData>& other) {
        return other->identifier < data->identifier;
    });
    dataList.insert(at, std::move(data));
}

bool SaveDataManager::isIdentifierInUse(int identifier) const {
    return std::any_of(dataList.begin(), dataList.end(),
                       [&](const RefPtr<SaveData>& data) { return data->identifier == identifier; });
}

bool SaveDataManager::contains(const SaveData* data) const {
    return std::any_of(dataList.begin(), dataList.end(),
                       [&](const RefPtr<SaveData>& other) { return other.get() == data; });
}

// Past every committed identifier and every one handed out in this run, and clear of anything
// already at its paths: a program saved just before a crash, one left by a lost list, a deleted
// one not yet removed, or a folder, link or other entry that no write could replace, which would
// make every new save fail. The folder is read once; each loop below ends within as many steps as
// there are identifiers taken.
int SaveDataManager::nextIdentifier() {
    const std::optional<engine::FolderListing> listing =
        FileUtils::getInstance()->listFolder(root() + directoryName);
    if (!listing) return 0;
    std::unordered_set<long long> taken;
    for (const RefPtr<SaveData>& data : dataList)
        taken.insert(data->identifier);
    for (const std::string& name : listing->names)
        if (const std::optional<int> identifier = identifierInName(name)) taken.insert(*identifier);

    long long candidate = std::max(lastId, lastIssuedId) + 1LL;
    while (candidate <= maxIdentifier && taken.count(candidate))
        ++candidate;
    if (candidate <= maxIdentifier) {
        lastIssuedId = static_cast<int>(candidate);
        return lastIssuedId;
    }
    // Past the last identifier there is (a list that says so, or a billion programs): the smallest
    // one that no record and no file holds, so that new programs can always be saved.
    for (long long id = 1; id <= maxIdentifier; ++id)
        if (!taken.count(id)) return static_cast<int>(id);
    return 0;
}

int SaveDataManager::getDataCount() const {
    return static_cast<int>(dataList.size());
}

SaveData* SaveDataManager::getDataAt(int position) const {
    if (position < 0 || position >= getDataCount()) return nullptr;
    return dataList[static_cast<size_t>(position)].get();
}

bool SaveDataManager::saveProgram(SaveData* data, const ValueVector& cards, bool* written) {
    if (written) *written = false;
    if (!data) return false;
    // A folder that could not be looked into at the start may have been put right since: its list
    // is read before anything is written there. While unread, the list holds no record.
    if (listUnread) init();
    if (listUnread) return false;
    const std::string timestamp = makeTimestamp(clock());
    const bool known = contains(data);
    if (!known) {
        const int identifier = nextIdentifier();
        if (identifier == 0) return false;
        data->title = unusedTitle(timestamp, dataList);
        data->identifier = identifier;
        data->path = makeProgramPath(identifier);
        data->imagepath = makeImagePath(identifier);
        dataList.insert(dataList.begin(), RefPtr<SaveData>(data));
        uncommitted.insert(data);
    }
    // Paths changed by someone else are not followed anywhere.
    if (!hasOwnPaths(*data)) return known;
    ensureDirectory();
    if (!FileUtils::getInstance()->writeValueVectorToFile(cards, root() + data->path)) return known;

    if (uncommitted.count(data)) {
        const int previousLastId = lastId;
        const std::string previousModify = data->modify;
        uncommitted.erase(data);
        lastId = std::max(lastId, data->identifier);
        data->modify = timestamp;
        // Committed only once the list names it; otherwise the next save tries again.
        if (!writeList()) {
            uncommitted.insert(data);
            lastId = previousLastId;
            data->modify = previousModify;
            return known;
        }
    } else if (!FileUtils::getInstance()->isFileExist(root() + listName)) {
        // The list went with its folder while the program was open: written again, so that the
        // next start still knows this program, and the others, by their titles.
        writeList();
    }
    if (written) *written = true;
    return known;
}

bool SaveDataManager::writeList() {
    if (listFrozen || listUnread) return false;
    ValueVector datas;
    datas.reserve(dataList.size());
    for (const RefPtr<SaveData>& data : dataList) {
        if (uncommitted.count(data.get())) continue;
        datas.emplace_back(ValueMap{{"identifier", Value(data->identifier)},
                                    {"title", Value(data->title)},
                                    {"path", Value(data->path)},
                                    {"imagepath", Value(data->imagepath)},
                                    {"modify", Value(data->modify)}});
    }
    const ValueMap list{{"lastid", Value(lastId)}, {"datas", Value(std::move(datas))}};
    ensureDirectory();
    return FileUtils::getInstance()->writeValueMapToFile(list, root() + listName);
}

bool SaveDataManager::saveImage(SaveData* data, engine::RenderTexture* texture, std::function<void()> done) {
    if (!data || !texture || !contains(data) || !hasOwnPaths(*data)) {
        if (done) engine::Director::getInstance()->addPostDrawJob(std::move(done));
        return false;
    }
    ensureDirectory();
    return texture->saveToFile(data->imagepath, engine::Image::Format::PNG, true,
                               [done = std::move(done)](engine::RenderTexture*, const std::string&) {
                                   if (done) done();
                               });
}

bool SaveDataManager::removeData(SaveData* data) {
    if (!data) return false;
    const auto it = std::find_if(dataList.begin(), dataList.end(),
                                 [&](const RefPtr<SaveData>& other) { return other.get() == data; });
    // Only files of a record the list holds are deleted: a stray record could carry another
    // program's name.
    if (it == dataList.end()) {
        writeList();
        return false;
    }
    const bool own = hasOwnPaths(*data);
    const std::string program = root() + data->path;
    const std::string image = root() + data->imagepath;
    // Marked before the list is written: a start after a crash then either finds the list naming
    // the program and puts its files back, or finds it gone and removes them; it never takes a
    // marked file in as a program of its own. A program file that cannot be marked stays listed.
    if (own && !markDeleted(program)) return false;
    if (own) markDeleted(image);
    const RefPtr<SaveData> keep = *it;
    const auto place = it - dataList.begin();
    const bool wasUncommitted = uncommitted.erase(data) > 0;
    dataList.erase(it);
    // Should the list fail, the files go back and the program is there at the next start instead
    // of being listed without its files; it stays in its place on screen as well.
    if (!writeList()) {
        if (own) {
            unmarkDeleted(program);
            unmarkDeleted(image);
        }
        dataList.insert(dataList.begin() + place, keep);
        if (wasUncommitted) uncommitted.insert(data);
        return false;
    }
    if (own) {
        FileUtils* files = FileUtils::getInstance();
        files->removeFile(image + deletedMark);
        files->removeFile(program + deletedMark);
    }
    return true;
}

ValueVector SaveDataManager::loadProgram(SaveData* data, LoadReport* report) const {
    if (report) *report = {};
    if (!data || data->path.empty() || !hasOwnPaths(*data)) return {};
    // The editor lays out, draws and keeps undo copies of every card and value it is given.
    LoadReport cut;
    ValueVector cards = FileUtils::getInstance()->getValueVectorFromFileUpTo(root() + data->path, kMaxCards,
                                                                             &cut.cardsLeftOut);
    limitCards(cards, cut);
    if (report) *report = cut;
    return cards;
}

void SaveDataManager::limitCards(ValueVector& cards, LoadReport& report) {
    if (cards.size() > kMaxCards) {
        report.cardsLeftOut += cards.size() - kMaxCards;
        cards.resize(kMaxCards);
    }
    for (Value& card : cards) {
        if (card.getType() != Value::Type::MAP) continue;
        ValueMap& map = card.asValueMap();
        const auto value = map.find("value");
        if (value == map.end() || value->second.getType() != Value::Type::STRING) continue;
        const std::string text = value->second.asString();
        if (text.size() <= kMaxValueBytes) continue;
        value->second = Value(utf8Head(text, kMaxValueBytes));
        ++report.valuesCut;
    }
}

SaveData* SaveDataManager::importProgram(const std::string& title, const ValueVector& cards,
                                         const std::string& picture) {
    // As a save would: a folder unread at the start is read first, and a list that could not be
    // read is never written over.
    if (listUnread) init();
    if (listUnread || listFrozen) return nullptr;
    const int identifier = nextIdentifier();
    if (identifier == 0) return nullptr;
    RefPtr<SaveData> data = SaveData::create();
    data->identifier = identifier;
    data->path = makeProgramPath(identifier);
    data->imagepath = makeImagePath(identifier);
    data->title = unusedTitle(title, dataList);
    data->modify = makeTimestamp(clock());

    FileUtils* files = FileUtils::getInstance();
    const std::string program = root() + data->path;
    const std::string image = root() + data->imagepath;
    ensureDirectory();
    if (!files->writeValueVectorToFile(cards, program)) return nullptr;
    if (!picture.empty() && !files->writeStringToFile(picture, image)) {
        files->removeFile(program);
        return nullptr;
    }
    const int previousLastId = lastId;
    dataList.insert(dataList.begin(), data);
    lastId = std::max(lastId, identifier);
    if (!writeList()) {
        dataList.erase(dataList.begin());
        lastId = previousLastId;
        files->removeFile(image);
        files->removeFile(program);
        return nullptr;
    }
    return data.get();
}

std::string SaveDataManager::getImageFullPath(SaveData* data) const {
    if (!data) return {};
    return root() + data->imagepath;
}
