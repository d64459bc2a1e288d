#pragma once

#include "lessons/Goal.h"
#include "lessons/LocalText.h"
#include "program/Card.h"

#include <optional>
#include <vector>

namespace lessons {

// The goal drawn as a row of tiles, left to right: an effect with its time, and brackets around
// repeated effects with their count. Blinking at least three times is
//     [repeat start: ×3 or more] [LED on, 1 s] [LED off, 1 s] [repeat end: ×3 or more]
// and the screen may draw it as ( [LED on 1 s] [LED off 1 s] ) ×3+.
struct PictureTile {
    enum class Kind { effect, repeatStart, repeatEnd };

    Kind kind = Kind::effect;
    // Repeats around the tile (a repeat's own brackets count themselves out): for indenting or
    // colouring nested brackets.
    int depth = 0;

    // ---- effect ----
    // The goal's step (stepsInOrder), which a check's CheckResult::step names.
    int step = -1;
    GoalStep goal;
    // The card whose face shows the effect (DeviceManager::getCardPicture(card->index,
    // card->tab)), when a card makes it: the LED, the buzzer, the car's motions, the paprika
    // servos. Nothing for output pins (draw the six pins from goal.value) and other servos.
    std::optional<program::CardKind> card;
    // As a card's caption: "LED on" / "LEDを つける".
    LocalText label;
    // How long until the next: "1 s" / "1びょう", "3 s or more" / "3びょう いじょう", "at once" /
    // "すぐ"; empty for any time.
    LocalText time;

    // ---- repeat start and end (both carry it) ----
    int times = 1;
    std::optional<int> atMost;
    // "×3", "×3 or more" / "×3 いじょう", "×3-5".
    LocalText count;
};

std::vector<PictureTile> goalPicture(const Goal& goal);

// The card that makes the step's effect, if one does (see PictureTile::card).
std::optional<program::CardKind> cardFor(const GoalStep& step);

} // namespace lessons
