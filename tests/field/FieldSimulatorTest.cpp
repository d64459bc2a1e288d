// The board on screen from the editor: choosing it, Run and the panel, the LED and the running
// row on screen, Stop, the close button, the car, the beep, and leaving the editor mid-run. Time
// passes in frames on the scene's clock; no worker thread ever starts.
#include "field/FieldSimulator.h"

#include "engine/ActionManager.h"
#include "engine/Audio.h"
#include "engine/Scheduler.h"
#include "field/BoardFixture.h"
#include "field/ProgramView.h"
#include "sim/SimBoard.h"
#include "widgets/BoardPanel.h"

#include <chrono>
#include <cmath>

using namespace board_test;

namespace {

constexpr int kPaprika = static_cast<int>(CardSet::paprika);
constexpr int kLedOn = 0;
constexpr int kLedOff = 1;
constexpr int kWait1 = 2;
constexpr int kLoopStart = 4;
constexpr int kLoopEnd = 5;
constexpr int kBeep = 3; // full

class RecordingAudio : public Audio {
  public:
    void playTone(float frequency, float seconds) override { tones.emplace_back(frequency, seconds); }
    std::vector<std::pair<float, float>> tones;
};

class FieldSimulatorTest : public BoardFixture {
  protected:
    FieldSimulatorTest() { setAudio(&audio); }
    ~FieldSimulatorTest() override {
        // The fixture's own end steps frames: nothing may read this test's clock or sound then.
        if (field) {
            field->simulator->close(false);
            field->steadyNow = [] { return std::chrono::steady_clock::now(); };
        }
        setAudio(nullptr);
    }

    // An editor with no serial port: the board on screen is the chosen entry.
    void openOnScreen() {
        ports->set({});
        openAndSearch();
        field->steadyNow = [this] { return now; };
    }

    // Engine time and the scene's clock advance together.
    void pass(float seconds) {
        const int frames = static_cast<int>(std::ceil(seconds / testing_support::Harness::kFrame - 1e-4f));
        for (int i = 0; i < frames; ++i) {
            now += std::chrono::microseconds(16667);
            harness.step(1);
        }
    }

    FieldSimulator& simulator() const { return *field->simulator; }
    BoardPanel* panel() const { return simulator().panel(); }
    const sim::BoardState& board() const { return simulator().board()->state(); }

    void tapPlay() { harness.tap(world(field->run->playButton)); }

    // The cards (index, card set) between the two of an endless loop, from row 0.
    void layLoop(const std::vector<std::pair<int, int>>& body) {
        putOnRow(kLoopStart, kBasic, 0);
        int row = 1;
        for (const auto& [index, set] : body)
            putOnRow(index, set, row++);
        putOnRow(kLoopEnd, kBasic, row);
    }
    // The blinking loop: rows 0 to 5.
    void layBlink() { layLoop({{kLedOn, kBasic}, {kWait1, kBasic}, {kLedOff, kBasic}, {kWait1, kBasic}}); }

    RecordingAudio audio;
    // Ahead of the real clock, so that a frame asked for at a time on it is never due by itself.
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now() + std::chrono::hours(1);
};

} // namespace

TEST_F(FieldSimulatorTest, WithoutASerialPortTheSimulatorIsChosenAndNamedInTheUsersLanguage) {
    struct Case {
        const char* locale;
        const char* box;
        const char* title;
        const char* status;
    };
    for (const Case& c : {Case{"en_US", "Simulator", "Simulator", "Running"},
                          Case{"ja_JP", "シミュレーター", "シミュレーター", "うごいています"}}) {
        SCOPED_TRACE(c.locale);
        useLanguage(c.locale);
        newRegistry();
        openOnScreen();
        EXPECT_EQ(registry->getPortListing().chosenEntry()->linkKind, LinkKind::simulator);
        EXPECT_EQ(portText(), c.box);
        EXPECT_TRUE(texturePath(field->boards->portIcon).ends_with("res/r_port_sim.png"));

        putOnRow(kLedOn, kBasic, 0);
        putOnRow(kWait1, kBasic, 1);
        tapPlay();
        ASSERT_NE(panel(), nullptr);
        EXPECT_EQ(panel()->title->getString(), c.title);
        EXPECT_EQ(panel()->status->getString(), c.status);
        settle();
    }
}

// A loop card without its partner is marked where it lies, and Run (the editor's or the panel's)
// sends nothing and says which row needs what, in the child's language.
TEST_F(FieldSimulatorTest, ALoopWithoutItsPartnerIsMarkedAndRunRefusesIt) {
    struct Case {
        int loopCard;
        int row;
        const char* locale;
        const char* notice;
    };
    const Case cases[] = {
        {kLoopStart, 0, "en_US", "Row 10's repeat needs an End of repeat."},
        {kLoopEnd, 2, "en_US", "Row 30's End of repeat has no repeat above it."},
        {kLoopStart, 0, "ja_JP", "10ばんの くりかえしには「くりかえしの おわり」が いるよ。"},
        {kLoopEnd, 2, "ja_JP", "30ばんの「くりかえしの おわり」の うえに くりかえしが ないよ。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.notice));
        useLanguage(c.locale);
        openOnScreen();
        CardSprite* loop = putOnRow(c.loopCard, kBasic, c.row);
        CardSprite* led = putOnRow(kLedOn, kBasic, 1);
        harness.step();
        EXPECT_TRUE(field->fieldView->showsLoopBadge(loop));
        EXPECT_FALSE(field->fieldView->showsLoopBadge(led));

        tapPlay();
        pass(0.5f);
        EXPECT_FALSE(simulator().isOpen());
        EXPECT_EQ(field->notices->briefText, c.notice);

        // Its partner laid: the mark goes and Run runs.
        putOnRow(c.loopCard == kLoopStart ? kLoopEnd : kLoopStart, kBasic, c.row == 0 ? 2 : 0);
        harness.step();
        EXPECT_FALSE(field->fieldView->showsLoopBadge(loop));
        tapPlay();
        pass(0.5f);
        ASSERT_TRUE(simulator().isOpen());
        EXPECT_TRUE(board().led);

        // Broken again while the panel is open: the panel's Run refuses as well.
        field->fieldView->deleteCard(loop);
        harness.step();
        field->notices->hideBrief();
        const std::size_t received = simulator().board()->receivedCount();
        panel()->onRun();
        pass(0.2f);
        EXPECT_EQ(simulator().board()->receivedCount(), received);
        EXPECT_FALSE(field->notices->briefText.empty());
        simulator().close(false);
        pass(0.5f);
    }
    useLanguage("en_US");
}

TEST_F(FieldSimulatorTest, RunSlidesThePanelInAndShowsTheLedLitAndTheRunningRow) {
    openOnScreen();
    layBlink();

    tapPlay();
    EXPECT_EQ(field->run->sendingOverlay, nullptr) << "no transfer overlay, no pauses";
    EXPECT_EQ(WorkerLifeline::running(), 0);
    ASSERT_NE(panel(), nullptr);
    ASSERT_NE(simulator().board(), nullptr);
    EXPECT_TRUE(simulator().board()->isRunning());

    // The first LED 1 has run; the board waits on row 2 (line 30).
    EXPECT_TRUE(board().led);
    EXPECT_TRUE(panel()->ledOn->isVisible());
    EXPECT_EQ(field->runningRow, 2);

    pass(0.5f);
    EXPECT_EQ(world(panel()), Vec2(1024 - BoardPanel::kWidth, 0)) << "slid in over the right of the field";
    EXPECT_GE(world(panel()).x, 275) << "the palette stays in view";
    EXPECT_GE(world(panel()).x, world(field->fieldView->rowHead(0)).x + 90) << "so do the cards";
    // On screen: the LED lamp is yellow, and the mark lies around row 2.
    const Color4B lit = harness.pixelAt(world(panel()->ledOn) + Vec2(6, 7));
    EXPECT_GT(lit.r, 200);
    EXPECT_GT(lit.g, 150);
    EXPECT_LT(lit.b, 100);
    ASSERT_NE(simulator().rowMark(), nullptr);
    EXPECT_TRUE(simulator().rowMark()->isVisible());
    EXPECT_EQ(world(simulator().rowMark()).y, world(field->fieldView->rowHead(2)).y);

    pass(0.6f);
    EXPECT_FALSE(board().led);
    EXPECT_FALSE(panel()->ledOn->isVisible());
    EXPECT_EQ(field->runningRow, 4);
    EXPECT_EQ(world(simulator().rowMark()).y, world(field->fieldView->rowHead(4)).y);
    pass(1.0f);
    EXPECT_TRUE(board().led) << "round again";
    EXPECT_EQ(board().outputs, 0);
    EXPECT_EQ(WorkerLifeline::running(), 0);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(FieldSimulatorTest, AWaitingProgramLetsTheWindowSleepUntilTheWaitEnds) {
    openOnScreen();
    layBlink();
    tapPlay();
    pass(0.5f); // the panel has slid in
    Director* director = Director::getInstance();
    EXPECT_FALSE(director->getActionManager()->hasRunningActions());
    EXPECT_FALSE(director->getScheduler()->hasActiveCallbacks());
    EXPECT_FALSE(director->needsRedraw()) << "nothing to draw while the LED waits";
    const auto request = director->getRequestedFrameTime();
    ASSERT_TRUE(request.has_value());
    const double untilWaitEnds = std::chrono::duration<double>(*request - now).count();
    EXPECT_GT(untilWaitEnds, 0.4);
    EXPECT_LE(untilWaitEnds, 0.5);
}

TEST_F(FieldSimulatorTest, StopEndsTheProgramAsTheStopSequenceDoesAndTurnsTheOutputsOff) {
    openOnScreen();
    // Forward (pins 1 and 6) and servo 3 full left inside the loop, then LED on and a wait.
    layLoop({{0, kPaprika}, {9, kPaprika}, {kLedOn, kBasic}, {kWait1, kBasic}});
    tapPlay();
    pass(0.5f);
    ASSERT_TRUE(board().led);
    ASSERT_EQ(board().outputs, 33);
    EXPECT_TRUE(panel()->pinsOn[0]->isVisible());
    EXPECT_TRUE(panel()->pinsOn[5]->isVisible());
    EXPECT_FALSE(panel()->pinsOn[1]->isVisible());
    EXPECT_FLOAT_EQ(panel()->servoArms[0]->getRotation(), -90);

    harness.tap(world(panel()->stopButton));
    EXPECT_FALSE(simulator().board()->isRunning());
    EXPECT_TRUE(board().led) << "the stop sequence leaves the LED as it was";
    EXPECT_EQ(board().outputs, 0);
    EXPECT_EQ(board().pwm[3], 60);
    EXPECT_TRUE(panel()->ledOn->isVisible());
    for (Sprite* pin : panel()->pinsOn)
        EXPECT_FALSE(pin->isVisible());
    // The row it stopped at is marked and named in the child's words; the board's own words stay.
    EXPECT_EQ(field->runningRow, -1);
    EXPECT_TRUE(simulator().rowMark()->isVisible());
    EXPECT_FLOAT_EQ(simulator().rowMark()->getPositionY(), field->fieldView->rowHead(4)->getPositionY());
    EXPECT_EQ(panel()->status->getString(), "Stopped at row 50.");
    EXPECT_EQ(panel()->console->getString(), "Break in 50");
    pass(2);
    EXPECT_TRUE(board().led);

    // The editor's own Stop, with the Simulator chosen, does the same and shows no overlay.
    harness.tap(world(panel()->runButton));
    pass(0.2f);
    ASSERT_TRUE(simulator().board()->isRunning());
    field->run->stopProgram();
    EXPECT_EQ(field->run->loadingOverlay, nullptr);
    EXPECT_FALSE(simulator().board()->isRunning());
    EXPECT_EQ(WorkerLifeline::running(), 0);
}

// Why the program stopped, said as a child would understand it, in both languages.
TEST_F(FieldSimulatorTest, WhyTheProgramStoppedIsSaidInTheChildsWords) {
    using sim::StopReport;
    struct Case {
        StopReport::Reason reason;
        StopReport::Fault fault;
        int row;
        const char* english;
        const char* japanese;
    };
    const Case cases[] = {
        {StopReport::Reason::ended, StopReport::Fault::none, 2, "The program ran to its end.",
         "さいごまで うごきました。"},
        {StopReport::Reason::broken, StopReport::Fault::none, 2, "Stopped at row 30.",
         "30ばんで とめました。"},
        {StopReport::Reason::broken, StopReport::Fault::none, -1, "Stopped.", "とめました。"},
        {StopReport::Reason::fault, StopReport::Fault::numberOutOfRange, 0,
         "Row 10's number is too big for the board.", "10ばんの かずが ボードには おおきすぎます。"},
        {StopReport::Reason::fault, StopReport::Fault::notWholeNumber, 0,
         "Row 10's number is too big for the board.", "10ばんの かずが ボードには おおきすぎます。"},
        {StopReport::Reason::fault, StopReport::Fault::syntax, 4, "The board can't read row 50.",
         "ボードが 50ばんを よめませんでした。"},
        {StopReport::Reason::fault, StopReport::Fault::tooDeep, -1, "The board can't read the program.",
         "ボードが プログラムを よめませんでした。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        StopReport report;
        report.reason = c.reason;
        report.fault = c.fault;
        useLanguage("en_US");
        EXPECT_EQ(FieldSimulator::stopMessage(report, c.row), c.english);
        useLanguage("ja_JP");
        EXPECT_EQ(FieldSimulator::stopMessage(report, c.row), c.japanese);
    }
    useLanguage("en_US");
}

// A program that ends by itself says so; its last row stays marked.
TEST_F(FieldSimulatorTest, AProgramThatEndsSaysSo) {
    openOnScreen();
    putOnRow(kLedOn, kBasic, 0);
    putOnRow(kWait1, kBasic, 1);
    tapPlay();
    pass(0.3f);
    EXPECT_EQ(panel()->status->getString(), "Running");
    pass(2);
    ASSERT_FALSE(simulator().board()->isRunning());
    EXPECT_EQ(panel()->status->getString(), "The program ran to its end.");
    // Stop after the end does what the stop sequence does on the board: the LED stays lit.
    ASSERT_TRUE(board().led);
    harness.tap(world(panel()->stopButton));
    pass(0.2f);
    EXPECT_TRUE(board().led);
    // Changing the field forgets which row was which.
    putOnRow(kLedOff, kBasic, 2);
    field->saveField();
    pass(0.1f);
    EXPECT_FALSE(simulator().rowMark()->isVisible());
}

TEST_F(FieldSimulatorTest, TheCloseButtonEndsTheProgramAndSlidesThePanelOut) {
    openOnScreen();
    layBlink();
    tapPlay();
    pass(0.5f);
    RefPtr<BoardPanel> shown(panel());

    harness.tap(world(panel()->closeButton));
    EXPECT_EQ(simulator().board(), nullptr);
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(field->runningRow, -1);
    EXPECT_FALSE(simulator().rowMark()->isVisible());
    pass(0.5f);
    EXPECT_EQ(shown->getParent(), nullptr) << "gone after sliding out";

    // Stop with nothing running on screen does nothing at all.
    field->run->stopProgram();
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(field->run->loadingOverlay, nullptr);
}

// A press the system takes away (the window lost the focus) neither acts nor leaves the button dim.
TEST_F(FieldSimulatorTest, ACancelledPressOnAPanelButtonLeavesItAsItWas) {
    openOnScreen();
    layBlink();
    tapPlay();
    pass(0.5f);
    Sprite* close = panel()->closeButton;
    harness.touchBegan(world(close));
    EXPECT_LT(close->getOpacity(), 255) << "dimmed while pressed";
    harness.touchCancelled(world(close));
    EXPECT_EQ(close->getOpacity(), 255);
    ASSERT_NE(panel(), nullptr) << "a cancelled press does not close the panel";
    EXPECT_NE(simulator().board(), nullptr);
}

TEST_F(FieldSimulatorTest, LeavingTheEditorMidRunEndsTheProgram) {
    openOnScreen();
    layLoop({{kBeep, kFull}, {kWait1, kBasic}});
    tapPlay();
    pass(1.5f);
    ASSERT_EQ(audio.tones.size(), 2u);

    field->requestReturnToBrowser();
    pass(0.1f);
    EXPECT_EQ(simulator().board(), nullptr);
    EXPECT_EQ(panel(), nullptr);
    harness.advance(1.0f); // the browser slides in and the editor goes
    pass(3);
    EXPECT_EQ(audio.tones.size(), 2u) << "no beep after leaving";
    field = nullptr;
}

TEST_F(FieldSimulatorTest, BeepSoundsAClean880HertzTenthOfASecond) {
    openOnScreen();
    putOnRow(kBeep, kFull, 0);
    putOnRow(kWait1, kBasic, 1);
    putOnRow(kBeep, kFull, 2);
    tapPlay();
    ASSERT_EQ(audio.tones.size(), 1u);
    EXPECT_EQ(audio.tones[0], std::make_pair(880.0f, 0.1f));
    EXPECT_TRUE(panel()->buzzerSounding->isVisible());
    pass(0.2f);
    EXPECT_FALSE(panel()->buzzerSounding->isVisible());
    pass(1);
    EXPECT_EQ(audio.tones.size(), 2u);
}

TEST_F(FieldSimulatorTest, ThePaprikaPinsDriveTheCarWhichComesBackInFromTheOppositeEdge) {
    openOnScreen();
    struct Case {
        const char* name;
        int card;
        float heading; // after half a second, degrees counterclockwise
        bool moves;
    };
    const Case cases[] = {
        {"forward", 0, 0, true},
        {"stop", 1, 0, false},
        {"spin left", 3, 0.5f * 2 * BoardPanel::kWheelSpeed / BoardPanel::kTrack * 180 / 3.14159265f, false},
        {"spin right", 6, -0.5f * 2 * BoardPanel::kWheelSpeed / BoardPanel::kTrack * 180 / 3.14159265f,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simulator().close(false);
        putOnRow(c.card, kPaprika, 0);
        tapPlay();
        const Vec2 start = panel()->carPosition();
        const float heading = panel()->carHeading();
        pass(0.5f);
        EXPECT_NEAR(std::remainder(panel()->carHeading() - heading - c.heading, 360.0f), 0, 1);
        const float moved = panel()->carPosition().distance(start);
        if (c.moves) {
            EXPECT_NEAR(moved, 0.5f * BoardPanel::kWheelSpeed, 2);
            EXPECT_GT(panel()->carPosition().y, start.y) << "forward is up the floor";
        } else {
            EXPECT_LT(moved, 0.5f);
        }
    }

    // Forward for long enough to leave the floor at the top: back in at the bottom.
    simulator().close(false);
    putOnRow(0, kPaprika, 0);
    tapPlay();
    const float height = BoardPanel::floorRect().size.height;
    bool wrapped = false;
    float previous = panel()->carPosition().y;
    for (int i = 0; i < 240 && !wrapped; ++i) {
        pass(1.0f / 60);
        wrapped = panel()->carPosition().y < previous;
        previous = panel()->carPosition().y;
        EXPECT_GE(previous, 0);
        EXPECT_LT(previous, height);
    }
    EXPECT_TRUE(wrapped);
}

TEST_F(FieldSimulatorTest, AChangedFieldForgetsWhichRowRunsAndRunAgainSendsTheNewProgram) {
    openOnScreen();
    layBlink();
    tapPlay();
    pass(0.2f);
    ASSERT_EQ(field->runningRow, 2);

    // A card put down stores the field, whose rows now say something else.
    CardSprite* led = putOnRow(kLedOn, kBasic, 7);
    field->saveField();
    EXPECT_EQ(field->runningRow, -1);
    EXPECT_FALSE(simulator().rowMark()->isVisible());
    pass(2);
    EXPECT_EQ(field->runningRow, -1);

    // The panel's Run sends the field as it is now; the same board takes it.
    sim::SimBoard* before = simulator().board();
    harness.tap(world(panel()->runButton));
    EXPECT_EQ(simulator().board(), before);
    EXPECT_EQ(field->runningRow, 2);
    (void)led;

    // The thumbnail shows the cards, not the mark.
    const bool shownBefore = simulator().rowMark()->isVisible();
    {
        const FieldSimulator::RowMarkHidden hidden(&simulator());
        EXPECT_FALSE(simulator().rowMark()->isVisible());
    }
    EXPECT_EQ(simulator().rowMark()->isVisible(), shownBefore);
}

TEST_F(FieldSimulatorTest, ALoopWithoutWaitsKeepsTheFramesComingAndTheBoardBounded) {
    openOnScreen();
    layLoop({{kLedOn, kBasic}, {kLedOff, kBasic}});
    tapPlay();
    pass(0.5f);
    EXPECT_TRUE(simulator().board()->isRunning());
    EXPECT_TRUE(Director::getInstance()->needsRedraw());
    EXPECT_GE(field->runningRow, 0);
    EXPECT_LE(field->runningRow, 3);
}

// The board panel and the program as text take turns over the right of the field; the board runs
// on behind the text, which shows the running line.
TEST_F(FieldSimulatorTest, TheProgramAsTextTakesThePanelsPlaceAndShowsTheRunningLine) {
    openOnScreen();
    layBlink();
    tapPlay();
    pass(0.5f);
    ASSERT_TRUE(simulator().isShown());

    harness.tap(world(panel()->textButton));
    pass(0.5f);
    EXPECT_TRUE(field->isProgramViewOpen());
    ASSERT_NE(field->programView, nullptr);
    EXPECT_FALSE(simulator().isShown());
    EXPECT_FALSE(panel()->isVisible()) << "out of the way";
    EXPECT_TRUE(simulator().board()->isRunning());
    const int waiting = field->runningRow;
    EXPECT_TRUE(waiting == 2 || waiting == 4) << waiting; // one of the two waits
    EXPECT_EQ(field->programView->getRunningRow(), waiting);
    pass(1.0f);
    EXPECT_EQ(field->programView->getRunningRow(), 6 - waiting) << "the board ran on";

    // Closing the text brings the panel back, the program still running.
    field->closeProgramView();
    pass(0.5f);
    EXPECT_TRUE(simulator().isShown());
    EXPECT_EQ(world(panel()), Vec2(1024 - BoardPanel::kWidth, 0));
    EXPECT_TRUE(simulator().board()->isRunning());

    // With the text open, Run shows the board again and the text makes way.
    field->openProgramView();
    pass(0.5f);
    ASSERT_FALSE(simulator().isShown());
    tapPlay();
    pass(0.5f);
    EXPECT_FALSE(field->isProgramViewOpen());
    EXPECT_TRUE(simulator().isShown());

    // Closing the panel: no row runs, in the text either.
    harness.tap(world(panel()->closeButton));
    EXPECT_EQ(field->runningRow, -1);
    EXPECT_EQ(field->programView->getRunningRow(), -1);
}

TEST_F(FieldSimulatorTest, EscapeClosesThePanelAndEndsTheProgram) {
    openOnScreen();
    layBlink();
    tapPlay();
    pass(0.5f);
    harness.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_EQ(simulator().board(), nullptr);
    EXPECT_EQ(panel(), nullptr);
}
