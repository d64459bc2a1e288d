// The pass of each counted loop that is open, read while the program runs or is held: jam's FOR
// loops as the board keeps them, latte's loop variables by name.
#include "BoardDriver.h"

#include <gtest/gtest.h>

using namespace sim_test;

namespace {

const std::string kJamNested = "10 FOR I = 1 TO 3\r\n20 FOR J = 1 TO 2\r\n30 BEEP\r\n40 NEXT\r\n50 NEXT\r\n";
// As the generator writes counted loops: one variable per depth, from 0 below the count.
const std::string kLatteNested =
    "i=0;\nwhile(i<3){\n  j=0;\n  while(j<2){\n    beep();\n    j=j+1;\n  }\n  i=i+1;\n}\n";

} // namespace

TEST(LoopPass, JamListsItsOpenForLoopsWithPassCountAndRow) {
    BoardDriver jam(Target::jam);
    jam.board->hold(jam.now);
    const std::size_t at = jam.board->receivedCount();
    jam.type(kJamNested + "RUN\r\n");
    EXPECT_TRUE(jam.board->openForLoops().empty()) << "before the first FOR";

    const std::pair<int, int> passes[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}};
    for (const auto& [outer, inner] : passes) {
        SCOPED_TRACE(std::to_string(outer) + "," + std::to_string(inner));
        ASSERT_EQ(jam.board->step().kind, sim::HeldStep::Kind::effect);
        const std::vector<sim::ForLoop> loops = jam.board->openForLoops();
        ASSERT_EQ(loops.size(), 2u);
        EXPECT_EQ(loops[0], (sim::ForLoop{'I', 1, outer, 3, 1, at}));
        EXPECT_EQ(loops[0].pass(), outer);
        EXPECT_EQ(loops[0].passes(), 3);
        EXPECT_EQ(loops[1].variable, 'J');
        EXPECT_EQ(loops[1].pass(), inner);
        EXPECT_EQ(loops[1].passes(), 2);
        EXPECT_EQ(loops[1].inputOffset, at + kJamNested.find("20 FOR"));
        EXPECT_EQ(jam.board->variable("j"), inner);
    }
    EXPECT_EQ(jam.board->step().kind, sim::HeldStep::Kind::stopped);
    EXPECT_TRUE(jam.board->openForLoops().empty());
    EXPECT_EQ(jam.board->variable("I"), 4) << "one past its limit, as BASIC leaves it";
    EXPECT_EQ(jam.board->variable("IJ"), std::nullopt);
    EXPECT_EQ(jam.board->variable("1"), std::nullopt);

    // By the clock, in a wait of the second pass; a loop counting down by a step; a typed loop.
    BoardDriver clock(Target::jam);
    clock.type("10 FOR K = 10 TO 1 STEP -3\r\n20 WAIT 60\r\n30 NEXT\r\nRUN\r\n");
    clock.pass(1500ms);
    std::vector<sim::ForLoop> loops = clock.board->openForLoops();
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].value, 7);
    EXPECT_EQ(loops[0].pass(), 2);
    EXPECT_EQ(loops[0].passes(), 4);
    clock.type("\x1b");
    clock.type("FOR A = 1 TO 5:WAIT 60:NEXT\r\n");
    loops = clock.board->openForLoops();
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].inputOffset, std::nullopt) << "typed";
    EXPECT_EQ(loops[0].passes(), 5);
}

// The edges of a count: a loop that runs once although its limit is below its start, one that
// never ends.
TEST(LoopPass, APassCountHasNoSurprisesAtItsEdges) {
    struct Case {
        sim::ForLoop loop;
        int pass;
        int passes;
    };
    const Case cases[] = {
        {{'I', 1, 1, 0, 1, {}}, 1, 1},
        {{'I', 5, 5, 1, 0, {}}, 1, 1},
        {{'I', 1, 1, 5, 0, {}}, 1, 0},
        {{'I', -32767, 32767, 32767, 2, {}}, 32768, 32768},
        {{'I', 32767, -32767, -32767, -1, {}}, 65535, 65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.loop.pass(), c.pass);
        EXPECT_EQ(c.loop.passes(), c.passes);
    }
}

TEST(LoopPass, LatteLoopVariablesAreReadByName) {
    BoardDriver latte(Target::latte);
    latte.board->hold(latte.now);
    latte.type("cat uart > .\n" + kLatteNested + "\x04\nms .\n");
    EXPECT_EQ(latte.board->variable("i"), std::nullopt) << "not given a value yet";
    const std::pair<int, int> passes[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}};
    for (const auto& [outer, inner] : passes) {
        ASSERT_EQ(latte.board->step().kind, sim::HeldStep::Kind::effect);
        EXPECT_EQ(latte.board->variable("i"), outer - 1);
        EXPECT_EQ(latte.board->variable("j"), inner - 1);
    }
    EXPECT_EQ(latte.board->variable("k"), std::nullopt);
    EXPECT_TRUE(latte.board->openForLoops().empty());

    // By the clock, while it waits.
    BoardDriver clock(Target::latte);
    clock.type("cat uart > .\nn=0;\nwhile(n<4){\n  sleep(1000);\n  n=n+1;\n}\n\x04\nms .\n");
    clock.pass(2500ms);
    EXPECT_EQ(clock.board->variable("n"), 2);
}
