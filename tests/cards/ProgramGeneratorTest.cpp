/*
 * Checks the chunk stream a ProgramGenerator makes from a card field, for each target the fixture
 * selects with useTarget. The stream is the break code, the stop code and the prologue entries,
 * then one chunk per row that yields text, then the epilogue entries, each with its pause and echo
 * flag. The helpers drain any ChunkSource and cut off the framing, so row cases compare only row
 * lines. listProgram gives the same lines without line ends for the naming cases. FakeCardField
 * records which rows were read, so the later tests can show that rows are read lazily and that
 * reset rewinds both the stream and the target.
 */
#include "cards/ProgramGenerator.h"

#include "CardsFixture.h"
#include "cards/ProgramListing.h"
#include "support/FakeCardField.h"

#include <algorithm>
#include <ostream>
#include <set>

using testing_support::FakeCardField;
using Row = FakeCardField::Row;

// Readable failure output: control characters spelled out.
void PrintTo(const TextChunk& chunk, std::ostream* os) {
    *os << "{\"";
    // Bytes below 32 other than newline and carriage return come out as hex escapes, and std::dec
    // is restored at once so the delay prints in decimal. Bytes from 128 up are compared as
    // unsigned and so are printed as they are.
    for (const char c : chunk.text) {
        if (c == '\n')
            *os << "\\n";
        else if (c == '\r')
            *os << "\\r";
        else if (static_cast<unsigned char>(c) < 32)
            *os << "\\x" << std::hex << int(c) << std::dec;
        else
            *os << c;
    }
    *os << "\", " << chunk.delayMs << (chunk.echo ? ", echo}" : ", no echo}");
}

namespace {

// Collects chunks in order until next() returns an empty optional; a source already at its end
// gives an empty list.
std::vector<TextChunk> walk(ChunkSource& source) {
    std::vector<TextChunk> chunks;
    while (auto chunk = source.next())
        chunks.push_back(*chunk);
    return chunks;
}

// The chunks between the prologue and the epilogue.
std::vector<TextChunk> rowChunks(const CardField& field) {
    // A fresh generator is walked to the end, so the target must be chosen before this is called.
    ProgramGenerator generator(field);
    std::vector<TextChunk> chunks = walk(generator);
    const auto* devices = DeviceManager::getInstance();
    // Framing at the front is the break code, the stop code and every prologue entry; at the back
    // it is every epilogue entry. With the jam frame listed below (one prologue entry, three
    // epilogue entries) head and tail are both 3, so three line rows give 9 chunks and the middle
    // 3 are kept.
    const std::size_t head = 2 + devices->getPrologue().size();
    const std::size_t tail = devices->getEpilogue().size();
    // A stream too short to hold the framing gives an empty list instead of iterators that would
    // cross.
    if (chunks.size() < head + tail) return {};
    return {chunks.begin() + static_cast<std::ptrdiff_t>(head),
            chunks.end() - static_cast<std::ptrdiff_t>(tail)};
}

// The set becomes the int the card stores, the index picks the card within that set, and value is
// the text typed on the card, empty by default.
PlacedCard card(CardSet set, int index, std::string value = {}) {
    return PlacedCard{static_cast<int>(set), index, std::move(value)};
}

Row one(PlacedCard c) {
    return Row{std::move(c)};
}
// One slot that is empty, unlike Row{}, which has no slots; both still use up a jam line number.
const Row kEmptyRow{std::nullopt};

// Row lines are always echoed; only the delay depends on the target, 50 ms on jam and 5 on latte
// in these cases.
TextChunk line(std::string text, int delayMs) {
    return TextChunk{std::move(text), delayMs, true};
}

} // namespace

using ProgramGeneratorTest = CardsFixture;

// An empty field sends only the frame, paced as the target asks: break code, stop code, prologue,
// epilogue. Echo is off for the break and stop codes and for the entries that say so.
TEST_F(ProgramGeneratorTest, EmptyFieldSendsTheFrameOfEachTarget) {
    struct Case {
        Target target;
        std::vector<TextChunk> expected;
    };
    const Case cases[] = {
        {Target::jam,
         {
             {"\x1b", 500, false},            // break code
             {"\nOUT0\n", 50, false},         // stop code
             {"\n\n\n\n\nNEW\r\n", 50, true}, // prologue
             {"SAVE 0", 60, true},            // epilogue
             {"\n", 1000, true},
             {"RUN\r\n", 50, true},
         }},
        {Target::latte,
         {
             {" ", 20, false},                   // break code
             {"ms\nout(0)\nexit()\n", 5, false}, // stop code
             {"cat uart > .\n", 5, false},       // prologue
             {"var o=0;var go=1;var i,j,k,l,m,n,p,q,r,s,t,u,v,w,x,y,z,a,b,c;\n", 5, true},
             {"while(uart()!=-1);\n", 5, false}, // epilogue
             {"\x04\n", 2000, false},
             {"ms .\n", 5, false},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.target));
        // The target is chosen before the generator is built, because it is taken when the
        // transfer starts.
        useTarget(c.target);
        const FakeCardField field = FakeCardField::empty(40);
        ProgramGenerator generator(field);
        EXPECT_EQ(walk(generator), c.expected);
        // After the last chunk the generator keeps returning an empty optional and does not wrap
        // around.
        EXPECT_EQ(generator.next(), std::nullopt); // stays at the end

        generator.reset();
        EXPECT_EQ(walk(generator), c.expected);
    }
}

// Jam numbers each line with ten times its row index plus one, so gaps and slotless rows keep the
// count going. Typed values are read from their leading number: '12abc' gives 12 and ' 7' gives 7.
// An empty wait gives 0 and an empty count gives 1. Jam waits are in sixtieths of a second, so 3 s
// gives 180; latte waits are milliseconds times go, so 2.5 s gives 2500.
TEST_F(ProgramGeneratorTest, RowsBecomeLines) {
    struct Case {
        const char* what;
        Target target;
        std::vector<Row> rows;
        std::vector<TextChunk> expected;
    };
    // Limits in these cases: jam counts stop at 32766 and latte counts at 999999. 0.0005 s on
    // latte becomes 1 ms rather than 0, while 0.001 s on jam becomes 0.
    const Case cases[] = {
        {"jam, a gap keeps the numbers counting",
         Target::jam,
         {one(card(CardSet::basic, 0)), one(card(CardSet::basic, 2)), kEmptyRow,
          one(card(CardSet::basic, 5))},
         {line("10 LED 1\r\n", 50), line("20 WAIT 60\r\n", 50), line("40 GOTO @LOOP\r\n", 50)}},
        {"jam, wait 3", Target::jam, {one(card(CardSet::full, 2, "3"))}, {line("10 WAIT 180\r\n", 50)}},
        {"jam, wait 2.5", Target::jam, {one(card(CardSet::full, 2, "2.5"))}, {line("10 WAIT 150\r\n", 50)}},
        {"jam, wait empty", Target::jam, {one(card(CardSet::full, 2, ""))}, {line("10 WAIT 0\r\n", 50)}},
        {"jam, wait 12abc",
         Target::jam,
         {one(card(CardSet::full, 2, "12abc"))},
         {line("10 WAIT 720\r\n", 50)}},
        {"jam, wait ' 7'", Target::jam, {one(card(CardSet::full, 2, " 7"))}, {line("10 WAIT 420\r\n", 50)}},
        // Kept in the range the board takes, 0 to 546 s, and in whole sixtieths.
        {"jam, wait 1e3", Target::jam, {one(card(CardSet::full, 2, "1e3"))}, {line("10 WAIT 32760\r\n", 50)}},
        {"jam, wait 20000",
         Target::jam,
         {one(card(CardSet::full, 2, "20000"))},
         {line("10 WAIT 32760\r\n", 50)}},
        {"jam, wait 0.001", Target::jam, {one(card(CardSet::full, 2, "0.001"))}, {line("10 WAIT 0\r\n", 50)}},
        {"jam, wait 2.25", Target::jam, {one(card(CardSet::full, 2, "2.25"))}, {line("10 WAIT 138\r\n", 50)}},
        {"jam, count 99999",
         Target::jam,
         {one(card(CardSet::full, 8, "99999"))},
         {line("10 FOR I = 1 TO 32766\r\n", 50)}},
        {"jam, count empty",
         Target::jam,
         {one(card(CardSet::full, 8, ""))},
         {line("10 FOR I = 1 TO 1\r\n", 50)}},
        {"jam, counted loop of 4",
         Target::jam,
         {one(card(CardSet::full, 8, "4")), one(card(CardSet::full, 3)), one(card(CardSet::full, 9))},
         {line("10 FOR I = 1 TO 4\r\n", 50), line("20 BEEP\r\n", 50), line("30 NEXT\r\n", 50)}},
        // Waits end at once once a loop has seen the stop key.
        {"latte, wait 2.5",
         Target::latte,
         {one(card(CardSet::full, 2, "2.5"))},
         {line("sleep(2500*go);\n", 5)}},
        // Kept in the range, 0 to 600 s, in whole milliseconds: never exponent notation.
        {"latte, wait 1e3",
         Target::latte,
         {one(card(CardSet::full, 2, "1e3"))},
         {line("sleep(600000*go);\n", 5)}},
        {"latte, wait 0.0005",
         Target::latte,
         {one(card(CardSet::full, 2, "0.0005"))},
         {line("sleep(1*go);\n", 5)}},
        {"latte, wait 3", Target::latte, {one(card(CardSet::full, 2, "3"))}, {line("sleep(3000*go);\n", 5)}},
        {"latte, count 1234567",
         Target::latte,
         {one(card(CardSet::full, 8, "1234567"))},
         {line("i=0;\nwhile(i<999999&go){\n", 5)}},
        {"latte, infinite loop indents its body",
         Target::latte,
         {one(card(CardSet::basic, 4)), one(card(CardSet::basic, 0)), one(card(CardSet::basic, 2)),
          one(card(CardSet::basic, 5))},
         {line("while(go){\n", 5), line("  led(1);\n", 5), line("  sleep(1000*go);\n", 5),
          line("go=go&uart()<0;}\n", 5)}},
        {"latte, nested counted loop: only the first line of a text is indented",
         Target::latte,
         {one(card(CardSet::basic, 4)), one(card(CardSet::full, 8, "2")), one(card(CardSet::basic, 0)),
          one(card(CardSet::full, 9)), one(card(CardSet::basic, 5))},
         {line("while(go){\n", 5), line("  i=0;\nwhile(i<2&go){\n", 5), line("    led(1);\n", 5),
          line("  i=i+1;\ngo=go&uart()<0;}\n", 5), line("go=go&uart()<0;}\n", 5)}},
        {"latte, a closing brace too many never indents",
         Target::latte,
         {one(card(CardSet::basic, 5)), one(card(CardSet::basic, 0)), one(card(CardSet::basic, 4)),
          one(card(CardSet::basic, 0))},
         {line("go=go&uart()<0;}\n", 5), line("led(1);\n", 5), line("while(go){\n", 5),
          line("led(1);\n", 5)}},
        {"jam, card outside the catalogue sends its line number",
         Target::jam,
         {kEmptyRow, one(card(CardSet::basic, 0)), one(card(CardSet::basic, 99))},
         {line("20 LED 1\r\n", 50), line("30 \r\n", 50)}},
        {"latte, card outside the catalogue sends nothing",
         Target::latte,
         {one(card(CardSet::basic, 0)), one(card(CardSet::basic, 99)), one(card(CardSet::full, 22))},
         {line("led(1);\n", 5)}},
        {"jam, card set outside the catalogue",
         Target::jam,
         {one(card(static_cast<CardSet>(7), 0))},
         {line("10 \r\n", 50)}},
        {"jam, several cards on a row are joined",
         Target::jam,
         {Row{std::nullopt, card(CardSet::basic, 0), std::nullopt, card(CardSet::full, 2, "1")}},
         {line("10 LED 1:WAIT 60\r\n", 50)}},
        {"latte, several cards on a row are joined",
         Target::latte,
         {Row{card(CardSet::basic, 0), card(CardSet::basic, 2)}},
         {line("led(1);sleep(1000*go);\n", 5)}},
        {"jam, rows without slots still count",
         Target::jam,
         {Row{}, Row{}, one(card(CardSet::basic, 1))},
         {line("30 LED 0\r\n", 50)}},
    };
    // On latte each open loop indents the first line of the next text by two spaces, an end card
    // is written at the depth of the loop it closes, and a surplus end leaves the depth at zero.
    // An unknown card gives an empty jam line that still has its number, but nothing on latte.
    // Several cards on a row are joined by ':' on jam and run together on latte, with empty slots
    // skipped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useTarget(c.target);
        EXPECT_EQ(rowChunks(FakeCardField(c.rows)), c.expected);
    }
}

// Every counted loop counts with the counter of its depth among counted loops, and every forever
// loop of jam has a label of its own; an end takes the name of the start it closes.
TEST_F(ProgramGeneratorTest, LoopsAreNamedByTheirNesting) {
    // Going by the expected lines: basic 4 and 5 start and end a forever loop, full 4/5 and 6/7
    // start and end loops of 3 and of 5, full 3 beeps, and basic 2 waits one second.
    const PlacedCard forever = card(CardSet::basic, 4);
    const PlacedCard foreverEnd = card(CardSet::basic, 5);
    const PlacedCard three = card(CardSet::full, 4);
    const PlacedCard threeEnd = card(CardSet::full, 5);
    const PlacedCard five = card(CardSet::full, 6);
    const PlacedCard fiveEnd = card(CardSet::full, 7);
    const PlacedCard beep = card(CardSet::full, 3);
    const PlacedCard wait = card(CardSet::basic, 2);
    struct Case {
        const char* what;
        std::vector<PlacedCard> cards;
        std::vector<std::string> jam;
        std::vector<std::string> latte;
    };
    // On jam, counted loops take I, J by their depth among counted loops, and forever loops take
    // @LOOP, @LOOPB, @LOOPC in the order they start. An unmatched end falls back to the outermost
    // names. In the last case the end of 3 also closes the loop of 5 left open inside it, so the
    // next loop of 5 is again at depth 0 and counts with I.
    const Case cases[] = {
        {"3 around 5",
         {three, five, beep, fiveEnd, threeEnd},
         {"10 FOR I = 1 TO 3", "20 FOR J = 1 TO 5", "30 BEEP", "40 NEXT", "50 NEXT"},
         {"i=0;", "while(i<3&go){", "  j=0;", "while(j<5&go){", "    beep();", "  j=j+1;", "go=go&uart()<0;}",
          "i=i+1;", "go=go&uart()<0;}"}},
        {"loops one after the other share the counter of their depth",
         {three, beep, threeEnd, five, beep, fiveEnd},
         {"10 FOR I = 1 TO 3", "20 BEEP", "30 NEXT", "40 FOR I = 1 TO 5", "50 BEEP", "60 NEXT"},
         {"i=0;", "while(i<3&go){", "  beep();", "i=i+1;", "go=go&uart()<0;}", "i=0;", "while(i<5&go){",
          "  beep();", "i=i+1;", "go=go&uart()<0;}"}},
        {"a forever loop is no counted depth; each has its own label",
         {forever, three, beep, threeEnd, forever, wait, foreverEnd, foreverEnd},
         {"10 @LOOP", "20 FOR I = 1 TO 3", "30 BEEP", "40 NEXT", "50 @LOOPB", "60 WAIT 60", "70 GOTO @LOOPB",
          "80 GOTO @LOOP"},
         {"while(go){", "  i=0;", "while(i<3&go){", "    beep();", "  i=i+1;", "go=go&uart()<0;}",
          "  while(go){", "    sleep(1000*go);", "  go=go&uart()<0;}", "go=go&uart()<0;}"}},
        {"labels in the order the loops start",
         {forever, forever, foreverEnd, forever, foreverEnd, foreverEnd},
         {"10 @LOOP", "20 @LOOPB", "30 GOTO @LOOPB", "40 @LOOPC", "50 GOTO @LOOPC", "60 GOTO @LOOP"},
         {"while(go){", "  while(go){", "  go=go&uart()<0;}", "  while(go){", "  go=go&uart()<0;}",
          "go=go&uart()<0;}"}},
        {"an end without its start takes the outermost names",
         {threeEnd, foreverEnd},
         {"10 NEXT", "20 GOTO @LOOP"},
         {"i=i+1;", "go=go&uart()<0;}", "go=go&uart()<0;}"}},
        {"an end closes the start of its own kind, and the loops left open inside it",
         {three, five, beep, threeEnd, five, fiveEnd},
         {"10 FOR I = 1 TO 3", "20 FOR J = 1 TO 5", "30 BEEP", "40 NEXT", "50 FOR I = 1 TO 5", "60 NEXT"},
         {"i=0;", "while(i<3&go){", "  j=0;", "while(j<5&go){", "    beep();", "  i=i+1;", "go=go&uart()<0;}",
          "  i=0;", "while(i<5&go){", "  i=i+1;", "go=go&uart()<0;}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each card sits alone in slot 0 of its own row.
        std::vector<Row> rows;
        for (const PlacedCard& placed : c.cards)
            rows.push_back(one(placed));
        for (const Target target : {Target::jam, Target::latte}) {
            useTarget(target);
            std::vector<std::string> lines;
            for (const ListingLine& listed : listProgram(FakeCardField(rows)))
                lines.push_back(listed.text);
            EXPECT_EQ(lines, target == Target::jam ? c.jam : c.latte);
        }
    }
}

// 20 counted loops, as deep as 40 rows allow: 20 counters, none used twice, none another card
// uses; on latte every one of them is declared where the program starts.
TEST_F(ProgramGeneratorTest, TwentyNestedLoopsHaveTwentyCounters) {
    // Twenty typed counted starts with counts 2 to 21, then twenty ends: 40 rows nesting to depth
    // 20.
    std::vector<Row> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back(one(card(CardSet::full, 8, std::to_string(i + 2))));
    for (int i = 0; i < 20; ++i)
        rows.push_back(one(card(CardSet::full, 9)));
    // The expected counter names in depth order, upper case as jam writes them; latte uses the
    // lower-case letter.
    const std::string letters = "IJKLMNPQRSTUVWXYZABC";

    useTarget(Target::jam);
    const std::vector<ListingLine> jam = listProgram(FakeCardField(rows));
    ASSERT_EQ(jam.size(), 40u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(jam[i].text,
                  std::to_string(10 * (i + 1)) + " FOR " + letters[i] + " = 1 TO " + std::to_string(i + 2));

    useTarget(Target::latte);
    const std::vector<ListingLine> latte = listProgram(FakeCardField(rows));
    // On latte a counted start and a counted end each give two lines, so there are 80 lines, and
    // the first 40 are the starts, two per loop.
    ASSERT_EQ(latte.size(), 80u);
    // The names the prologue declares: "var a=0,b;var c;" gives a, b and c.
    std::multiset<std::string> declared;
    for (const CardCode& entry : devices->getPrologue()) {
        std::string text = entry.text;
        // Each 'var ' is followed up to the next ';', and the search resumes past it, so the same
        // declaration is not found twice.
        for (std::size_t at = text.find("var "); at != std::string::npos; at = text.find("var ", at)) {
            at += 4;
            const std::size_t end = text.find(';', at);
            std::string names = text.substr(at, end - at);
            // The bound includes names.size(), so the name after the last comma is also taken, and
            // any '=' initialiser is cut off. For 'var o=0;var go=1;' this inserts o and go. A
            // multiset makes a name declared twice count twice.
            for (std::size_t from = 0; from <= names.size();) {
                const std::size_t comma = std::min(names.find(',', from), names.size());
                const std::string name = names.substr(from, comma - from);
                declared.insert(name.substr(0, name.find('=')));
                from = comma + 1;
            }
        }
    }
    for (int i = 0; i < 20; ++i) {
        const std::string v(1, static_cast<char>(letters[i] - 'A' + 'a'));
        // Only the first line of the start text is indented, by two spaces per enclosing loop; the
        // while line starts at column zero.
        EXPECT_EQ(latte[2 * i].text, std::string(2 * i, ' ') + v + "=0;");
        EXPECT_EQ(latte[2 * i + 1].text, "while(" + v + "<" + std::to_string(i + 2) + "&go){");
        EXPECT_EQ(declared.count(v), 1u) << v;
    }
    // The outputs' o and the stop flag go are no counters.
    EXPECT_EQ(declared.count("o"), 1u);
    EXPECT_EQ(declared.count("go"), 1u);
    // 22 names in all, the 20 counters plus o and go, so nothing else is declared.
    EXPECT_EQ(declared.size(), 22u);
}

// Codes come from the target current when the transfer starts.
TEST_F(ProgramGeneratorTest, TargetIsTakenAtReset) {
    // The generator is built under jam and the target is then switched to latte: the first chunk
    // is still jam's break code, and only reset picks up latte's.
    const FakeCardField field({one(card(CardSet::basic, 0))});
    useTarget(Target::jam);
    ProgramGenerator generator(field);
    useTarget(Target::latte);
    EXPECT_EQ(generator.next(), (TextChunk{"\x1b", 500, false}));
    generator.reset();
    EXPECT_EQ(generator.next(), (TextChunk{" ", 20, false}));
}

// The sender asks for a chunk only after the previous one went out; when it stops asking, no
// further row is read.
TEST_F(ProgramGeneratorTest, WalkReadsARowOnlyWhenItsChunkIsAskedFor) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(static_cast<int>(target));
        useTarget(target);
        std::vector<Row> rows(40, one(card(CardSet::basic, 0)));
        rows[1] = rows[2] = kEmptyRow;
        const FakeCardField field(rows);
        ProgramGenerator generator(field);

        const std::size_t frame = 2 + devices->getPrologue().size();
        for (std::size_t i = 0; i < frame; ++i)
            ASSERT_TRUE(generator.next());
        EXPECT_EQ(field.rowsRead(), 0);

        ASSERT_TRUE(generator.next()); // row 0
        EXPECT_EQ(field.lastRowRead(), 0);
        // Empty rows are read and skipped within one next() call, so this call reads rows 1, 2 and
        // 3 and returns row 3's line: four rows read in all.
        ASSERT_TRUE(generator.next()); // rows 1 and 2 are empty: row 3
        EXPECT_EQ(field.lastRowRead(), 3);
        EXPECT_EQ(field.rowsRead(), 4);

        // A failed or cancelled send: the sender stops asking, and row 4 has not been read.
        EXPECT_FALSE(field.wasRead(4));
    }
}

// A sender that fails on the n-th chunk ends the walk there, whatever n is.
TEST_F(ProgramGeneratorTest, SenderFailingMidwayLeavesLaterRowsUnread) {
    useTarget(Target::jam);
    const FakeCardField field(std::vector<Row>(40, one(card(CardSet::full, 2, "1"))));
    const int frame = 2 + static_cast<int>(devices->getPrologue().size());
    // Failure points: the break code, the last prologue entry, the first row chunk, the sixth row
    // chunk, and the chunk of row 39.
    for (const int failAt : {0, frame - 1, frame, frame + 5, frame + 39}) {
        SCOPED_TRACE(failAt);
        // Each case walks its own copy of the unread field, so read counts do not carry over
        // between cases.
        FakeCardField copy = field;
        ProgramGenerator generator(copy);
        int sent = 0;
        while (auto chunk = generator.next()) {
            // The chunk at index failAt was fetched but its send failed, so the loop asks for
            // nothing more.
            if (sent == failAt) break; // the send of this chunk failed
            ++sent;
        }
        // Row chunks fetched, the failed one included, each reading one row since every row holds
        // a wait. With jam's frame of 3 and failAt = frame + 5 this is 6, so rows 0 to 5 are read
        // and the last row is 5. For failAt 0 it is -2, clamped to no rows read and a last row of
        // -1.
        const int rowChunksAsked = failAt - frame + 1;
        EXPECT_EQ(copy.rowsRead(), std::max(0, rowChunksAsked));
        EXPECT_EQ(copy.lastRowRead(), std::max(-1, rowChunksAsked - 1));
    }
}

// Each chunk says which field row it comes from, so that a board can tell which row runs: the
// framing comes from none, and rows that yield nothing are skipped.
TEST_F(ProgramGeneratorTest, EachChunkNamesTheRowItComesFrom) {
    const FakeCardField field({one(card(CardSet::basic, 0)), kEmptyRow, one(card(CardSet::basic, 2)),
                               one(card(CardSet::basic, 99))});
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(static_cast<int>(target));
        DeviceManager::getInstance()->target = static_cast<int>(target);
        ProgramGenerator generator(field);
        std::vector<std::pair<std::string, int>> rows;
        while (const auto chunk = generator.next())
            if (generator.lastRow() >= 0) rows.emplace_back(chunk->text, generator.lastRow());
        std::vector<std::pair<std::string, int>> expected;
        if (target == Target::jam) {
            // A card the catalogue does not know still sends its row's number.
            expected = {{"10 LED 1\r\n", 0}, {"30 WAIT 60\r\n", 2}, {"40 \r\n", 3}};
        } else {
            expected = {{"led(1);\n", 0}, {"sleep(1000*go);\n", 2}};
        }
        EXPECT_EQ(rows, expected);
        // reset also clears the last row back to -1.
        generator.reset();
        EXPECT_EQ(generator.lastRow(), -1);
    }
}
