// Step, Slow and Pause beside Run, and trying one card, on the board on screen and on a board on a
// pseudo-terminal. The board on screen runs on the scene's clock, which the test moves with the
// frames; the pseudo-terminal board is typed to by workers, awaited by stepping frames.
#include "engine/LayerColor.h"
#include "field/BoardFixture.h"
#include "field/DirectTyping.h"
#include "field/StepControls.h"
#include "field/TryMark.h"
#include "sim/SimBoard.h"
#include "support/PtyBoard.h"
#include "widgets/BoardPanel.h"

#include <chrono>
#include <cmath>

using namespace board_test;
using testing_support::PtyBoard;

namespace {

constexpr int kLedOn = 0;  // basic
constexpr int kLedOff = 1; // basic
constexpr int kWait1 = 2;  // basic: one second
constexpr int kLoop3 = 4;  // full: three times
constexpr int kLoop3End = 5;
constexpr int kForever = 4; // basic
constexpr int kForeverEnd = 5;

struct Card {
    int index;
    int tab;
};

class FieldSteppingTest : public BoardFixture {
  protected:
    ~FieldSteppingTest() override {
        if (field) {
            field->simulator->close(false);
            field->steadyNow = [] { return std::chrono::steady_clock::now(); };
        }
    }

    void openOnScreen(Target target = Target::jam) {
        DeviceManager::getInstance()->target = static_cast<int>(target);
        ports->set({});
        openAndSearch();
        field->steadyNow = [this] { return now; };
    }

    void openWithBoard(PtyBoard& board, Target target) {
        DeviceManager::getInstance()->target = static_cast<int>(target);
        ports->set({{board.slavePath(), kBoardName}});
        openAndSearch();
        ASSERT_NE(registry->getPortListing().chosenEntry(), nullptr);
        field->steadyNow = [this] { return now; };
    }

    void lay(const std::vector<Card>& cards) {
        int row = 0;
        for (const Card& card : cards)
            putOnRow(card.index, card.tab, row++);
    }

    void pass(float seconds) {
        const int frames = static_cast<int>(std::ceil(seconds / testing_support::Harness::kFrame - 1e-4f));
        for (int i = 0; i < frames; ++i) {
            now += std::chrono::microseconds(16667);
            harness.step(1);
        }
    }

    static Vec2 centre(const Node* node) {
        return world(node) + Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2);
    }
    StepControls& stepping() const { return *field->stepping; }
    void tapStep() { harness.tap(centre(stepping().stepButton)); }
    void tapSlow() { harness.tap(centre(stepping().slowButton)); }
    void tapPause() { harness.tap(centre(stepping().pauseButton)); }
    void tapStop() { harness.tap(world(field->simulator->panel()->stopButton)); }
    sim::SimBoard* board() const { return field->simulator->board(); }
    bool led() const { return board() && board()->state().led; }

    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now() + std::chrono::hours(1);
};

} // namespace

// Each Step: the row then marked, the LED then, and the passes beside the loop cards.
TEST_F(FieldSteppingTest, StepGoesRowByRowThroughWaitsLoopsAndNestedLoops) {
    struct Shown {
        int row;
        bool led;
        std::vector<std::pair<int, std::string>> passes;
    };
    struct Case {
        const char* name;
        std::vector<Card> cards;
        std::vector<Shown> steps; // then the program ends
    };
    const std::vector<Case> cases = {
        {"straight, with a wait",
         {{kLedOn, kBasic}, {kWait1, kBasic}, {kLedOff, kBasic}},
         {{0, true, {}}, {1, true, {}}, {2, false, {}}}},
        {"a counted loop",
         {{kLoop3, kFull}, {kLedOn, kBasic}, {kLedOff, kBasic}, {kLoop3End, kFull}},
         {{1, true, {{0, "1 / 3"}}},
          {2, false, {{0, "1 / 3"}}},
          {1, true, {{0, "2 / 3"}}},
          {2, false, {{0, "2 / 3"}}},
          {1, true, {{0, "3 / 3"}}},
          {2, false, {{0, "3 / 3"}}}}},
        {"nested loops with a wait",
         {{kLoop3, kFull},
          {kLedOn, kBasic},
          {kLoop3, kFull},
          {kWait1, kBasic},
          {kLoop3End, kFull},
          {kLedOff, kBasic},
          {kLoop3End, kFull}},
         {}},
    };
    for (const Target target : {Target::jam, Target::latte}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (target == Target::jam ? " on jam" : " on latte"));
            newRegistry();
            openOnScreen(target);
            lay(c.cards);
            std::vector<Shown> steps = c.steps;
            if (steps.empty()) {
                // Three passes of the outer loop, each the LED, three waits and the LED off.
                for (int outer = 1; outer <= 3; ++outer) {
                    const std::string o = std::to_string(outer) + " / 3";
                    steps.push_back({1, true, {{0, o}}});
                    for (int inner = 1; inner <= 3; ++inner)
                        steps.push_back({3, true, {{0, o}, {2, std::to_string(inner) + " / 3"}}});
                    steps.push_back({5, false, {{0, o}}});
                }
            }
            for (std::size_t i = 0; i < steps.size(); ++i) {
                SCOPED_TRACE("step " + std::to_string(i + 1));
                tapStep();
                ASSERT_NE(board(), nullptr);
                EXPECT_TRUE(board()->isProgramHeld());
                EXPECT_EQ(field->runningRow, steps[i].row);
                EXPECT_EQ(led(), steps[i].led);
                EXPECT_EQ(stepping().passesShown(), steps[i].passes);
                EXPECT_EQ(stepping().mode(), StepControls::Mode::stepping);
                // Held: time passes and nothing moves on.
                pass(0.2f);
                EXPECT_EQ(field->runningRow, steps[i].row);
            }
            tapStep();
            EXPECT_FALSE(board()->isRunning());
            EXPECT_EQ(stepping().mode(), StepControls::Mode::off);
            EXPECT_EQ(field->runningRow, -1);
            EXPECT_TRUE(stepping().passesShown().empty());
            field->simulator->close(false);
            settle();
        }
    }
}
