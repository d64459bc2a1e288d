#pragma once

#include "engine/Value.h"
#include "lessons/Lesson.h"
#include "lessons/LocalText.h"

#include <cstddef>
#include <optional>
#include <string>

namespace lessons {

// A lesson as a file: a property list (XML, as saved programs are written; binary read too) whose
// root dictionary says "format" = "kestrel-lesson" and its "version", then holds the lesson.
// docs/LESSONS.md describes every key for teachers.
//
// Reading trusts nothing: a file that is too large, nested too deep, of the wrong types, beyond
// the limits below, of a newer version, naming cards the app does not have, or whose goal cannot
// be checked (goalFault) is refused whole, with a reason for the teacher; reading changes nothing
// anywhere. Texts are UTF-8, with bytes that are not as U+FFFD. Keys the app does not know are
// passed over, so that a lesson of this version may carry notes of its own.
class LessonFile {
  public:
    static constexpr const char* kFormat = "kestrel-lesson";
    // The version this app writes and the newest it reads.
    static constexpr int kVersion = 1;

    // ---- limits ----
    static constexpr std::size_t kMaxFileBytes = 256 * 1024;
    static constexpr int kMaxNesting = 16; // containers inside containers, the root being 0
    static constexpr std::size_t kMaxValues = 20'000;
    static constexpr std::size_t kMaxTitleBytes = 200;
    static constexpr std::size_t kMaxTextBytes = 1000; // the goal's text and each hint
    static constexpr std::size_t kMaxHints = 5;
    static constexpr std::size_t kMaxCards = 64; // cards the palette offers
    // A start program: at most as many cards, and number characters, as a saved program is read with
    // (SaveDataManager::kMaxCards, kMaxValueBytes).

    struct Read {
        std::optional<Lesson> lesson;
        // Why the file was refused: "This lesson can't be opened: ..." / "この レッスンは ひらけないよ: ...".
        LocalText refusal;

        bool ok() const { return lesson.has_value(); }
    };

    // The lesson in the file at the full path.
    static Read read(const std::string& fullPath);
    // The lesson in a property list's root dictionary, as read from a file.
    static Read fromValue(const engine::ValueMap& root);

    static engine::ValueMap toValue(const Lesson& lesson);
    // Written atomically, as saved programs are; false when it was not.
    static bool write(const Lesson& lesson, const std::string& fullPath);

    // A lesson's id as read: 1 to Lesson::kMaxIdLength of a-z, 0-9 and '-'.
    static bool isLessonId(const std::string& id);
};

} // namespace lessons
