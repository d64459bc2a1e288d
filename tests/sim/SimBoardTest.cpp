// What both boards on screen share: the buffer that receives their input, the counters that grow
// while they run, and the bounds of what they keep.
#include "BoardDriver.h"
#include "sim/LatteBoard.h"

#include <cstdint>
#include <gtest/gtest.h>

using namespace sim_test;

// A board keeps kReceiveBufferSize characters unread, as a board's receive buffer does; what
// arrives beyond is dropped, and still counts for where later characters arrived.
TEST(SimBoard, WhatArrivesBeyondTheReceiveBufferIsDropped) {
    BoardDriver jam(Target::jam);
    jam.type("10 WAIT 60\r\nRUN\r\n");
    ASSERT_TRUE(jam.board->isRunning());
    // What follows RUN's \r waits, as the rest will, while the program runs.
    const std::size_t room = sim::SimBoard::kReceiveBufferSize - jam.board->queuedCount();
    std::string full;
    for (std::size_t i = 0; i < room / 6; ++i)
        full += "BEEP\r\n";
    full += std::string(room - full.size(), '\n');
    jam.type(full);
    EXPECT_EQ(jam.board->queuedCount(), sim::SimBoard::kReceiveBufferSize);
    EXPECT_EQ(jam.board->droppedCount(), 0u);
    jam.type("OUT 5\r\n");
    EXPECT_EQ(jam.board->queuedCount(), sim::SimBoard::kReceiveBufferSize);
    EXPECT_EQ(jam.board->droppedCount(), 7u);
    EXPECT_EQ(jam.board->receivedCount(), 17 + room + 7);

    // The program ends; the monitor reads what was kept.
    jam.pass(1100ms);
    EXPECT_EQ(jam.state().beeps, static_cast<int>(room / 6));
    EXPECT_EQ(jam.state().outputs, 0);
    EXPECT_EQ(jam.board->queuedCount(), 0u);

    const std::size_t at = jam.board->receivedCount();
    jam.type("10 WAIT 60\r\nRUN\r\n");
    EXPECT_EQ(jam.board->runningInputOffset(), at);
}

// What a running program passes over waits for the monitor or shell, in order, and each character
// keeps where it arrived, round the break or key the program took out of the stream.
TEST(SimBoard, WhatARunningProgramPassesOverKeepsWhereItArrived) {
    BoardDriver jam(Target::jam);
    jam.type("10 @A\r\n20 GOTO @A\r\nRUN\r\n");
    ASSERT_TRUE(jam.board->isRunning());
    const std::string before = "10 LED 1\r\n";
    const std::string after = "20 WAIT 60\r\n30 LED 0\r\nRUN\r\n";
    const std::size_t at = jam.board->receivedCount();
    jam.type(before + "\x1b" + after);
    ASSERT_TRUE(jam.board->isRunning());
    EXPECT_TRUE(jam.state().led);
    EXPECT_EQ(jam.board->runningInputOffset(), at + before.size() + 1);

    BoardDriver latte(Target::latte);
    latte.type("cat uart > .\nwhile(uart()==-1){\n  sleep(10);\n}\n\x04\nms .\n");
    ASSERT_TRUE(latte.board->isRunning());
    // The first character is the program's key; what arrives with it is for the shell.
    const std::string stored = "cat uart > .\nled(1);\n";
    const std::size_t from = latte.board->receivedCount();
    latte.type("k" + stored + "sleep(1000);\n\x04\nms .\n");
    ASSERT_TRUE(latte.board->isRunning());
    EXPECT_TRUE(latte.state().led);
    EXPECT_EQ(latte.board->runningInputOffset(), from + 1 + stored.size());
}

// The counters that grow for as long as a board runs (characters received, and with them where
// each arrived; beeps; console changes), started near the end of 32 bits and near their own ends:
// they count on past the first, hold at the second (the console's, compared only for a change,
// goes round), and never overflow.
TEST(SimBoard, CountersStartedNearTheirEndsNeitherOverflowNorMislead) {
    struct Case {
        const char* name;
        std::size_t received;
        std::int64_t beeps;
        std::uint64_t revision;
    };
    const Case cases[] = {
        {"32 bits", 0xFFFFFFFFu - 20, 0x7FFFFFFF - 20, 0xFFFFFFFFu - 1},
        {"64 bits", SIZE_MAX - 60, INT64_MAX - 20, UINT64_MAX - 1},
    };
    for (const Target target : {Target::jam, Target::latte}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(target == Target::jam ? "jam " : "latte ") + c.name);
            BoardDriver board(target);
            board.board->startCountersForTest(c.received, c.beeps, c.revision);
            const std::string program = target == Target::jam
                                            ? "10 @A\r\n20 BEEP\r\n30 GOTO @A\r\nRUN\r\n"
                                            : "cat uart > .\nwhile(uart()==-1){\n  beep();\n}\n\x04\nms .\n";
            board.type(program);
            EXPECT_EQ(board.board->receivedCount(), c.received + program.size());
            const auto offset = board.board->runningInputOffset();
            ASSERT_TRUE(offset.has_value());
            EXPECT_GE(*offset, c.received);
            EXPECT_LT(*offset, c.received + program.size());
            board.pass(100ms);
            EXPECT_GE(board.state().beeps, c.beeps > INT64_MAX - 1000 ? INT64_MAX : c.beeps + 1000);

            // Past the end of the character count: held there, every character still received.
            const std::uint64_t revision = board.board->consoleRevision();
            board.type((target == Target::jam ? "\x1b" : " ") + std::string(100, '\n') + "ls\n");
            EXPECT_GE(board.board->receivedCount(), c.received + program.size());
            EXPECT_NE(board.board->consoleRevision(), revision) << "the console changed";
            EXPECT_FALSE(board.board->isRunning());
        }
    }
}

// What the boards keep of what they are typed is bounded as a board's memory is: a line holds
// kLineLength characters and the rest of it is dropped; a latte file holds kFileSize characters
// and the board kFiles files.
TEST(SimBoard, ALineOrAFileLongerThanTheBoardKeepsIsCut) {
    const auto typeInChunks = [](BoardDriver& board, const std::string& text) {
        for (std::size_t at = 0; at < text.size(); at += 4096)
            board.type(text.substr(at, 4096));
    };
    BoardDriver jam(Target::jam);
    typeInChunks(jam, "LED 1" + std::string(sim::SimBoard::kLineLength, ' ') + "2\r\n");
    EXPECT_EQ(jam.console(), "") << "the 2 was cut off";
    EXPECT_TRUE(jam.state().led);

    BoardDriver latte(Target::latte);
    std::string file;
    while (file.size() < sim::LatteBoard::kFileSize + 8192)
        file += "beep();\n";
    typeInChunks(latte, "cat uart > .\n" + file + "\x04\nms .\n");
    latte.pass(1s);
    EXPECT_FALSE(latte.board->isRunning());
    EXPECT_EQ(latte.state().beeps, static_cast<std::int64_t>(sim::LatteBoard::kFileSize / 8));

    for (std::size_t i = 1; i <= sim::LatteBoard::kFiles; ++i)
        latte.type("cat uart > f" + std::to_string(i) + "\nled(1);\n\x04\n");
    EXPECT_EQ(latte.console(), "cat: f" + std::to_string(sim::LatteBoard::kFiles) + ": no space left\n");
    latte.type("ms f1\n");
    EXPECT_TRUE(latte.state().led);
}
