// Programs printed to PDF and read back with poppler's tools: pages, paper, text and the cards'
// pictures on the page.
#include "print/ProgramPrint.h"

#include "cards/CardCatalogue.h"
#include "cards/DeviceManager.h"
#include "engine/AutoreleasePool.h"
#include "engine/sdl/FontResolver.h"
#include "locale/LanguageManager.h"
#include "program/DragFrame.h"
#include "program/Program.h"
#include "support/FakePlatform.h"
#include "support/Harness.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using testing_support::ScopedEnv;

namespace {

constexpr program::CardKind kLedOn{0, 0};
constexpr program::CardKind kLedOff{0, 1};
constexpr program::CardKind kWaitAny{2, 2};
// The card column of the sheet, in points from the left: right of the line numbers.
constexpr double kCardLeft = 98;
// kCardRight is the right edge of the card column. The text column starts at kTextLeft, 14 points
// further right, and must show no card colours.
constexpr double kCardRight = 226;
constexpr double kTextLeft = 240;

// Runs a shell command and returns everything it writes to standard output, read in 4096-byte
// blocks until fread returns 0. It returns an empty string when popen fails, and the exit status
// is not checked.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

// A page rendered by pdftoppm at `dpi`, as RGB rows.
struct Page {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const {
        // Each row takes width * 3 bytes. With width 100, pixel (2, 1) starts at byte (100 + 2) *
        // 3 = 306.
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

// Renders one page (the same page for -f and -l) to standard output as a binary PPM and reads its
// "P6 width height max" header. When the output is not P6, it returns a Page of width 0, which
// callers reject with ASSERT_GT on the width.
Page render(const std::string& pdf, int page, int dpi) {
    const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) +
                                " -l " + std::to_string(page) + " '" + pdf + "'";
    const std::string ppm = run(command);
    Page out;
    std::istringstream in(ppm);
    std::string magic;
    int max = 0;
    in >> magic >> out.width >> out.height >> max;
    // Skips the single whitespace byte that separates the header from the pixel data.
    in.get();
    if (magic != "P6" || out.width <= 0) return out;
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    in.read(reinterpret_cast<char*>(out.rgb.data()), static_cast<std::streamsize>(out.rgb.size()));
    return out;
}

// Pixels between two x (in points) that are the pale yellow of a lamp card or the pale green of a
// wait card: the cards' own grounds, which no text on the sheet has.
int cardColoured(const Page& page, int dpi, double left, double right) {
    int count = 0;
    // Points become pixels at dpi / 72. At 50 dpi, kCardLeft 98 gives column 68 and kCardRight 226
    // gives column 156 (156.9 truncated).
    const int x0 = static_cast<int>(left * dpi / 72);
    const int x1 = static_cast<int>(right * dpi / 72);
    for (int y = 0; y < page.height; ++y)
        for (int x = x0; x < x1 && x < page.width; ++x) {
            const unsigned char* p = page.at(x, y);
            // White (255, 255, 255) fails both tests: its blue is not below 215 and its red is not
            // below 232. A pale yellow such as (255, 240, 200) passes the first test.
            const bool yellow = p[0] > 235 && p[1] > 225 && p[2] < 215;
            const bool green = p[1] > 230 && p[0] < 232 && p[2] < 232 && p[1] - p[2] > 15;
            if (yellow || green) ++count;
        }
    return count;
}

class ProgramPrintTest : public ::testing::Test {
  protected:
    // Members are built before this body runs, so the platform already reports en_US when the
    // language is reloaded. The font the resolver finds for an empty name becomes the platform's
    // text font. The program uses the print layout, so rows match the sheet.
    ProgramPrintTest() {
        const engine::FontResolver::Face face = engine::FontResolver::resolve("");
        platform.textFont = engine::FontFile{face.path, face.index};
        DeviceManager::getInstance()->init();
        LanguageManager::getInstance()->reload();
        program = std::make_unique<program::Program>(ProgramPrint::fieldLayout());
    }
    ~ProgramPrintTest() override {
        program.reset();
        engine::AutoreleasePool::getInstance()->clear();
    }

    // Places one card at the row's snapped position, sets its value if one is given, links it with
    // the default snap reach, and asserts that the row now holds it. A failed ASSERT returns only
    // from this helper.
    void layOnRow(program::CardKind kind, int row, const std::string& value = {}) {
        const program::Change placed = program->place(kind, program->snappedPosition(kind, row));
        ASSERT_EQ(placed.added.size(), 1u);
        if (!value.empty()) program->setValue(placed.added[0], value);
        program->connectWhereItLies(placed.added[0], program::DragFrame{}.snapReach());
        ASSERT_EQ(program->rowCard(row), placed.added[0]);
    }

    // Builds the sheet's content for the title and target, makes the PDF in memory and writes it
    // to sheet.pdf in the temporary directory. If KC_KEEP_PDF is set, a copy is also written to
    // the path it names. The path is returned even when making the PDF failed.
    std::string printed(const std::string& title, int target) {
        std::string pdf;
        std::string error;
        EXPECT_TRUE(ProgramPrint::pdf(ProgramPrint::content(title, *program, target), pdf, error)) << error;
        const std::string path = (temp.path() / "sheet.pdf").string();
        if (const char* keep = std::getenv("KC_KEEP_PDF")) std::ofstream(keep, std::ios::binary) << pdf;
        std::ofstream(path, std::ios::binary) << pdf;
        return path;
    }

    testing_support::FakePlatform platform{{"en_US"}};
    testing_support::Harness harness;
    testing_support::TempDir temp;
    std::unique_ptr<program::Program> program;
};

TEST_F(ProgramPrintTest, AOneRowProgramIsOnePageWithItsTitleLineAndCard) {
    // With LC_ALL and LC_PAPER unset, LANG decides the paper: ja_JP gives A4. The page's own words
    // stay English because the platform reports en_US.
    const ScopedEnv all("LC_ALL", nullptr);
    const ScopedEnv paper("LC_PAPER", nullptr);
    const ScopedEnv lang("LANG", "ja_JP.UTF-8");
    layOnRow(kLedOn, 0);
    const std::string pdf = printed("ひかる ライト", 0);

    const std::string info = run("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           ひかる ライト"), std::string::npos) << info;
    const std::string text = run("pdftotext -enc UTF-8 -layout '" + pdf + "' -");
    EXPECT_NE(text.find("ひかる ライト"), std::string::npos) << text;
    // Target 0 prints "Program for jam boards" and target 1 prints "Program for latte boards".
    EXPECT_NE(text.find("Program for jam boards"), std::string::npos) << text;
    EXPECT_NE(text.find("10 LED 1"), std::string::npos) << text;
    // The fonts go with the file.
    const std::string fonts = run("pdffonts '" + pdf + "'");
    // pdffonts shows "no" in its embedded column for any font left out of the file, so finding no
    // " no " means every font is embedded.
    EXPECT_EQ(fonts.find(" no "), std::string::npos) << fonts;

    const int dpi = 50;
    const Page page = render(pdf, 1, dpi);
    ASSERT_GT(page.width, 0);
    // The card column must hold more than 200 card-coloured pixels at 50 dpi, while the text
    // column from kTextLeft to 555 points must hold none.
    EXPECT_GT(cardColoured(page, dpi, kCardLeft, kCardRight), 200) << "the card's picture shows";
    EXPECT_EQ(cardColoured(page, dpi, kTextLeft, 555), 0) << "nothing but text beside it";
}

TEST_F(ProgramPrintTest, FortyRowsTakeSeveralLetterPagesWithEveryLineInOrder) {
    const ScopedEnv all("LC_ALL", nullptr);
    // LC_PAPER en_US.UTF-8 chooses Letter.
    const ScopedEnv paper("LC_PAPER", "en_US.UTF-8");
    for (int row = 0; row < 40; ++row) {
        if (row % 2 == 0) {
            // Even rows alternate lamp cards: rows 0, 4, 8… get kLedOn and rows 2, 6… get kLedOff.
            // Odd rows get a wait card whose value is row % 9 + 1, so row 1 gets "2" and row 9
            // gets "1".
            layOnRow(row % 4 == 0 ? kLedOn : kLedOff, row);
        } else {
            layOnRow(kWaitAny, row, std::to_string(row % 9 + 1));
        }
    }
    const std::string pdf = printed("Forty rows", 1);

    const std::string info = run("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info;
    int pages = 0;
    // Reads the page count that follows "Pages:" in pdfinfo's output.
    std::sscanf(info.c_str() + info.find("Pages:") + 6, "%d", &pages);
    EXPECT_GE(pages, 4);
    EXPECT_LE(pages, 6);

    // The latte program: every row's number and its line, in order, across the pages.
    const std::string text = run("pdftotext -enc UTF-8 -layout '" + pdf + "' -");
    EXPECT_NE(text.find("Program for latte boards"), std::string::npos);
    std::size_t at = 0;
    for (int row = 0; row < 40; ++row) {
        // Line numbers run 10, 20, … 400. Each search starts after the previous match, so the
        // numbers must appear in row order.
        const std::string number = std::to_string(10 * (row + 1));
        const std::size_t found = text.find(number, at);
        ASSERT_NE(found, std::string::npos) << "row " << number << " after " << at;
        at = found + number.size();
    }
    // The last page's foot ("6 / 6"; pdftotext may drop the spaces).
    const std::string last = std::to_string(pages);
    EXPECT_TRUE(text.find(last + " / " + last) != std::string::npos ||
                text.find(last + "/" + last) != std::string::npos)
        << text;
    // Each page shows cards, the last one too.
    for (int page = 1; page <= pages; ++page) {
        // Every page, rendered at 36 dpi, must show more than 100 card-coloured pixels in the card
        // column.
        const Page shown = render(pdf, page, 36);
        EXPECT_GT(cardColoured(shown, 36, kCardLeft, kCardRight), 100) << "page " << page;
    }
}

TEST_F(ProgramPrintTest, AnEmptyProgramSaysSo) {
    // No card is placed, so the sheet has no rows to print.
    const std::string pdf = printed("Empty", 0);
    const std::string text = run("pdftotext -enc UTF-8 '" + pdf + "' -");
    EXPECT_NE(text.find("No cards on the rows."), std::string::npos) << text;
}

} // namespace
