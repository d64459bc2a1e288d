/*
 * Reads and writes one lesson's progress as a plist map with two keys, "done" and "program", in
 * the lessons folder under the writable path. load builds empty progress and keeps only the keys
 * whose values have the expected type. save writes the same two keys through ProgramFile, so load
 * can read back what save wrote.
 */
#include "lessons/LessonProgress.h"

#include "engine/FileUtils.h"
#include "engine/PlistShape.h"
#include "engine/Utf8.h"
#include "lessons/LessonFile.h"
#include "save/ProgramFile.h"
#include "save/SaveDataManager.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace lessons {

std::string LessonProgress::pathFor(const std::string& lessonId) {
    return engine::FileUtils::getInstance()->getWritablePath() + kFolder + lessonId + ".plist";
}

LessonProgress LessonProgress::load(const std::string& lessonId) {
    // An id that is not a lesson's gets empty progress before any path is built or read.
    if (!LessonFile::isLessonId(lessonId)) return {};
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path = pathFor(lessonId);
    const std::vector<std::uint8_t> data = files->getDataFromFile(path, kMaxFileBytes);
    engine::PlistLimits limits;
    limits.maxDepth = 8;
    limits.maxValues = 20'000;
    // If nothing was read, or the plist nests deeper than 8 levels or holds more than 20,000
    // values, the result is empty progress and the file is never fully parsed.
    if (data.empty() || !engine::plistFitsLimits(data.data(), data.size(), limits)) return {};
    const ValueMap root = files->getValueMapFromFile(path);
    LessonProgress progress;
    const auto done = root.find("done");
    // A "done" of any other type is ignored and stays false.
    if (done != root.end() && done->second.getType() == Value::Type::BOOLEAN)
        progress.done = done->second.asBool();
    const auto program = root.find("program");
    if (program != root.end() && program->second.getType() == Value::Type::VECTOR) {
        const ValueVector& cards = program->second.asValueVector();
        // A program with more than kMaxCards cards is dropped whole, not cut short.
        if (cards.size() <= SaveDataManager::kMaxCards) progress.program = ProgramFile::read(cards);
    }
    // Numbers as long as a saved program's are read: the editor lays out and keeps every one.
    for (program::StoredCard& card : progress.program) {
        if (card.value.size() <= SaveDataManager::kMaxValueBytes) continue;
        std::size_t end = SaveDataManager::kMaxValueBytes;
        // This steps back over UTF-8 continuation bytes so the cut lands at the start of a
        // character. With a limit of 10 and a 3-byte character at bytes 9 to 11, byte 10 is a
        // continuation byte, so end becomes 9 and the value keeps 9 bytes.
        while (end > 0 && engine::isUtf8Continuation(card.value[end]))
            --end;
        card.value.resize(end);
    }
    return progress;
}

bool LessonProgress::save(const std::string& lessonId) const {
    if (!LessonFile::isLessonId(lessonId)) return false;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string folder = files->getWritablePath() + kFolder;
    // If the folder is missing and cannot be created, nothing is written.
    if (!files->isDirectoryExist(folder) && !files->createDirectory(folder)) return false;
    ValueVector cards = ProgramFile::write(program);
    // What the program does not say is left unsaid, so that it reads back as it was.
    for (std::size_t i = 0; i < cards.size(); ++i) {
        ValueMap& card = cards[i].asValueMap();
        // An absent row or links key is erased, so load reads it back as absent and the progress
        // compares equal.
        if (!program[i].row) card.erase("row");
        if (!program[i].links) card.erase("links");
    }
    const ValueMap root{{"done", Value(done)}, {"program", Value(std::move(cards))}};
    return files->writeValueMapToFile(root, pathFor(lessonId));
}

} // namespace lessons
