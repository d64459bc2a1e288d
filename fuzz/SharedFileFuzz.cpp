// A shared program file made of the input, taken in as the browser takes a dropped file. A file
// refused changes nothing in the saved programs; one taken in is within a saved program's limits,
// is first in a sound list that loads again at the next start, and writes back to a file that
// reads as the same program.
#include "SaveChecks.h"
#include "engine/FileUtils.h"
#include "engine/Utf8.h"
#include "save/SaveData.h"
#include "save/SharedProgramFile.h"
#include "support/TempDir.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const testing_support::TempDir temp;
    const std::filesystem::path file = temp.path() / "dropped.kcards";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    engine::FileUtils::getInstance()->setWritablePath(temp.str());
    SaveDataManager* manager = fuzz::restart();

    const SharedProgramFile::ReadResult read = SharedProgramFile::readFile(file.string());
    if (read.refusal != SharedProgramFile::Refusal::none) {
        FUZZ_CHECK(manager->getDataCount() == 0, "a refused file changed the list");
    } else {
        const SharedProgram& program = read.program;
        FUZZ_CHECK(program.cards.size() <= 400, "more cards than a saved program holds");
        FUZZ_CHECK(engine::validUtf8(program.title) == program.title, "a title that is not UTF-8");
        for (const engine::Value& card : program.cards) {
            const auto value = card.asValueMap().find("value");
            if (value != card.asValueMap().end())
                FUZZ_CHECK(value->second.asString().size() <= 16, "a value longer than a card shows");
        }

        // Written again, it reads as the same program.
        const std::string again = SharedProgramFile::write(program);
        const SharedProgramFile::ReadResult reread =
            SharedProgramFile::read(std::vector<std::uint8_t>(again.begin(), again.end()));
        FUZZ_CHECK(reread.refusal == SharedProgramFile::Refusal::none, "a file written back is refused");
        FUZZ_CHECK(reread.program.title == program.title && reread.program.cards == program.cards &&
                       reread.program.target == program.target && reread.program.picture == program.picture,
                   "a file written back reads as another program");

        const SaveData* taken = manager->importProgram(program.title, program.cards, program.picture);
        FUZZ_CHECK(taken != nullptr, "a file read was not taken in");
        fuzz::checkList(*manager);
        FUZZ_CHECK(manager->getDataAt(0) == taken, "the program taken in is not first");
        const std::vector<fuzz::Record> before = fuzz::records(*manager);
        manager = fuzz::restart();
        FUZZ_CHECK(fuzz::records(*manager) == before, "the list changed at the next start");
        fuzz::readCards(manager->loadProgram(manager->getDataAt(0)));
    }

    SaveDataManager::destroyInstance();
    engine::AutoreleasePool::getInstance()->clear();
    engine::FileUtils::getInstance()->setWritablePath("");
    return 0;
}
