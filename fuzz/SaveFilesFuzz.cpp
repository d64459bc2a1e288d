// A list file and a program file made from the input. The input is the list file, then, after a
// line "----program----", the program file "savedatas/1.plist". Loading must keep every record
// sound, the repaired list must load cleanly at the next start, and loading a program must not fail.
#include "SaveChecks.h"
#include "engine/FileUtils.h"
#include "support/TempDir.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string_view>

namespace {

void put(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const testing_support::TempDir temp;
    const std::filesystem::path folder = temp.path() / "savedatas";
    std::filesystem::create_directory(folder);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view marker = "\n----program----\n";
    const std::size_t split = input.find(marker);
    put(folder / "list.plist", input.substr(0, split));
    if (split != std::string_view::npos) put(folder / "1.plist", input.substr(split + marker.size()));

    engine::FileUtils::getInstance()->setWritablePath(temp.str());
    SaveDataManager* manager = fuzz::restart();
    fuzz::checkList(*manager);
    const std::vector<fuzz::Record> first = fuzz::records(*manager);
    for (int i = 0; i < manager->getDataCount(); ++i) fuzz::readCards(manager->loadProgram(manager->getDataAt(i)));
    const int aside = fuzz::asideCount(folder);

    // The list as written by the first load reads back with the same records and needs no repair.
    manager = fuzz::restart();
    fuzz::checkList(*manager);
    const std::vector<fuzz::Record> second = fuzz::records(*manager);
    FUZZ_CHECK(first.size() == second.size(), "records lost or gained at the next start");
    for (std::size_t i = 0; i < first.size(); ++i)
        FUZZ_CHECK(first[i].identifier == second[i].identifier, "records reordered at the next start");
    FUZZ_CHECK(fuzz::asideCount(folder) == aside, "the list written by the manager was found damaged");
    manager = fuzz::restart();
    FUZZ_CHECK(fuzz::records(*manager) == second, "the list changes at every start");

    SaveDataManager::destroyInstance();
    engine::AutoreleasePool::getInstance()->clear();
    engine::FileUtils::getInstance()->setWritablePath("");
    return 0;
}
