// Direct commands on a real board's link: a pseudo-terminal stands for the board. What arrives is
// exactly the text made for it, and that text, typed into a board on screen, does what the held
// program did.
#include "BoardDriver.h"
#include "GeneratedProgram.h"
#include "link/SerialLink.h"
#include "link/Transfer.h"
#include "sim/DirectCommand.h"
#include "support/PtyBoard.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace sim_test;
using sim::DirectCommand;

namespace {

// The serial link as the transfer sees it.
class SerialBoard : public BoardLink {
  public:
    explicit SerialBoard(std::string path) : path_(std::move(path)) {}
    bool openLink() override { return link_.isOpen() || link_.open(path_); }
    bool writeByte(unsigned char byte) override { return link_.writeByte(byte); }

  private:
    std::string path_;
    SerialLink link_{std::chrono::milliseconds(1000)};
};

int pauseOf(Target target) {
    DeviceManager::getInstance()->target = static_cast<int>(target);
    const int pause = DeviceManager::getInstance()->getDefaultDelay();
    DeviceManager::getInstance()->init();
    return pause / 10; // the target's pause, ten times shorter
}

} // namespace

TEST(DirectCommandBoard, StepsEffectsAndATryArriveAtTheBoardExactly) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        testing_support::PtyBoard board;
        SerialBoard link(board.slavePath());
        const std::atomic<bool> never{false};
        Transfer transfer(link, never, {});
        KestrelAppsError error;
        ASSERT_TRUE(link.openLink());

        // Step through a program held on screen, typing each effect as it comes.
        BoardDriver held(target);
        held.board->hold(held.now);
        GeneratedProgram program(target, {kLedOn, kWait1, kForward, kServo3Left, kBeep, kLedOff});
        program.typeInto(*held.board);
        held.board->advance(held.now);
        std::string expected = DirectCommand::enter(target);
        ASSERT_TRUE(transfer.sendText(pauseOf(target), false, error, expected));
        for (int steps = 0; steps < 20; ++steps) {
            const sim::HeldStep step = held.board->step();
            for (const sim::Effect& effect : step.effects) {
                if (const auto line = DirectCommand::forEffect(target, effect)) {
                    ASSERT_TRUE(transfer.sendText(pauseOf(target), false, error, *line));
                    expected += *line;
                }
            }
            if (step.kind == sim::HeldStep::Kind::stopped) break;
        }
        // Then try one card.
        const std::string tried =
            *DirectCommand::tryCode(target, target == Target::jam ? "OUT 2, 1" : "out(o=o|2);", 33);
        const std::string sent = expected + DirectCommand::leave(target) + tried;
        ASSERT_TRUE(transfer.sendText(pauseOf(target), false, error, DirectCommand::leave(target) + tried));

        ASSERT_TRUE(board.waitForBytes(sent.size(), std::chrono::seconds(10)));
        EXPECT_EQ(board.text(), sent);

        // What arrived, typed into a board on screen, leaves it as the held one, with pin 2 tried.
        BoardDriver mirror(target);
        mirror.type(board.text());
        mirror.pass(100ms);
        sim::BoardState expectedState = held.state();
        expectedState.outputs |= 2;
        EXPECT_EQ(mirror.state(), expectedState);
        EXPECT_EQ(mirror.console(), "");
        EXPECT_FALSE(mirror.board->isRunning());
    }
}
