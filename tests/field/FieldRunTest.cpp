// Run and stop from the editor to a pseudo-terminal board (and to a loopback receiver for the
// Wi-Fi entry): what the board receives, the console, the overlays, cancelling, failures, and an
// editor that goes away while its transfer runs.
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "field/BoardFixture.h"
#include "support/PtyBoard.h"
#include "support/UdpReceiver.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace board_test;
using testing_support::PtyBoard;

namespace {

constexpr int kLed1 = 0;  // basic: "LED 1" / "led(1);"
constexpr int kWait1 = 2; // basic: "WAIT 60" / "sleep(1000*go);"
constexpr int kLoopStart = 4;
constexpr int kLoopEnd = 5;

const std::string kJamBreakAndStop = std::string("\x1b") + "\nOUT0\n";
const std::string kJamProgram = "\n\n\n\n\nNEW\r\n"
                                "10 LED 1\r\n"
                                "20 WAIT 60\r\n"
                                "SAVE 0\nRUN\r\n";

class FieldRunTest : public BoardFixture {
  protected:
    // An editor whose chosen board is the pseudo-terminal.
    void openWithBoard(PtyBoard& board) {
        ports->set({{board.slavePath(), kBoardName}});
        openAndSearch();
        ASSERT_NE(registry->getPortListing().chosenEntry(), nullptr);
    }

    void tapPlay() { harness.tap(world(field->run->playButton)); }
    void tapStop() { harness.tap(world(field->run->stopButton)); }
    // A tap whose action is looked at before the next frame runs what the worker posted.
    void pressAndRelease(Node* button) {
        harness.touchBegan(world(button));
        harness.step();
        harness.touchEnded(world(button));
    }

    std::string console() const {
        return field->run->consoleLabel ? field->run->consoleLabel->getString() : std::string();
    }

    bool transferEnded() const { return field->run->sendingOverlay && !field->run->sendingSpinner; }
};

} // namespace

TEST_F(FieldRunTest, PlayOrStopWithoutAChosenBoardOnlyRevealsTheSettingsBar) {
    PtyBoard board;
    struct Case {
        const char* name;
        std::vector<PortInfo> ports;
        bool fails;
        int index;
        bool apply;
    };
    const Case cases[] = {
        // A search always offers the board on screen; only a list never searched is empty.
        {"no board in the list", {}, false, -1, false},
        {"choice past the end", {{board.slavePath(), kBoardName}}, false, 5, false},
        {"entry not marked", {{board.slavePath(), kBoardName}}, false, 1, false},
    };
    for (const Case& c : cases) {
        for (const bool play : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (play ? ", play" : ", stop"));
            newRegistry();
            ports->set(c.ports, c.fails);
            openAndSearch();
            if (c.index < 0) {
                registry->init();
            } else {
                registry->setSelectedIndex(c.index);
            }
            if (c.apply) registry->applySelection({});
            ASSERT_FALSE(field->settings->settingsBarOpen);

            if (play) {
                tapPlay();
            } else {
                tapStop();
            }
            EXPECT_TRUE(field->settings->settingsBarOpen);
            EXPECT_EQ(field->run->sendingOverlay, nullptr);
            EXPECT_EQ(field->run->loadingOverlay, nullptr);
            EXPECT_EQ(WorkerLifeline::running(), 0);
            settle();
        }
    }
    EXPECT_EQ(board.count(), 0u);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(FieldRunTest, PlayTypesAJamProgramAndTheConsoleShowsTheEchoedText) {
    PtyBoard board;
    openWithBoard(board);
    putOnRow(kLed1, kBasic, 0);
    putOnRow(kWait1, kBasic, 1);

    tapPlay();
    ASSERT_NE(field->run->sendingOverlay, nullptr);
    ASSERT_NE(field->run->consoleLabel, nullptr);
    EXPECT_TRUE(field->run->consoleLabel->isTTF());
    EXPECT_EQ(field->run->consoleLabel->getPosition(), Vec2(50, 50));
    EXPECT_EQ(field->run->consoleLabel->getAnchorPoint(), Vec2(0, 0));
    ASSERT_NE(field->run->sendingSpinner, nullptr);
    EXPECT_EQ(field->run->sendingSpinner->getPosition(), Vec2(512, 384));
    ASSERT_NE(field->run->overlayStopButton, nullptr);
    EXPECT_EQ(world(field->run->overlayStopButton), world(field->run->stopButton));

    // Characters appear one by one while they are sent.
    ASSERT_TRUE(pumpUntil([&] { return console().find("NEW") != std::string::npos; }));
    EXPECT_FALSE(transferEnded());

    ASSERT_TRUE(pumpUntil([&] { return transferEnded(); }));
    EXPECT_EQ(field->run->overlayStopButton, nullptr);
    EXPECT_EQ(console(), kJamProgram);
    ASSERT_TRUE(board.waitForBytes(kJamBreakAndStop.size() + kJamProgram.size(), std::chrono::seconds(5)));
    EXPECT_EQ(board.text(), kJamBreakAndStop + kJamProgram);
    EXPECT_TRUE(messages.shown().empty());

    // The finished overlay closes on a tap anywhere.
    harness.tap(Vec2(600, 600));
    EXPECT_EQ(field->run->sendingOverlay, nullptr);
    EXPECT_EQ(field->run->consoleLabel, nullptr);
    settle();
}

TEST_F(FieldRunTest, PlayAfterChoosingLatteTypesIndentedJavaScript) {
    PtyBoard board;
    openWithBoard(board);
    putOnRow(kLoopStart, kBasic, 0);
    putOnRow(kLed1, kBasic, 1);
    putOnRow(kWait1, kBasic, 2);
    putOnRow(kLoopEnd, kBasic, 3);

    harness.tap(world(field->target->targetButton));
    ASSERT_NE(field->target->targetPopup, nullptr);
    harness.advance(0.1f);
    Node* latte = field->target->targetPopup->getChildByTag(1);
    ASSERT_NE(latte, nullptr);
    harness.tap(world(latte));
    harness.advance(0.2f);
    ASSERT_EQ(DeviceManager::getInstance()->target.load(), static_cast<int>(Target::latte));

    tapPlay();
    ASSERT_NE(field->run->consoleLabel, nullptr);
    EXPECT_FALSE(field->run->consoleLabel->isTTF());
    EXPECT_EQ(field->run->consoleLabel->getSystemFontName(), "HiraKakuProN-W6");
    ASSERT_TRUE(pumpUntil([&] { return transferEnded(); }));

    const std::string lines = "while(go){\n"
                              "  led(1);\n"
                              "  sleep(1000*go);\n"
                              "go=go&uart()<0;}\n";
    const std::string declarations = "var o=0;var go=1;var i,j,k,l,m,n,p,q,r,s,t,u,v,w,x,y,z,a,b,c;\n";
    const std::string sent = std::string(" ") + "ms\nout(0)\nexit()\n" + "cat uart > .\n" + declarations +
                             lines + "while(uart()!=-1);\n" + "\x04\n" + "ms .\n";
    ASSERT_TRUE(board.waitForBytes(sent.size(), std::chrono::seconds(5)));
    EXPECT_EQ(board.text(), sent);
    EXPECT_EQ(console(), declarations + lines);
    settle();
}

TEST_F(FieldRunTest, TheOverlayStopButtonCancelsAfterTheCharacterInFlight) {
    PtyBoard board;
    openWithBoard(board);
    putOnRow(kLed1, kBasic, 0);
    putOnRow(kWait1, kBasic, 1);

    tapPlay();
    ASSERT_TRUE(pumpUntil([&] { return board.text().find("10 L") != std::string::npos; }));
    const Vec2 stop = world(field->run->overlayStopButton);
    harness.touchBegan(stop);
    EXPECT_EQ(field->run->overlayStopButton->getOpacity(), 192);
    harness.touchEnded(stop);
    EXPECT_FALSE(field->run->cancelRequested);
    harness.step(); // the cancel takes effect on the next frame
    ASSERT_TRUE(field->run->cancelRequested);
    const size_t atCancel = board.count();
    EXPECT_TRUE(transferEnded());
    EXPECT_EQ(field->run->overlayStopButton, nullptr);

    settle();
    EXPECT_LE(board.count(), atCancel + 1);
    EXPECT_EQ(board.text().find("20 WAIT"), std::string::npos);
    EXPECT_TRUE(messages.shown().empty());
    // Still waiting for a tap, the console as far as it got.
    ASSERT_NE(field->run->sendingOverlay, nullptr);
    EXPECT_NE(console().find("10 L"), std::string::npos);
    // The worker's end may arrive while a tap is pressed; the tap still closes the overlay.
    harness.touchBegan(Vec2(600, 600));
    field->run->finishSendingOverlay();
    harness.touchEnded(Vec2(600, 600));
    EXPECT_EQ(field->run->sendingOverlay, nullptr);
}

// A Stop while the board had stopped reading waited for the write to give up and then said
// "Connection failed.": a deliberate Stop is no failure. The waiting write is woken, and the run
// ends without a message.
TEST_F(FieldRunTest, TheStopButtonEndsARunToAStalledBoardWithoutAMessage) {
    PtyBoard board;
    openWithBoard(board);
    putOnRow(kLed1, kBasic, 0);
    ASSERT_GT(board.stall(), 0u);
    const int searches = ports->listings();

    tapPlay();
    ASSERT_NE(field->run->overlayStopButton, nullptr);
    harness.tap(world(field->run->overlayStopButton));
    harness.step();
    ASSERT_TRUE(field->run->cancelRequested);
    settle();
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(ports->listings(), searches) << "no search after a deliberate stop";
    EXPECT_FALSE(field->settings->settingsBarOpen);
    ASSERT_NE(field->run->sendingOverlay, nullptr);
    harness.tap(Vec2(600, 600));
    EXPECT_EQ(field->run->sendingOverlay, nullptr);
}

TEST_F(FieldRunTest, ABoardThatGoesAwayReportsTheFailureSearchesAndRevealsTheBar) {
    struct Case {
        const char* locale;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"en_US", "Failed", "Connection failed."},
        {"ja_JP", "しっぱい", "せつぞくにしっぱいしました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        useLanguage(c.locale);
        newRegistry();
        PtyBoard board;
        openWithBoard(board);
        putOnRow(kLed1, kBasic, 0);
        const size_t before = messages.shown().size();
        const int listings = ports->listings();
        // The message comes first; the search and the bar wait until it is closed.
        bool laterStepsWaited = false;
        messages.whileShown = [&] {
            laterStepsWaited = !field->settings->settingsBarOpen && ports->listings() == listings &&
                               field->run->sendingSpinner;
        };

        tapPlay();
        ASSERT_TRUE(pumpUntil([&] { return board.count() >= 3; }));
        board.unplug();
        ASSERT_TRUE(pumpUntil([&] { return transferEnded(); }));

        const auto shown = messages.shown();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back(), std::make_pair(std::string(c.title), std::string(c.text)));
        EXPECT_TRUE(laterStepsWaited);
        EXPECT_TRUE(field->settings->settingsBarOpen);
        settle();
        messages.whileShown = nullptr;
        EXPECT_EQ(ports->listings(), listings + 1) << "a new search";
        EXPECT_NE(field->run->sendingOverlay, nullptr) << "waits for a tap";
        harness.tap(Vec2(600, 600));
        settle();
    }
}

TEST_F(FieldRunTest, APortHeldByAnotherProgramAsksToConnectAgainWithoutSearching) {
    PtyBoard board;
    openWithBoard(board);
    const int other = ::open(board.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    const int listings = ports->listings();

    for (const bool play : {true, false}) {
        SCOPED_TRACE(play ? "play" : "stop");
        field->settings->hideSettingsBar();
        if (play) {
            tapPlay();
            ASSERT_TRUE(pumpUntil([&] { return transferEnded(); }));
            harness.tap(Vec2(600, 600));
        } else {
            pressAndRelease(field->run->stopButton);
            ASSERT_NE(field->run->loadingOverlay, nullptr);
            ASSERT_TRUE(pumpUntil([&] { return field->run->loadingOverlay == nullptr; }));
        }
        ASSERT_FALSE(messages.shown().empty());
        EXPECT_EQ(messages.shown().back(),
                  std::make_pair(std::string("Failed"), std::string("Please connect again.")));
        EXPECT_TRUE(field->settings->settingsBarOpen);
        settle();
    }
    EXPECT_EQ(messages.shown().size(), 2u);
    EXPECT_EQ(ports->listings(), listings);
    EXPECT_EQ(board.count(), 0u);
    ::close(other);
}

TEST_F(FieldRunTest, StopSendsTheBreakAndStopCodesUnderTheGreyOverlay) {
    PtyBoard board;
    openWithBoard(board);

    pressAndRelease(field->run->stopButton);
    ASSERT_NE(field->run->loadingOverlay, nullptr);
    EXPECT_EQ(field->run->loadingOverlay->getColor(), Color3B(64, 64, 64));
    // Nothing below reacts meanwhile.
    tapPlay();
    EXPECT_EQ(field->run->sendingOverlay, nullptr);

    ASSERT_TRUE(pumpUntil([&] { return field->run->loadingOverlay == nullptr; }));
    ASSERT_TRUE(board.waitForBytes(kJamBreakAndStop.size(), std::chrono::seconds(5)));
    EXPECT_EQ(board.text(), kJamBreakAndStop);
    EXPECT_TRUE(messages.shown().empty());
    settle();
}

TEST_F(FieldRunTest, StopThroughTheWiFiEntryGoesToTheRedirectedDestinationOnly) {
    testing_support::UdpReceiver receiver;
    newRegistry(receiver.port());
    ports->set({});
    openAndSearch();
    chooseWifi();

    tapStop();
    ASSERT_TRUE(pumpUntil([&] { return field->run->loadingOverlay == nullptr; }));
    const std::vector<std::string> datagrams =
        receiver.receive(kJamBreakAndStop.size(), std::chrono::seconds(5));
    std::string joined;
    for (const std::string& d : datagrams) {
        EXPECT_EQ(d.size(), 1u);
        joined += d;
    }
    EXPECT_EQ(joined, kJamBreakAndStop);
    EXPECT_TRUE(messages.shown().empty());
    settle();
}

// The Wi-Fi entry while another program holds the local port: the transfer's worker asks for the
// conflict box, the window's thread shows it, and the failure report follows once it is closed.
TEST_F(FieldRunTest, APortConflictIsShownOnTheMainThreadBeforeTheFailure) {
    const testing_support::UdpReceiver holder; // its port serves as a local port in use
    newRegistry(9, holder.port());
    ports->set({});
    openAndSearch();
    chooseWifi();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> shownOn;
    messages.whileShown = [&] { shownOn.push_back(std::this_thread::get_id()); };

    for (const bool play : {true, false}) {
        SCOPED_TRACE(play ? "play" : "stop");
        const size_t before = messages.shown().size();
        if (play) {
            tapPlay();
            ASSERT_TRUE(pumpUntil([&] { return transferEnded(); }));
            harness.tap(Vec2(600, 600));
        } else {
            tapStop();
            ASSERT_TRUE(pumpUntil([&] { return field->run->loadingOverlay == nullptr; }));
        }
        settle();
        const auto shown = messages.shown();
        ASSERT_EQ(shown.size(), before + 2);
        EXPECT_EQ(shown[before].first, "ポート番号の競合");
        EXPECT_NE(shown[before].second.find(std::to_string(holder.port()) + "番のポート"), std::string::npos);
        EXPECT_EQ(shown[before + 1],
                  std::make_pair(std::string("Failed"), std::string("Please connect again.")));
    }
    messages.whileShown = nullptr;
    EXPECT_EQ(shownOn, std::vector<std::thread::id>(4, mainThread));
}

// Closing the editor (or the window) mid-transfer: the worker stops after the character in flight
// and what it posts afterwards never runs.
TEST_F(FieldRunTest, AnEditorClosedMidTransferStopsItsWorkerAndIsLeftAlone) {
    PtyBoard board;
    openWithBoard(board);
    putOnRow(kLed1, kBasic, 0);
    putOnRow(kWait1, kBasic, 1);

    tapPlay();
    ASSERT_TRUE(pumpUntil([&] { return console().find("NEW") != std::string::npos; }));
    RefPtr<Label> label(field->run->consoleLabel);
    RefPtr<Node> editor(field->getParent());
    harness.runScene(Scene::create());
    harness.step(2);
    ASSERT_EQ(editor->getReferenceCount(), 1u);
    const std::string shown = label->getString();
    const size_t atClose = board.count();
    editor = nullptr; // the editor is destroyed here
    field = nullptr;

    settle();
    EXPECT_EQ(label->getString(), shown);
    EXPECT_LE(board.count(), atClose + 2);
    EXPECT_EQ(board.text().find("SAVE"), std::string::npos);
}

// A run started right after a cancelled one: the old worker's last characters and its end do not
// reach the new overlay, and the two programs do not interleave on the board.
TEST_F(FieldRunTest, ARunRightAfterACancelledOneGetsTheBoardToItself) {
    PtyBoard board;
    openWithBoard(board);
    putOnRow(kLed1, kBasic, 0);

    tapPlay();
    ASSERT_TRUE(pumpUntil([&] { return board.text().find("NE") != std::string::npos; }));
    harness.tap(world(field->run->overlayStopButton));
    harness.step();
    harness.tap(Vec2(600, 600));
    ASSERT_EQ(field->run->sendingOverlay, nullptr);
    const size_t cancelledAt = board.count();

    const std::string program = "\n\n\n\n\nNEW\r\n10 LED 1\r\nSAVE 0\nRUN\r\n";
    tapPlay();
    ASSERT_TRUE(pumpUntil([&] { return transferEnded(); }));
    EXPECT_EQ(console(), program);
    settle();
    const std::string text = board.text();
    ASSERT_LE(cancelledAt, text.size());
    EXPECT_LE(text.size() - cancelledAt, kJamBreakAndStop.size() + program.size() + 2);
    EXPECT_TRUE(text.ends_with(kJamBreakAndStop + program)) << text;
}

// The window closed while a program is being typed: the director's reset takes the editor, and
// the process ends at once, its worker neither holding it up nor touching what exit tears down.
TEST_F(FieldRunTest, ClosingTheWindowMidTransferEndsTheProcessCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PtyBoard board;
            openWithBoard(board);
            putOnRow(kLed1, kBasic, 0);
            tapPlay();
            pumpUntil([&] { return console().find("NEW") != std::string::npos; });
            const bool sending = WorkerLifeline::running() == 1;
            Director::getInstance()->reset();
            std::exit(sending ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}
