#include "cards/CardCatalogue.h"

#include <array>
#include <span>
#include <string_view>

namespace {

// One card's code for one target: plain text, a loop card, or a number card whose typed number
// replaces the placeholder.
struct CodeEntry {
    std::string_view text;
    std::string_view placeholder = {};
    float scale = 1.0f;
    int kind = 0;
    LoopMark loop = {};
    NumberRange range = {};
};

// A number card: its number is kept in steps of 10^-decimals within [minimum, maximum] (in steps)
// and the board is told steps x unitsPerStep. The scale (unitsPerStep x 10^decimals) gives the
// card's back label the board's number.
constexpr CodeEntry number(std::string_view text, NumberRange range, LoopMark loop = {}) {
    float scale = static_cast<float>(range.unitsPerStep);
    for (int i = 0; i < range.decimals; ++i)
        scale *= 10.0f;
    return CodeEntry{text, "@", scale, 1, loop, range};
}

constexpr CodeEntry loopCard(std::string_view text, LoopEdge edge, LoopKind kind) {
    return CodeEntry{text, {}, 1.0f, 0, {edge, kind}};
}

// ---- number ranges --------------------------------------------------------------------------------
//
// jam numbers are 16-bit integers (-32768 to 32767). WAIT counts sixtieths of a second, so a wait
// is 0 to 546 s in tenths (6 sixtieths each; 546 s is WAIT 32760). FOR steps its counter once past
// the limit, so a count is 1 to 32766 and the counter never leaves 16 bits.
// latte: sleep() takes milliseconds; a wait is 0 to 600 s to the millisecond, a count 1 to 999999
// (the card's labels show six digits).
// A count below 1 is no count: BASIC would run the loop once and the while loop not at all.

constexpr NumberRange kJamWait{0, 5460, 1, 6, NumberUnit::seconds};
constexpr NumberRange kJamCount{1, 32766, 0, 1, NumberUnit::times};
constexpr NumberRange kLatteWait{0, 600000, 3, 1, NumberUnit::seconds};
constexpr NumberRange kLatteCount{1, 999999, 0, 1, NumberUnit::times};

// ---- loops ----------------------------------------------------------------------------------------
//
// "$" in a loop card's text (kLoopName) stands for the loop's own name, which the generator gives
// by nesting (LoopNesting pairs each end with its start):
// - a counted loop counts with the counter of its depth among counted loops, forever loops not
//   counted: I for the outermost, then J, K, L, M, N, P, Q, R, S, T, U, V, W, X, Y, Z, A, B, C
//   (i, j, ... on latte): 20 counters for the 20 levels 40 rows can hold. O is left out: it reads
//   as a zero, and latte keeps its outputs in o. Loops one after another share their depth's counter.
// - jam: a forever loop has a label of its own, since GOTO goes to the first line with the label:
//   @LOOP for the first forever loop of the program, then @LOOPB, @LOOPC, ... in the order the loops
//   start.
// - latte: every loop also reads the stop key at the end of each pass, and go (1 at the start)
//   keeps it: once one loop has seen the key, go is 0, that loop and every loop around it end at
//   their next test, and every wait behind it is a wait of 0. (A key that comes during a wait ends
//   the wait itself, on the board.) The prologue declares o (outputs), go and the 20 counters.

constexpr LoopKind kForever = LoopKind::forever;
constexpr LoopEdge kOpens = LoopEdge::opens;
constexpr LoopEdge kCloses = LoopEdge::closes;

struct CardRow {
    std::string_view pictureStem;
    std::string_view codeStem;
    CodeEntry jam;
    CodeEntry latte;
};

struct CardSetInfo {
    std::string_view directory;
    std::string_view tabOn;
    std::string_view tabOff;
    std::span<const CardRow> cards;
};

// ---- basic --------------------------------------------------------------------------------

constexpr std::array<CardRow, 6> kBasic = {{
    {"led1", "led1", {"LED 1"}, {"led(1);"}},
    {"led0", "led0", {"LED 0"}, {"led(0);"}},
    {"wait1", "wait1", {"WAIT 60"}, {"sleep(1000*go);"}},
    {"wait3", "wait3", {"WAIT 180"}, {"sleep(3000*go);"}},
    {"loop_inf_start", "loop_inf_start", loopCard("$", kOpens, kForever),
     loopCard("while(go){", kOpens, kForever)},
    {"loop_inf_end", "loop_inf_end", loopCard("GOTO $", kCloses, kForever),
     loopCard("go=go&uart()<0;}", kCloses, kForever)},
}};

// ---- paprika: nine outputs, then six PWM settings (latte takes the PWM value times ten) ------

constexpr std::array<CardRow, 15> kPaprika = {{
    {"pap_forward", "out33", {"OUT 33"}, {"out(33);"}},
    {"pap_stop", "out0", {"OUT 0"}, {"out(0);"}},
    {"pap_back", "out18", {"OUT 18"}, {"out(18);"}},
    {"pap_left1-1", "out34", {"OUT 34"}, {"out(34);"}},
    {"pap_left1-2", "out32", {"OUT 32"}, {"out(32);"}},
    {"pap_left1-3", "out16", {"OUT 16"}, {"out(16);"}},
    {"pap_right1-1", "out17", {"OUT 17"}, {"out(17);"}},
    {"pap_right1-2", "out1", {"OUT 1"}, {"out(1);"}},
    {"pap_right1-3", "out2", {"OUT 2"}, {"out(2);"}},
    {"pap_left2-1", "pwm3_60", {"PWM 3, 60"}, {"pwm(3, 600);"}},
    {"pap_left2-2", "pwm3_145", {"PWM 3, 145"}, {"pwm(3, 1450);"}},
    {"pap_left2-3", "pwm3_230", {"PWM 3, 230"}, {"pwm(3, 2300);"}},
    {"pap_right2-1", "pwm4_230", {"PWM 4, 230"}, {"pwm(4, 2300);"}},
    {"pap_right2-2", "pwm4_145", {"PWM 4, 145"}, {"pwm(4, 1450);"}},
    {"pap_right2-3", "pwm4_60", {"PWM 4, 60"}, {"pwm(4, 600);"}},
}};

// ---- full -----------------------------------------------------------------------------------

constexpr std::array<CardRow, 22> kFull = {{
    {"wait5", "wait5", {"WAIT 300"}, {"sleep(5000*go);"}},
    {"wait10", "wait10", {"WAIT 600"}, {"sleep(10000*go);"}},
    {"wait_any", "waita", number("WAIT @", kJamWait), number("sleep(@*go);", kLatteWait)},
    {"beep", "beep", {"BEEP"}, {"beep();"}},
    {"loop_3_start", "loop_3_start", loopCard("FOR $ = 1 TO 3", kOpens, LoopKind::three),
     loopCard("$=0;\nwhile($<3&go){", kOpens, LoopKind::three)},
    {"loop_3_end", "loop_3_end", loopCard("NEXT", kCloses, LoopKind::three),
     loopCard("$=$+1;\ngo=go&uart()<0;}", kCloses, LoopKind::three)},
    {"loop_5_start", "loop_5_start", loopCard("FOR $ = 1 TO 5", kOpens, LoopKind::five),
     loopCard("$=0;\nwhile($<5&go){", kOpens, LoopKind::five)},
    {"loop_5_end", "loop_5_end", loopCard("NEXT", kCloses, LoopKind::five),
     loopCard("$=$+1;\ngo=go&uart()<0;}", kCloses, LoopKind::five)},
    {"loop_any_start", "loop_any_start", number("FOR $ = 1 TO @", kJamCount, {kOpens, LoopKind::typed}),
     number("$=0;\nwhile($<@&go){", kLatteCount, {kOpens, LoopKind::typed})},
    {"loop_any_end", "loop_any_end", loopCard("NEXT", kCloses, LoopKind::typed),
     loopCard("$=$+1;\ngo=go&uart()<0;}", kCloses, LoopKind::typed)},
    {"out1_on", "out1_on", {"OUT 1, 1"}, {"out(o=o|1);"}},
    {"out1_off", "out1_off", {"OUT 1, 0"}, {"out(o=o&~1);"}},
    {"out2_on", "out2_on", {"OUT 2, 1"}, {"out(o=o|2);"}},
    {"out2_off", "out2_off", {"OUT 2, 0"}, {"out(o=o&~2);"}},
    {"out3_on", "out3_on", {"OUT 3, 1"}, {"out(o=o|4);"}},
    {"out3_off", "out3_off", {"OUT 3, 0"}, {"out(o=o&~4);"}},
    {"out4_on", "out4_on", {"OUT 4, 1"}, {"out(o=o|8);"}},
    {"out4_off", "out4_off", {"OUT 4, 0"}, {"out(o=o&~8);"}},
    {"out5_on", "out5_on", {"OUT 5, 1"}, {"out(o=o|16);"}},
    {"out5_off", "out5_off", {"OUT 5, 0"}, {"out(o=o&~16);"}},
    {"out6_on", "out6_on", {"OUT 6, 1"}, {"out(o=o|32);"}},
    {"out6_off", "out6_off", {"OUT 6, 0"}, {"out(o=o&~32);"}},
}};

// ---- card sets, in CardSet order ------------------------------------------------------------

constexpr std::array<CardSetInfo, kCardSetCount> kCardSets = {{
    {"basic", "res/cards/r_basic_on.png", "res/cards/r_basic_off.png", kBasic},
    {"pap", "res/cards/r_paprika_on.png", "res/cards/r_paprika_off.png", kPaprika},
    {"full", "res/cards/r_full_on.png", "res/cards/r_full_off.png", kFull},
}};

// ---- label boxes of the number cards (x, y, width, height) ----------------------------------

struct InputRectRow {
    CardSet set;
    int index;
    std::array<InputRect, 3> jam;
    std::array<InputRect, 3> latte;
};

constexpr std::array<InputRectRow, 2> kInputRects = {{
    {CardSet::full,
     2,
     {{{0, -13, 50, 30}, {-30, -47, 40, 13}, {-47, 0, 60, 20}}},
     {{{0, -13, 50, 30}, {-30, -47, 40, 13}, {-31, 0, 55, 20}}}},
    {CardSet::full,
     8,
     {{{0, 3, 50, 30}, {-76, -47, 25, 13}, {-77, 0, 20, 20}}},
     {{{0, 3, 50, 30}, {-76, -47, 25, 13}, {-37, -9, 15, 20}}}},
}};

// ---- targets, in Target order ---------------------------------------------------------------

constexpr std::array<std::string_view, kTargetCount> kTargetDirectory = {"jam", "latte"};

CardCode code(std::string text, int delayMs = -1, bool appendNewline = true, bool echo = true) {
    CardCode c;
    c.text = std::move(text);
    c.delayMs = delayMs;
    c.appendNewline = appendNewline;
    c.echo = echo;
    return c;
}

// The counters by depth, upper or lower case (see "loops" above).
constexpr std::string_view kCounterLetters = "IJKLMNPQRSTUVWXYZABC";

std::vector<std::string> loopVariables(char a) {
    std::vector<std::string> names;
    for (const char letter : kCounterLetters)
        names.emplace_back(1, static_cast<char>(letter - 'A' + a));
    return names;
}

// Every name the cards use, declared before the first row: o, go and the counters.
std::string latteDeclarations() {
    std::string text = "var o=0;var go=1;var ";
    for (const std::string& name : loopVariables('a'))
        text += name + ",";
    text.back() = ';';
    return text;
}

TargetProfile jamProfile() {
    TargetProfile p;
    p.prologue = {code("\n\n\n\n\nNEW")};
    p.epilogue = {code("SAVE 0", 60, false), code("\n", 1000, false), code("RUN")};
    p.breakCode = code("\x1b", 500);
    p.stopCode = code("\nOUT0\n");
    p.defaultDelayMs = 50;
    p.separator = ":";
    p.newline = "\r\n";
    p.lineNumbers = true;
    p.loopVariables = loopVariables('A');
    p.foreverLabel = "@LOOP";
    p.numberAtlas = "res/r_input_num_jam_l.png";
    p.targetButtonImageOn = "res/r_to_jam_on.png";
    p.targetButtonImage = "res/r_to_jam.png";
    return p;
}

TargetProfile latteProfile() {
    TargetProfile p;
    p.prologue = {code("cat uart > .", 5, true, false), code(latteDeclarations())};
    p.epilogue = {code("while(uart()!=-1);\n", 5, false, false), code("\x04", 2000, true, false),
                  code("ms .", 5, true, false)};
    p.breakCode = code(" ", 20);
    p.stopCode = code("ms\nout(0)\nexit()\n");
    p.defaultDelayMs = 5;
    p.separator = "";
    p.newline = "\n";
    p.lineNumbers = false;
    p.loopVariables = loopVariables('a');
    p.numberAtlas = "res/r_input_num_latte_l.png";
    p.targetButtonImageOn = "res/r_to_latte_on.png";
    p.targetButtonImage = "res/r_to_latte.png";
    return p;
}

CardCode toCardCode(const CodeEntry& e) {
    CardCode c;
    c.kind = e.kind;
    c.text = e.text;
    c.placeholder = e.placeholder;
    c.scale = e.scale;
    c.loop = e.loop;
    c.range = e.range;
    return c;
}

std::string concat(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (const auto part : parts)
        s += part;
    return s;
}

} // namespace

const CardCatalogue& CardCatalogue::get() {
    static const CardCatalogue catalogue;
    return catalogue;
}

CardCatalogue::CardCatalogue() {
    profiles = {jamProfile(), latteProfile()};

    for (const CardSetInfo& set : kCardSets) {
        tabImages.emplace_back(set.tabOn, set.tabOff);

        auto& setPictures = pictures.emplace_back();
        for (const CardRow& card : set.cards)
            setPictures.push_back(concat({"res/cards/", set.directory, "/r_", card.pictureStem, ".png"}));

        auto& setCodePictures = codePictures.emplace_back(kTargetCount);
        auto& setCodes = codes.emplace_back(kTargetCount);
        auto& setRects = inputRects.emplace_back(kTargetCount);
        for (int target = 0; target < kTargetCount; ++target) {
            const std::string_view t = kTargetDirectory[target];
            for (const CardRow& card : set.cards) {
                setCodePictures[target].push_back(
                    concat({"res/cards/", set.directory, "/", t, "/r_", card.codeStem, "_", t, ".png"}));
                setCodes[target].push_back(toCardCode(target == 0 ? card.jam : card.latte));
                setRects[target].emplace_back();
            }
        }
    }

    for (const InputRectRow& row : kInputRects) {
        const int set = static_cast<int>(row.set);
        inputRects[set][static_cast<int>(Target::jam)][row.index].assign(row.jam.begin(), row.jam.end());
        inputRects[set][static_cast<int>(Target::latte)][row.index].assign(row.latte.begin(),
                                                                           row.latte.end());
    }
}
