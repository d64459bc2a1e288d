// The input as a lesson file. Reading it either refuses it with a reason or gives a lesson whose
// goal can be checked within its limits, that is written and read back unchanged, and against
// which a trace of a few changes compares without fault. The same bytes as a lesson's progress
// read as some progress, never a failure.
#include "FuzzCheck.h"
#include "engine/FileUtils.h"
#include "lessons/LessonCheck.h"
#include "lessons/LessonFile.h"
#include "lessons/LessonProgress.h"
#include "save/SaveDataManager.h"
#include "support/TempDir.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

using namespace lessons;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const testing_support::TempDir temp;
    const std::filesystem::path file = temp.path() / "lesson.plist";
    const auto put = [&](const std::filesystem::path& path) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    };
    put(file);
    engine::FileUtils::getInstance()->setWritablePath(temp.str());

    const LessonFile::Read read = LessonFile::read(file.string());
    FUZZ_CHECK(read.ok() != !read.refusal.empty(), "a lesson both read and refused, or neither");
    if (read.ok()) {
        const Lesson& lesson = *read.lesson;
        FUZZ_CHECK(!goalFault(lesson.goal), "a lesson read whose goal cannot be checked");
        FUZZ_CHECK(goalSeconds(lesson.goal) <= kMaxGoalSeconds, "a goal read beyond its time");
        FUZZ_CHECK(LessonFile::isLessonId(lesson.id), "a lesson read with an id that is not one");
        const std::filesystem::path copy = temp.path() / "copy.plist";
        FUZZ_CHECK(LessonFile::write(lesson, copy.string()), "a lesson read cannot be written");
        const LessonFile::Read again = LessonFile::read(copy.string());
        FUZZ_CHECK(again.ok() && *again.lesson == lesson, "a lesson written does not read back the same");

        ProgramTrace trace;
        trace.started = true;
        trace.ended = size % 2 == 0;
        for (std::size_t i = 0; i < 12 && i < size; ++i)
            trace.events.push_back({static_cast<int>(data[i] % kChannelCount), data[i] % 2 ? 1 : 0,
                                    0.25 * static_cast<double>(i), static_cast<int>(i)});
        trace.end = 3;
        const CheckResult result = compareTrace(trace, lesson.goal);
        FUZZ_CHECK(result.met() || !result.message.en.empty(), "a difference without words");
        FUZZ_CHECK(result.row < 12, "a row marked that no event came from");
    }

    std::filesystem::create_directory(temp.path() / "lessons");
    // Written, not copied: a copy is cut short by the fuzzer's timer signal.
    put(temp.path() / "lessons" / "fuzz.plist");
    const LessonProgress progress = LessonProgress::load("fuzz");
    FUZZ_CHECK(progress.program.size() <= SaveDataManager::kMaxCards, "progress read beyond its cards");

    engine::FileUtils::getInstance()->setWritablePath("");
    return 0;
}
