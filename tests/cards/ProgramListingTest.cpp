// The program as text, line by line with the row each line comes from: exactly the generator's
// row lines, without line ends and without the framing codes.
#include "cards/ProgramListing.h"

#include "CardsFixture.h"
#include "support/FakeCardField.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using testing_support::FakeCardField;
using Row = FakeCardField::Row;

namespace {

// The set is stored as an int, the index picks the card within the set, and value is the typed
// text.
PlacedCard card(CardSet set, int index, std::string value = {}) {
    return PlacedCard{static_cast<int>(set), index, std::move(value)};
}

Row one(PlacedCard c) {
    return Row{std::move(c)};
}
const Row kEmptyRow{std::nullopt};

using ProgramListingTest = CardsFixture;

// Each line is paired with its row. Empty rows give no line, jam keeps numbering across them, and
// a latte text of two lines gives two lines with the same row, only the first of them indented.
TEST_F(ProgramListingTest, TheGeneratorsRowLinesWithTheirRows) {
    struct Case {
        const char* what;
        Target target;
        std::vector<Row> rows;
        std::vector<std::pair<int, std::string>> expected;
    };
    const Case cases[] = {
        {"an empty field", Target::jam, {kEmptyRow, kEmptyRow}, {}},
        {"jam: line numbers, and a gap keeps them counting",
         Target::jam,
         {one(card(CardSet::basic, 0)), one(card(CardSet::basic, 2)), kEmptyRow,
          one(card(CardSet::basic, 5))},
         {{0, "10 LED 1"}, {1, "20 WAIT 60"}, {3, "40 GOTO @LOOP"}}},
        {"jam: a number card",
         Target::jam,
         {kEmptyRow, one(card(CardSet::full, 2, "2.5"))},
         {{1, "20 WAIT 150"}}},
        {"latte: indentation, and a text of two lines keeps its row",
         Target::latte,
         {one(card(CardSet::basic, 4)), one(card(CardSet::full, 8, "2")), one(card(CardSet::basic, 0)),
          one(card(CardSet::full, 9)), one(card(CardSet::basic, 5))},
         {{0, "while(go){"},
          {1, "  i=0;"},
          {1, "while(i<2&go){"},
          {2, "    led(1);"},
          {3, "  i=i+1;"},
          {3, "go=go&uart()<0;}"},
          {4, "go=go&uart()<0;}"}}},
        {"latte: a card outside the catalogue gives no line",
         Target::latte,
         {one(card(CardSet::basic, 99)), one(card(CardSet::basic, 1))},
         {{1, "led(0);"}}},
    };
    // The target is chosen per case before listing, since the text depends on it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useTarget(c.target);
        std::vector<std::pair<int, std::string>> seen;
        for (const ListingLine& line : listProgram(FakeCardField(c.rows)))
            seen.emplace_back(line.row, line.text);
        EXPECT_EQ(seen, c.expected);
    }
}

// Framing chunks carry no row; row chunks carry theirs.
TEST_F(ProgramListingTest, TheGeneratorTellsTheRowOfEachChunk) {
    // Row 0 is empty and row 1 holds one LED card, so exactly one chunk comes from a row.
    useTarget(Target::jam);
    const FakeCardField field({kEmptyRow, one(card(CardSet::basic, 0))});
    ProgramGenerator generator(field);
    std::vector<int> rows;
    while (generator.next())
        rows.push_back(generator.lastRow());
    // Every chunk but that one is framing, and each framing chunk must report -1.
    const std::size_t framing = rows.size() - 1;
    EXPECT_EQ(std::count(rows.begin(), rows.end(), -1), static_cast<long>(framing));
    // The row chunk reports row 1 because the empty row 0 is skipped.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), 1), 1);
}

} // namespace
