// What both boards on screen share: the buffer that receives their input.
#include "BoardDriver.h"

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
