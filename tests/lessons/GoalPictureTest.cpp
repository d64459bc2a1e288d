// The goal as a row of tiles: the card that makes each effect, its time, and brackets with counts.
#include "lessons/GoalPicture.h"

#include "LessonsFixture.h"
#include "lessons/BuiltInLessons.h"

using namespace lessons_test;

namespace {

using Tile = PictureTile::Kind;

// The nested lesson gives seven tiles: the outer start, LED on, the inner start at depth 1, beep,
// the inner end, LED off and the outer end. Effects are numbered in order, so the beep is step 1
// and LED off is step 2. The beep shows its 0.5 s, while the LED-on tile's time text is empty.
TEST(GoalPicture, NestedRepeatsAreBracketedAndEveryEffectHasItsCardAndTime) {
    const std::vector<PictureTile> tiles = goalPicture(findBuiltInLesson("loops-in-loops")->goal);
    ASSERT_EQ(tiles.size(), 7u);
    const std::vector<Tile> kinds = {Tile::repeatStart, Tile::effect, Tile::repeatStart, Tile::effect,
                                     Tile::repeatEnd,   Tile::effect, Tile::repeatEnd};
    for (std::size_t i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(tiles[i].kind, kinds[i]) << i;
    EXPECT_EQ(tiles[0].count, (LocalText{"×3", "×3"}));
    EXPECT_EQ(tiles[2].depth, 1);
    EXPECT_EQ(tiles[1].card, kLedOn);
    EXPECT_EQ(tiles[3].card, kBeep);
    EXPECT_EQ(tiles[3].time, (LocalText{"0.5びょう", "0.5 s"}));
    EXPECT_EQ(tiles[3].step, 1);
    EXPECT_EQ(tiles[5].card, kLedOff);
    EXPECT_EQ(tiles[5].step, 2);
    EXPECT_EQ(tiles[1].time, LocalText{});
}

// cardFor gives the card that makes an effect, and nullopt when no card does, as for servo 5, pins
// or car(7). A repeat with no upper bound shows its count with "or more".
TEST(GoalPicture, TheCarAndServosShowTheirCardsAndPinsTheirNumbers) {
    EXPECT_EQ(cardFor(car(18)), kBack);
    EXPECT_EQ(cardFor(car(34)), kLeftStrong);
    EXPECT_EQ(cardFor(servo(3, 230)), kLeftServo3);
    EXPECT_EQ(cardFor(servo(4, 230)), kRightServo1);
    EXPECT_EQ(cardFor(servo(5, 60)), std::nullopt);
    EXPECT_EQ(cardFor(pins(3)), std::nullopt);
    EXPECT_EQ(cardFor(car(7)), std::nullopt);
    const std::vector<PictureTile> forever = goalPicture(findBuiltInLesson("blink")->goal);
    EXPECT_EQ(forever.front().count, (LocalText{"×3 いじょう", "×3 or more"}));
}

} // namespace
