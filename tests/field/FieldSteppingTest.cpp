// Step, Slow and Pause beside Run, and trying one card, on the board on screen and on a board on a
// pseudo-terminal. The board on screen runs on the scene's clock, which the test moves with the
// frames; the pseudo-terminal board is typed to by workers, awaited by stepping frames.
#include "engine/LayerColor.h"
#include "field/BoardFixture.h"
#include "field/DirectTyping.h"
#include "field/StepControls.h"
#include "field/TryMark.h"
#include "sim/DirectCommand.h"
#include "sim/SimBoard.h"
#include "support/PtyBoard.h"
#include "widgets/BoardPanel.h"
#include "widgets/TouchArea.h"

#include <chrono>
#include <cmath>

using namespace board_test;
using testing_support::PtyBoard;

namespace {

// Card numbers count within a palette tab, so kLoop3 and kForever can both be 4: the tab passed
// beside each one in a Card picks which card is meant.
constexpr int kLedOn = 0;  // basic
constexpr int kLedOff = 1; // basic
constexpr int kWait1 = 2;  // basic: one second
constexpr int kLoop3 = 4;  // full: three times
constexpr int kLoop3End = 5;
constexpr int kForever = 4; // basic
constexpr int kForeverEnd = 5;

// One card to lay: its place in the palette and the tab that place is counted in.
struct Card {
    int index;
    int tab;
};

class FieldSteppingTest : public BoardFixture {
  protected:
    // The open helpers leave field->steadyNow reading this fixture's `now` through a captured
    // `this`, so it is pointed back at the real clock before the fixture goes, after the simulator
    // is closed.
    ~FieldSteppingTest() override {
        if (field) {
            field->simulator->close(false);
            field->steadyNow = [] { return std::chrono::steady_clock::now(); };
        }
    }

    // An empty port list leaves no real board to choose, so Run and Step go to the board on
    // screen.
    void openOnScreen(Target target = Target::jam) {
        DeviceManager::getInstance()->target = static_cast<int>(target);
        ports->set({});
        openAndSearch();
        // Swapped in only after openAndSearch, so opening itself runs on the real clock; from here
        // on only pass() moves time.
        field->steadyNow = [this] { return now; };
        // The buttons show with the panel: an empty program run opens it.
        harness.tap(world(field->run->playButton));
        // Half a second of frames lets the panel slide in before the strip is checked.
        pass(0.5f);
        ASSERT_TRUE(stepping().strip->isVisible());
    }

    // The pseudo-terminal's slave path is offered as the only port, and the assert makes sure it
    // was picked before any card is typed to it.
    void openWithBoard(PtyBoard& board, Target target) {
        DeviceManager::getInstance()->target = static_cast<int>(target);
        ports->set({{board.slavePath(), kBoardName}});
        openAndSearch();
        ASSERT_NE(registry->getPortListing().chosenEntry(), nullptr);
        field->steadyNow = [this] { return now; };
    }

    // Rows are filled from 0 in the order given, one card to a row, so a Case's row numbers are
    // indices into its card list.
    void lay(const std::vector<Card>& cards) {
        int row = 0;
        for (const Card& card : cards)
            putOnRow(card.index, card.tab, row++);
    }

    // Each frame moves the test clock by 16667 microseconds, a sixtieth of a second, along with
    // one harness step. Subtracting 1e-4 before the ceil keeps a quotient that lands just over a
    // whole number, such as 30.00001, at 30 frames rather than 31.
    void pass(float seconds) {
        const int frames = static_cast<int>(std::ceil(seconds / testing_support::Harness::kFrame - 1e-4f));
        for (int i = 0; i < frames; ++i) {
            now += std::chrono::microseconds(16667);
            harness.step(1);
        }
    }

    // Taps go to the middle of the node: world(node) shifted by half its content size.
    static Vec2 centre(const Node* node) {
        return world(node) + Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2);
    }
    StepControls& stepping() const { return *field->stepping; }
    void tapStep() { harness.tap(centre(stepping().stepButton)); }
    void tapSlow() { harness.tap(centre(stepping().slowButton)); }
    void tapPause() { harness.tap(centre(stepping().pauseButton)); }
    void tapStop() { harness.tap(world(field->simulator->panel()->stopButton)); }
    sim::SimBoard* board() const { return field->simulator->board(); }
    // False while no board on screen exists yet, so checks before the first Run or Step read the
    // LED as off.
    bool led() const { return board() && board()->state().led; }

    // Starts an hour past the real clock, so any time read after the swap comes later than any
    // read before it, for a test under an hour long.
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now() + std::chrono::hours(1);
};

} // namespace

// Each Step: the row then marked, the LED then, and the passes beside the loop cards.
TEST_F(FieldSteppingTest, StepGoesRowByRowThroughWaitsLoopsAndNestedLoops) {
    // What one Step should leave on screen: the marked row, the LED, and each loop card's row
    // paired with its "pass / count" text.
    struct Shown {
        int row;
        bool led;
        std::vector<std::pair<int, std::string>> passes;
    };
    struct Case {
        const char* name;
        std::vector<Card> cards;
        // An empty list here is filled in below, where the steps are too many to write out.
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
    // Every case runs on both targets, each on a fresh registry and freshly opened field, so no
    // state carries from one run to the next.
    for (const Target target : {Target::jam, Target::latte}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (target == Target::jam ? " on jam" : " on latte"));
            newRegistry();
            openOnScreen(target);
            lay(c.cards);
            std::vector<Shown> steps = c.steps;
            // Worked out: 3 outer passes × (LED on, 3 inner waits, LED off) gives 15 Steps; the
            // inner loop's passes show beside row 2, the outer's beside row 0.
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
            // One Step past the last shown row ends the program and clears the mark and the
            // passes.
            tapStep();
            EXPECT_FALSE(board()->isRunning());
            EXPECT_EQ(stepping().mode(), StepControls::Mode::off);
            EXPECT_EQ(field->runningRow, -1);
            EXPECT_TRUE(stepping().passesShown().empty());
            // Closed and settled so the next case opens onto a quiet scene.
            field->simulator->close(false);
            settle();
        }
    }
}

TEST_F(FieldSteppingTest, AWaitUnderStepIsAShortCountdownOnItsCardAndTheBoardWaitsNoLonger) {
    openOnScreen();
    lay({{kLedOn, kBasic}, {kWait1, kBasic}, {kLedOff, kBasic}});
    tapStep();
    tapStep();
    EXPECT_EQ(field->runningRow, 1);
    // The second Step lands on the one-second wait, whose countdown starts at its full length.
    ASSERT_TRUE(stepping().countdownText());
    EXPECT_EQ(*stepping().countdownText(), "1.0");
    // 24 frames of 16667 µs is just over 0.4 s, so the text should read between 0.3 and 0.6.
    pass(0.4f);
    ASSERT_TRUE(stepping().countdownText());
    EXPECT_LT(std::stof(*stepping().countdownText()), 0.6f);
    EXPECT_GT(std::stof(*stepping().countdownText()), 0.3f);
    // After 0.9 s in all the countdown is gone, though the card asks for a second.
    pass(0.5f);
    EXPECT_FALSE(stepping().countdownText()) << "shown for less than a second";
    EXPECT_TRUE(led());
    EXPECT_EQ(field->runningRow, 1) << "Step holds after the countdown";
    tapStep();
    EXPECT_FALSE(led());
    EXPECT_EQ(field->runningRow, 2);
}

TEST_F(FieldSteppingTest, SlowMovesAboutARowASecondAndPauseAndResumeHoldAndFreeIt) {
    openOnScreen();
    // The forever card and its end, rows 0 and 3, are not stopped on, so Slow moves between rows 1
    // and 2 only.
    lay({{kForever, kBasic}, {kLedOn, kBasic}, {kLedOff, kBasic}, {kForeverEnd, kBasic}});
    tapSlow();
    EXPECT_EQ(stepping().mode(), StepControls::Mode::slow);
    EXPECT_EQ(field->runningRow, 1);
    EXPECT_TRUE(led());
    // At 0.9 s Slow has not yet moved on; by 1.1 s it has, and by 2.1 s it has wrapped from row 2
    // back to row 1.
    pass(0.9f);
    EXPECT_EQ(field->runningRow, 1);
    pass(0.2f);
    EXPECT_EQ(field->runningRow, 2);
    EXPECT_FALSE(led());
    pass(1.0f);
    EXPECT_EQ(field->runningRow, 1);

    EXPECT_EQ(stepping().pauseLabel->getString(), "Pause");
    tapPause();
    EXPECT_EQ(stepping().mode(), StepControls::Mode::paused);
    EXPECT_EQ(stepping().pauseLabel->getString(), "Resume");
    pass(3.0f);
    EXPECT_EQ(field->runningRow, 1) << "paused";

    // Resume does not go back to Slow: the mode turns off and the program runs by the clock.
    tapPause();
    EXPECT_EQ(stepping().mode(), StepControls::Mode::off);
    EXPECT_FALSE(board()->isProgramHeld()) << "runs by the clock again";
    EXPECT_EQ(stepping().pauseLabel->getString(), "Pause");
    // So Pause, tapped a third time, holds a program started by the clock, not only one started by
    // Slow or Step.
    tapPause();
    EXPECT_TRUE(board()->isProgramHeld()) << "Pause holds a program that Run started";
    tapStep();
    EXPECT_EQ(stepping().mode(), StepControls::Mode::stepping);
}

TEST_F(FieldSteppingTest, StopEndsTheProgramInEveryMode) {
    struct Case {
        const char* name;
        std::function<void()> start;
    };
    // Each start leaves the program in a different mode over the same forever loop, with a wait
    // inside it.
    const std::vector<Case> cases = {{"held after a step", [this] { tapStep(); }},
                                     {"in a wait's countdown",
                                      [this] {
                                          tapStep();
                                          tapStep();
                                          ASSERT_TRUE(stepping().countdownText());
                                      }},
                                     {"slow", [this] { tapSlow(); }},
                                     {"paused", [this] {
                                          tapSlow();
                                          tapPause();
                                      }}};
    for (const Target target : {Target::jam, Target::latte}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (target == Target::jam ? " on jam" : " on latte"));
            newRegistry();
            openOnScreen(target);
            lay({{kForever, kBasic},
                 {kLedOn, kBasic},
                 {kWait1, kBasic},
                 {kLedOff, kBasic},
                 {kForeverEnd, kBasic}});
            c.start();
            ASSERT_TRUE(board()->isRunning());
            // The panel has slid in, but not a second has passed: the wait's countdown is on.
            pass(0.35f);
            // The short pass after Stop gives the tap a few frames to take effect before the
            // checks.
            tapStop();
            pass(0.1f);
            EXPECT_FALSE(board()->isRunning());
            EXPECT_EQ(stepping().mode(), StepControls::Mode::off);
            EXPECT_FALSE(stepping().countdownText());
            EXPECT_EQ(field->runningRow, -1);
            // Run afterwards runs by the clock.
            harness.tap(world(field->simulator->panel()->runButton));
            EXPECT_TRUE(board()->isRunning());
            EXPECT_FALSE(board()->isProgramHeld());
            field->simulator->close(false);
            settle();
        }
    }
}

TEST_F(FieldSteppingTest, ThePlayMarkOnTheCardTouchedLastTriesItOnTheBoardOnScreenAtOnce) {
    openOnScreen();
    CardSprite* ledOn = putOnRow(kLedOn, kBasic, 0);
    putOnRow(kWait1, kBasic, 1);
    TryMark& mark = *field->tryMark;
    // The mark is hidden until a card has been touched.
    EXPECT_FALSE(mark.mark->isVisible());

    // A tap on the card: it carries the mark; the number entry, drag and flip are untouched.
    harness.tap(world(ledOn));
    ASSERT_EQ(mark.card(), ledOn);
    EXPECT_TRUE(mark.mark->isVisible());
    EXPECT_FALSE(led());

    // The mark takes a fingertip's square.
    const Rect area = TouchArea::grownRect(TouchArea::drawnRect(mark.mark));
    EXPECT_GE(area.size.width, 44);
    EXPECT_GE(area.size.height, 44);
    // Began and ended with no frames stepped between, so the card's line must run within the tap's
    // own frame.
    harness.touchBegan(world(mark.mark));
    harness.touchEnded(world(mark.mark));
    ASSERT_NE(board(), nullptr);
    EXPECT_TRUE(led()) << "within the frame of the tap";
    EXPECT_FALSE(board()->isRunning());
    // The tap on the mark must not change the card's value, which stays the empty string.
    EXPECT_EQ(field->program->find(field->fieldView->cardOf(ledOn))->value, "") << "nothing edited";

    // A running program is stopped first.
    field->simulator->run();
    EXPECT_TRUE(board()->isRunning());
    // A palette card can carry the mark too, so a card can be tried before it is laid.
    harness.tap(world(field->palette->paletteItems.at(kLedOff)));
    ASSERT_EQ(mark.card(), field->palette->paletteItems.at(kLedOff));
    // Trying LED off while the program runs stops the program first, then turns the LED off.
    harness.tap(world(mark.mark));
    EXPECT_FALSE(board()->isRunning());
    EXPECT_FALSE(led());
}

TEST_F(FieldSteppingTest, TheButtonsAndALoopCardTriedSpeakTheUsersLanguage) {
    struct Case {
        const char* locale;
        const char* notice;
        std::vector<std::string> buttons; // Step, Slow, Pause, and Resume
    };
    for (const Case& c :
         {Case{"en_US", "Loop cards only work\ninside a program.", {"Step", "Slow", "Pause", "Resume"}},
          Case{"ja_JP",
               "くりかえしの カードは\nプログラムの なかで つかってね。",
               {"ひとつ\nすすむ", "ゆっくり", "ちょっと\nまつ", "つづける"}}}) {
        const char* locale = c.locale;
        const char* text = c.notice;
        SCOPED_TRACE(locale);
        useLanguage(locale);
        newRegistry();
        openOnScreen();
        CardSprite* loop = putOnRow(kForever, kBasic, 0);
        // The count of what the board on screen has received is taken first, so the check after
        // the try can show nothing was added.
        const std::size_t typed = board()->receivedCount();
        harness.tap(world(loop));
        ASSERT_EQ(field->tryMark->card(), loop);
        harness.tap(world(field->tryMark->mark));
        ASSERT_NE(field->notices->briefNotice, nullptr);
        EXPECT_TRUE(field->notices->briefNotice->isVisible());
        EXPECT_EQ(field->notices->briefText, text);
        EXPECT_EQ(board()->receivedCount(), typed) << "nothing typed";
        // 3.2 seconds of frames is long enough for the brief notice to go and its pointer to be
        // cleared.
        pass(3.2f);
        EXPECT_EQ(field->notices->briefNotice, nullptr);

        // A button's caption is taken as its last child when that child is a Label, else the empty
        // string.
        const auto caption = [](const Node* button) {
            const auto* label = dynamic_cast<const Label*>(button->getChildren().back());
            return label ? label->getString() : std::string();
        };
        EXPECT_EQ(caption(stepping().stepButton), c.buttons[0]);
        EXPECT_EQ(caption(stepping().slowButton), c.buttons[1]);
        EXPECT_EQ(stepping().pauseLabel->getString(), c.buttons[2]);
        putOnRow(kLedOn, kBasic, 1);
        // Step holds the program, so the Pause button's caption turns to the Resume text.
        tapStep();
        EXPECT_EQ(stepping().pauseLabel->getString(), c.buttons[3]);
        for (const Node* button : {stepping().stepButton, stepping().slowButton, stepping().pauseButton}) {
            const Node* label = button->getChildren().back();
            // The drawn width is content width times horizontal scale, so a caption shrunk to fit
            // passes.
            EXPECT_LE(label->getContentSize().width * label->getScaleX(), button->getContentSize().width)
                << "the caption fits its button";
        }
        field->simulator->close(false);
        settle();
    }
}

TEST_F(FieldSteppingTest, ATryAndASteppedProgramAreTypedToARealBoardAsDirectCommands) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(target == Target::jam ? "jam" : "latte");
        PtyBoard pty;
        newRegistry();
        openWithBoard(pty, target);
        const DeviceManager* device = DeviceManager::getInstance();
        // Both the try and the stepped program begin with this break-then-stop text, which halts
        // whatever the board was running.
        const std::string stop = device->getBreakCode().text + device->getStopCode().text;

        // A try: the board's program stops, and the card's line runs at once.
        CardSprite* ledOn = putOnRow(kLedOn, kBasic, 0);
        putOnRow(kWait1, kBasic, 1);
        putOnRow(kLedOff, kBasic, 2);
        harness.tap(world(ledOn));
        harness.tap(world(field->tryMark->mark));
        // With a real board chosen, the try goes only to the pseudo-terminal, and no simulator
        // board is made.
        EXPECT_EQ(field->simulator->board(), nullptr) << "the board on screen takes no part";
        const std::string expectedTry =
            stop +
            (target == Target::jam ? "\r\nLED 1\r\n" : "ms\nvar i=0;var o=0;var go=1;\nled(1);\nexit()\n");
        // Waiting for the count only says enough has arrived; settle() then lets any extra bytes
        // come in, so the exact match below catches text that should not be there.
        ASSERT_TRUE(pumpUntil([&] { return pty.count() >= expectedTry.size(); }));
        settle();
        EXPECT_EQ(pty.text(), expectedTry);

        // Step over LED on, the wait and LED off: the program runs on screen, its effects go to
        // the board as they happen.
        tapStep();
        EXPECT_TRUE(led());
        tapStep();
        tapStep();
        EXPECT_FALSE(led());
        tapStep();
        EXPECT_FALSE(board()->isRunning());
        // The wait sends nothing to the board: the stepped text is the stop text, the enter text,
        // the two LED lines and the leave text.
        const std::string stepped = stop + sim::DirectCommand::enter(target) +
                                    (target == Target::jam ? "LED 1\r\nLED 0\r\n" : "led(1);\nled(0);\n") +
                                    sim::DirectCommand::leave(target);
        ASSERT_TRUE(pumpUntil([&] { return pty.count() >= expectedTry.size() + stepped.size(); }));
        settle();
        // The pseudo-terminal keeps everything written, so the stepped text follows the try's
        // text.
        EXPECT_EQ(pty.text(), expectedTry + stepped);
        field->simulator->close(false);
        settle();
    }
}

TEST_F(FieldSteppingTest, WithTheMarkOnACardItStillDragsFlipsAndTakesItsNumber) {
    openOnScreen();
    constexpr int kWaitAny = 2; // full: a number card
    CardSprite* card = putOnRow(kWaitAny, kFull, 0);
    // Two frames let the newly laid card settle before the board's count is read.
    harness.step(2);
    const std::size_t typed = board()->receivedCount();
    harness.tap(world(card));
    ASSERT_EQ(field->tryMark->card(), card);
    // The tap on the card asked for its number, as before; the mark did nothing of its own.
    EXPECT_NE(field->numberEntry->numberEditOverlay, nullptr);
    EXPECT_EQ(board()->receivedCount(), typed);
    field->numberEntry->cancelNumberEntry();
    harness.advance(0.5f);

    // The flip button, in the opposite corner, flips.
    harness.tap(world(card->getFlipButton()));
    EXPECT_TRUE(card->flipping);
    harness.advance(1.0f);
    EXPECT_EQ(board()->receivedCount(), typed);

    // A drag from the card's middle moves it off its row, the mark with it.
    const Vec2 from = world(card);
    harness.touchBegan(from);
    // The finger rests 0.6 s before moving, then moves up 30 points a frame for ten frames, 300
    // points in all.
    pass(0.6f);
    for (int i = 1; i <= 10; ++i) {
        harness.touchMoved(from + Vec2(0, -30.0f * static_cast<float>(i)));
        pass(testing_support::Harness::kFrame);
    }
    harness.touchEnded(from + Vec2(0, -300));
    pass(0.5f);
    // The card has left row 0 and the mark is still its child, so the mark travels with the card.
    EXPECT_NE(field->fieldView->rowOf(card), 0);
    EXPECT_EQ(field->tryMark->mark->getParent(), card);
    EXPECT_EQ(board()->receivedCount(), typed);
}
