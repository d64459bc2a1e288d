#pragma once

#include "program/StoredCard.h"

#include <string>
#include <vector>

namespace lessons {

// What a child has done in one lesson: whether its goal was met, and the program as it was left,
// so that the lesson opens where the child stopped. One file a lesson, "lessons/<id>.plist" in the
// writable folder, written atomically as saved programs are: a crash leaves the old file or the new.
struct LessonProgress {
    bool done = false;
    std::vector<program::StoredCard> program;

    bool operator==(const LessonProgress&) const = default;

    // The progress kept for the lesson; none (not done, no program) when there is no file, or it
    // is damaged, too large or of another kind, or the id is not a lesson's.
    static LessonProgress load(const std::string& lessonId);
    // False when it was not written (the old file stays).
    bool save(const std::string& lessonId) const;

    static std::string pathFor(const std::string& lessonId);
    static constexpr const char* kFolder = "lessons/";
    static constexpr std::size_t kMaxFileBytes = 256 * 1024;
};

} // namespace lessons
