// A whole saved-programs folder made from the input, loaded as the browser and the editor load it:
// the list, every program file, every thumbnail through the engine's texture cache on the headless
// SDL backend; then one new program saved and one removed, and the folder loaded again.
//
// Input: entries of [kind][id][length, 2 bytes little-endian][bytes]. Kinds: 0 list file, 1 program
// file, 2 thumbnail, 3 program file named with a leading zero, 4 a damaged list already kept aside,
// 5 a folder where a program file should be, 6 a left-over temporary file, 7 a program file that is
// a symbolic link to a file outside the folder, 8 a list and 9 a program file nested four times as
// deep as the length says (up to 262,140 levels; no bytes follow), binary for odd identifiers,
// 10 the list (odd identifiers) or a thumbnail that is a symbolic link to a file outside.
#include "SaveChecks.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/TextureCache.h"
#include "support/DeepPlists.h"
#include "support/Harness.h"
#include "support/TempDir.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string_view>

namespace fs = std::filesystem;

namespace {

void put(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Small numbers, and the last few identifiers the manager can give.
int identifierFor(std::uint8_t byte) {
    return byte >= 250 ? 999'999'999 - (255 - byte) : byte;
}

void layOut(const fs::path& root, const std::uint8_t* data, std::size_t size) {
    const fs::path folder = root / "savedatas";
    fs::create_directory(folder);
    std::size_t at = 0;
    while (at + 4 <= size) {
        const int kind = data[at] % 11;
        const bool odd = data[at + 1] & 1;
        const std::string n = std::to_string(identifierFor(data[at + 1]));
        const std::size_t field = data[at + 2] | (data[at + 3] << 8);
        std::error_code ec;
        if (kind == 8 || kind == 9) {
            // Made here, so that four bytes reach depths that no input within the size cap could
            // spell out. The odd identifiers are binary lists.
            const int levels = static_cast<int>(field) * 4;
            const std::string deep = odd ? testing_support::nestedBinary(levels, kind == 8)
                                         : testing_support::nestedXml(levels, kind == 8);
            put(folder / (kind == 8 ? std::string("list.plist") : n + ".plist"), deep);
            at += 4;
            continue;
        }
        const std::size_t length = std::min<std::size_t>(field, size - at - 4);
        const std::string_view bytes(reinterpret_cast<const char*>(data + at + 4), length);
        at += 4 + length;
        switch (kind) {
        case 0: put(folder / "list.plist", bytes); break;
        case 1: put(folder / (n + ".plist"), bytes); break;
        case 2: put(folder / ("img" + n + ".png"), bytes); break;
        case 3: put(folder / ("0" + n + ".plist"), bytes); break;
        case 4: put(folder / "list.plist.damaged", bytes); break;
        case 5: fs::create_directory(folder / (n + ".plist"), ec); break;
        case 6: put(folder / (n + ".plist.tmp-a1b2c3"), bytes); break;
        case 7:
        case 10:
            // A program file, or (10) the list for odd identifiers and a thumbnail for even ones.
            put(root / ("outside" + n), bytes);
            fs::create_symlink(root / ("outside" + n),
                               folder / (kind == 7 ? n + ".plist"
                                         : odd     ? std::string("list.plist")
                                                   : "img" + n + ".png"),
                               ec);
            break;
        }
    }
}

// Everything the browser and the editor read.
void loadAll(SaveDataManager& manager) {
    fuzz::checkList(manager);
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    for (int i = 0; i < manager.getDataCount(); ++i) {
        SaveData* data = manager.getDataAt(i);
        fuzz::readCards(manager.loadProgram(data));
        if (textures) textures->addImage(manager.getImageFullPath(data));
    }
    if (textures) textures->removeAllTextures();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static testing_support::Harness harness(64, 48);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const testing_support::TempDir temp;
    layOut(temp.path(), data, size);
    engine::FileUtils::getInstance()->setWritablePath(temp.str());

    SaveDataManager* manager = fuzz::restart();
    loadAll(*manager);
    const std::vector<fuzz::Record> loaded = fuzz::records(*manager);

    // A new program never takes an identifier in use nor files that are already there.
    engine::RefPtr<SaveData> fresh = SaveData::create();
    const engine::ValueVector cards{engine::ValueMap{{"tab", engine::Value(0)}, {"index", engine::Value(1)},
                                                     {"x", engine::Value(5)}, {"y", engine::Value(-7)},
                                                     {"zorder", engine::Value(1)}, {"value", engine::Value("42")}}};
    const int lastBefore = manager->getLastId();
    manager->saveProgram(fresh, cards);
    const int id = fresh->identifier;
    if (id != 0) {
        for (const fuzz::Record& r : loaded) FUZZ_CHECK(r.identifier != id, "new program took a listed identifier");
        // Past the last one, unless every identifier up to the end is taken by a record or a file.
        FUZZ_CHECK(id > lastBefore || lastBefore > 999'999'999 - 4096,
                   "new program's identifier not past the last one");
    }
    FUZZ_CHECK(id != 0, "identifiers ran out");
    // A first save can fail (a program file that cannot be written): the record then stays registered,
    // uncommitted, and is gone at the next start.
    const int uncommitted = id != 0 && fresh->modify.empty() ? id : 0;
    fuzz::checkList(*manager, uncommitted);
    if (manager->getDataCount() > 1) manager->removeData(manager->getDataAt(manager->getDataCount() - 1));

    // The next start sees the same list, and the new program with its cards.
    std::vector<fuzz::Record> before = fuzz::records(*manager);
    std::erase_if(before,
                  [&](const fuzz::Record& r) { return uncommitted != 0 && r.identifier == uncommitted; });
    manager = fuzz::restart();
    loadAll(*manager);
    const std::vector<fuzz::Record> after = fuzz::records(*manager);
    if (id != 0 && manager->getDataCount() > 0 && after.front().identifier == id)
        FUZZ_CHECK(manager->loadProgram(manager->getDataAt(0)) == cards, "saved cards read back differently");
    FUZZ_CHECK(before.size() == after.size(), "records lost or gained at the next start");

    SaveDataManager::destroyInstance();
    engine::AutoreleasePool::getInstance()->clear();
    engine::FileUtils::getInstance()->setWritablePath("");
    return 0;
}
