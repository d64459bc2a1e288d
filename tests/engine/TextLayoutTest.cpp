/*
 * Tests TextLayout::lines, which splits text into lines using a caller-supplied fit function that
 * reports how many leading bytes of a string fit a pixel width. FakeFont gives every UTF-8
 * character the same advance and tallies every byte it is asked to measure. The tests can
 * therefore check both the lines produced and how much text layout had to measure to produce them.
 */
#include "engine/TextLayout.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::TextLayout;

namespace {

// A font whose every character is `advance` pixels wide; it counts the bytes it is given.
struct FakeFont {
    int advance = 10;
    std::size_t measured = 0;

    // The closure captures `this`, so the FakeFont must outlive every layout call that uses it;
    // `measured` keeps growing across all of those calls.
    TextLayout::Fit fit() {
        return [this](std::string_view text, int width) {
            measured += text.size();
            std::size_t bytes = 0;
            int used = 0;
            while (bytes < text.size()) {
                std::size_t next = bytes + 1;
                // Continuation bytes (10xxxxxx) are folded into the character they follow, so the
                // three-byte "あ" costs one advance, and a fit never ends inside a character.
                while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                    ++next;
                // A character that would overflow is refused outright, so with width 5 and advance
                // 10 this returns 0; the "wider than the box" case expects layout to still place
                // one character per line.
                if (used + advance > width) break;
                used += advance;
                bytes = next;
            }
            return bytes;
        };
    }
};

} // namespace

TEST(TextLayout, BreaksAtSpacesOrBetweenCharacters) {
    struct Case {
        const char* name;
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"at the last space that fits", "hello world again", 110, {"hello world", "again"}},
        {"a word longer than the line", "abcdefghij xy", 40, {"abcd", "efgh", "ij", "xy"}},
        {"Japanese, between characters", "あいうえおかきくけこ", 40, {"あいうえ", "おかきく", "けこ"}},
        {"a character wider than the box", "ab", 5, {"a", "b"}},
        {"paragraphs, unwrapped", "a\r\nb\n\nc", 0, {"a", "b", "", "c"}},
        {"paragraphs, wrapped", "abc def\nghi", 30, {"abc", "def", "ghi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFont font;
        EXPECT_EQ(TextLayout::lines(c.text, c.width, font.fit()), c.lines);
    }
    FakeFont font;
    // The fourth argument caps the line count: at width 20 each two-letter word fills a line, and
    // only the first two of four are kept.
    EXPECT_EQ(TextLayout::lines("aa bb cc dd", 20, font.fit(), 2), (std::vector<std::string>{"aa", "bb"}));
}

// A 30 KB title froze the browser for 4.3 s and a 50 MB one for good: every line measured all the
// text after it. Each line now measures little more than itself, whatever the text's length.
TEST(TextLayout, MeasuresAboutAsMuchTextAsItLaysOut) {
    std::string words;
    while (words.size() < 200'000)
        words += "word ";
    const std::string japanese = [] {
        std::string s;
        for (int i = 0; i < 50'000; ++i)
            s += "あ";
        return s;
    }();
    struct Case {
        const char* name;
        std::string text;
        int advance;
    };
    const std::vector<Case> cases = {
        {"words", words, 10},
        {"Japanese", japanese, 30},
        {"characters of no width", words, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFont font{c.advance};
        // At width 600 an advance of 10 fits 60 characters, twelve repeats of "word ", so each
        // line is a small slice of the 200,000 bytes.
        const std::vector<std::string> lines = TextLayout::lines(c.text, 600, font.fit());
        EXPECT_FALSE(lines.empty());
        // For 200,000 bytes of words this allows 800,000 bytes of measuring in all, which is far
        // less than re-measuring the remaining text for each line would cost.
        EXPECT_LE(font.measured, 4 * c.text.size());
    }
}
