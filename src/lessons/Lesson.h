#pragma once

#include "lessons/Goal.h"
#include "lessons/LocalText.h"
#include "program/Card.h"
#include "program/StoredCard.h"

#include <string>
#include <vector>

namespace lessons {

// One lesson: what the child reads, what the board should do, the cards to do it with, and help.
// Built-in lessons come from BuiltInLessons.h; a teacher's from a lesson file (LessonFile.h). Every
// lesson is for both targets.
struct Lesson {
    // Names the lesson in the progress file: letters a-z, digits and '-', at most kMaxIdLength.
    std::string id;
    LocalText title;
    // What to do, in one or two short sentences.
    LocalText goalText;
    Goal goal;
    // The cards the palette offers, in the order it shows them (card set and index, as
    // program::CardKind names them); a palette shows only these.
    std::vector<program::CardKind> cards;
    // The program the lesson starts from, as a program file keeps it (Program::restore takes it):
    // each card with the row it holds. Empty: an empty field.
    std::vector<program::StoredCard> start;
    // Shown one at a time, when the child asks for the next.
    std::vector<LocalText> hints;

    static constexpr std::size_t kMaxIdLength = 40;

    bool allows(program::CardKind kind) const;
    bool operator==(const Lesson&) const = default;
};

} // namespace lessons
