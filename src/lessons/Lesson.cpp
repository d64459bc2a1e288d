/*
 * Tells whether the lesson's palette offers the given card kind.
 */
#include "lessons/Lesson.h"

#include <algorithm>

namespace lessons {

bool Lesson::allows(program::CardKind kind) const {
    return std::find(cards.begin(), cards.end(), kind) != cards.end();
}

} // namespace lessons
