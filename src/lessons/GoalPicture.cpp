/*
 * Turns a goal into the flat row of PictureTile values the screen draws. Drawing walks the items
 * depth first: each step gets a tile numbered in written order, as stepsInOrder does, and each
 * repeat's body is wrapped in a start bracket and an end bracket. Captions come from wordsFor,
 * times and counts are formatted here, and cardFor picks the card whose face shows a step, when
 * such a card exists.
 */
#include "lessons/GoalPicture.h"

#include "lessons/GoalWords.h"
#include "lessons/LessonCards.h"

namespace lessons {

namespace {

LocalText timeText(const Timing& time) {
    if (!time.seconds) return {};
    if (*time.seconds <= 0) return {"すぐ", "at once"};
    const std::string n = secondsNumber(*time.seconds);
    if (time.atLeast) return {n + "びょう いじょう", n + " s or more"};
    return {n + "びょう", n + " s"};
}

// times(3) gives "×3", orMore(3) gives "×3 or more", and a repeat of 3 to 5 gives "×3-5".
LocalText countLabel(int times, std::optional<int> atMost) {
    const std::string n = "×" + std::to_string(times);
    if (!atMost) return {n + " いじょう", n + " or more"};
    if (*atMost != times) return {n + "-" + std::to_string(*atMost), n + "-" + std::to_string(*atMost)};
    return {n, n};
}

class Drawing {
  public:
    explicit Drawing(std::vector<PictureTile>& tiles) : tiles_(tiles) {}

    void items(const std::vector<GoalItem>& items, int depth) {
        for (const GoalItem& item : items) {
            if (!item.isRepeat()) {
                PictureTile tile;
                tile.depth = depth;
                // Tiles are numbered in written order with each body counted once, as in
                // stepsInOrder, so a check's step number finds its tile.
                tile.step = step_++;
                tile.goal = item.step;
                tile.card = cardFor(item.step);
                tile.label = wordsFor(item.step).label;
                tile.time = timeText(item.step.time);
                tiles_.push_back(std::move(tile));
                continue;
            }
            PictureTile bracket;
            bracket.kind = PictureTile::Kind::repeatStart;
            bracket.depth = depth;
            bracket.times = item.times;
            bracket.atMost = item.atMost;
            bracket.count = countLabel(item.times, item.atMost);
            // The start tile is pushed as a copy; after the body, the same bracket becomes the end
            // tile, so both carry the same depth, counts and label.
            tiles_.push_back(bracket);
            // The parameter named items hides the member function, so the recursive call needs
            // this->.
            this->items(item.body, depth + 1);
            bracket.kind = PictureTile::Kind::repeatEnd;
            tiles_.push_back(std::move(bracket));
        }
    }

  private:
    std::vector<PictureTile>& tiles_;
    int step_ = 0;
};

} // namespace

std::optional<program::CardKind> cardFor(const GoalStep& step) {
    switch (step.effect) {
    case EffectKind::led:
        return step.value ? cards::kLedOn : cards::kLedOff;
    case EffectKind::beep:
        return cards::kBeep;
    case EffectKind::car:
        // The card is the first match among kCarOutputs's nine entries, taken as an index on the
        // forward card's tab.
        for (int i = 0; i < 9; ++i)
            if (cards::kCarOutputs[i] == step.value) return program::CardKind{cards::kForward.tab, i};
        return std::nullopt;
    case EffectKind::pins:
        // Pin patterns have no card; the screen draws the six pins from the value.
        return std::nullopt;
    case EffectKind::servo:
        // Only pins 3 and 4 with one of the three card pulses map to a servo card, offset from
        // that side's first servo card. Any other servo gets no card.
        for (int i = 0; i < 3; ++i) {
            if (step.pin == 3 && cards::kLeftServoPulses[i] == step.value)
                return program::CardKind{cards::kLeftServo1.tab, cards::kLeftServo1.index + i};
            if (step.pin == 4 && cards::kRightServoPulses[i] == step.value)
                return program::CardKind{cards::kRightServo1.tab, cards::kRightServo1.index + i};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<PictureTile> goalPicture(const Goal& goal) {
    std::vector<PictureTile> tiles;
    Drawing(tiles).items(goal.items, 0);
    return tiles;
}

} // namespace lessons
