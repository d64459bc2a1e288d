#pragma once

// What must hold after any load of a saved-programs folder, whatever the files held.
#include "FuzzCheck.h"
#include "engine/AutoreleasePool.h"
#include "engine/Value.h"
#include "save/SaveDataManager.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fuzz {

struct Record {
    int identifier;
    std::string title, path, imagepath, modify;
    bool operator==(const Record&) const = default;
};

inline std::vector<Record> records(const SaveDataManager& manager) {
    std::vector<Record> out;
    for (int i = 0; i < manager.getDataCount(); ++i) {
        const SaveData* data = manager.getDataAt(i);
        FUZZ_CHECK(data != nullptr, "a position inside the count has no record");
        out.push_back({data->identifier, data->title, data->path, data->imagepath, data->modify});
    }
    FUZZ_CHECK(manager.getDataAt(-1) == nullptr && manager.getDataAt(manager.getDataCount()) == nullptr,
               "a position outside the list gives a record");
    return out;
}

// Identifiers distinct and within the last one; paths the identifier's own. A new record whose
// first save failed (`uncommitted`, when not 0) is registered past the last identifier, or, once
// none is left past it, at a free one below.
inline void checkList(const SaveDataManager& manager, int uncommitted = 0) {
    std::set<int> seen;
    for (const Record& r : records(manager)) {
        if (uncommitted != 0 && r.identifier == uncommitted)
            FUZZ_CHECK(r.identifier >= 1 && r.identifier <= 999'999'999, "uncommitted record out of range");
        else
            FUZZ_CHECK(r.identifier >= 1 && r.identifier <= manager.getLastId(), "identifier out of range");
        FUZZ_CHECK(seen.insert(r.identifier).second, "identifier listed twice");
        const std::string n = std::to_string(r.identifier);
        FUZZ_CHECK(r.path == "savedatas/" + n + ".plist", "program path not the identifier's");
        FUZZ_CHECK(r.imagepath == "savedatas/img" + n + ".png", "thumbnail path not the identifier's");
    }
}

// The cards as the field editor reads them back.
inline void readCards(const engine::ValueVector& cards) {
    for (const engine::Value& card : cards) {
        const engine::ValueMap& map = card.asValueMap();
        for (const char* key : {"tab", "index", "x", "y", "zorder", "row"}) {
            const auto it = map.find(key);
            if (it != map.end()) (void)it->second.asInt64();
        }
        const auto links = map.find("links");
        if (links != map.end()) {
            for (const engine::Value& linked : links->second.asValueVector())
                (void)linked.asInt64();
        }
        const auto value = map.find("value");
        if (value != map.end()) (void)value->second.asString();
    }
}

// Damaged lists kept aside so far.
inline int asideCount(const std::filesystem::path& folder) {
    int count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind("list.plist.damaged", 0) == 0) ++count;
    return count;
}

inline SaveDataManager* restart() {
    SaveDataManager::destroyInstance();
    engine::AutoreleasePool::getInstance()->clear();
    return SaveDataManager::getInstance();
}

} // namespace fuzz
