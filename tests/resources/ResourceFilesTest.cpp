// The shipped pictures, their English variants and the console font: every path the catalogue
// and the screens name exists, decodes, and has the pixel size the layout was computed from.

#include "cards/CardCatalogue.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every picture is stored at twice its design size, so a design size of w x h units must decode to
// 2w x 2h pixels; a card of 200 x 112 units must be 400 x 224 px.
constexpr int kScale = 2; // pixels per design unit
constexpr int kCardW = 200;
constexpr int kCardH = 112;

// Every path checked below is relative to this root and begins with "res/", "res_en/" or "fonts/".
const fs::path kRoot = KC_RESOURCE_DIR;

// Lets unique_ptr free SDL surfaces, so the early returns in the checks release what they loaded.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Decoded as RGBA bytes, whatever the file's own format; null when it does not decode.
SurfacePtr load(const std::string& relative) {
    // The decoded surface is freed when load returns; only the converted copy leaves it.
    SurfacePtr raw(IMG_Load((kRoot / relative).string().c_str()));
    if (!raw) return nullptr;
    // RGBA32 puts each pixel in four bytes, in R, G, B, A order in memory, which pixel reads by
    // offset; a failed conversion also gives null.
    return SurfacePtr(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

struct Rgba {
    uint8_t r, g, b, a;
};

// Takes a surface from load and a pixel inside it; rows are pitch bytes apart, which can be more
// than w * 4.
Rgba pixel(const SDL_Surface* s, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    const uint8_t* p = row + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Checks that the file decodes with the pixel size of its design size.
::testing::AssertionResult hasDesignSize(const std::string& path, int w, int h) {
    // Returning an AssertionResult rather than a bool lets EXPECT_TRUE print the path and both
    // sizes when a check fails.
    const SurfacePtr s = load(path);
    if (!s) return ::testing::AssertionFailure() << path << " does not decode: " << IMG_GetError();
    // For example, a tab image of 85 x 48 units passes only at exactly 170 x 96 px.
    if (s->w != w * kScale || s->h != h * kScale)
        return ::testing::AssertionFailure() << path << " is " << s->w << "x" << s->h << " px, expected "
                                             << w * kScale << "x" << h * kScale;
    return ::testing::AssertionSuccess();
}

// Reads file.csv whole, in binary so any carriage return is kept for the test that forbids it, and
// splits it at '\n'; a final newline adds no empty line. When raw is given it also receives the
// unsplit text. A missing file gives empty text and no lines.
std::vector<std::string> englishList(std::string* raw = nullptr) {
    std::ifstream in(kRoot / "file.csv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (raw) *raw = text.str();
    std::vector<std::string> lines;
    std::string line;
    std::istringstream split(text.str());
    while (std::getline(split, line, '\n'))
        lines.push_back(line);
    return lines;
}

// Swaps the four-character "res/" prefix for "res_en/", so "res/r_play.png" becomes
// "res_en/r_play.png"; the path must start with "res/".
std::string english(const std::string& path) {
    return "res_en/" + path.substr(4);
}

class ResourceFiles : public ::testing::Test {
  protected:
    // The image and font libraries are set up once for the suite; only the PNG flag of IMG_Init's
    // result is checked.
    static void SetUpTestSuite() {
        ASSERT_NE(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, 0) << IMG_GetError();
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    }
    static void TearDownTestSuite() {
        TTF_Quit();
        IMG_Quit();
    }
};

// Expects three card sets; each face picture must have card size in both languages, while the code
// pictures, one list per set and target, are checked only under res/.
TEST_F(ResourceFiles, EveryCardPictureHasCardSizeInBothLanguages) {
    const CardCatalogue& cat = CardCatalogue::get();
    ASSERT_EQ(cat.pictures.size(), 3u);
    for (const auto& set : cat.pictures) {
        for (const std::string& path : set) {
            EXPECT_TRUE(hasDesignSize(path, kCardW, kCardH));
            EXPECT_TRUE(hasDesignSize(english(path), kCardW, kCardH));
        }
    }
    for (const auto& set : cat.codePictures) {
        for (const auto& target : set) {
            for (const std::string& path : target)
                EXPECT_TRUE(hasDesignSize(path, kCardW, kCardH));
        }
    }
}

TEST_F(ResourceFiles, TabsAndTargetButtonsHaveTheirSizes) {
    const CardCatalogue& cat = CardCatalogue::get();
    // Each tab has an on and an off image, each checked in both languages; the target buttons
    // below exist only under res/.
    for (const auto& [on, off] : cat.tabImages) {
        EXPECT_TRUE(hasDesignSize(on, 85, 48));
        EXPECT_TRUE(hasDesignSize(off, 85, 48));
        EXPECT_TRUE(hasDesignSize(english(on), 85, 48));
        EXPECT_TRUE(hasDesignSize(english(off), 85, 48));
    }
    for (const TargetProfile& profile : cat.profiles) {
        EXPECT_TRUE(hasDesignSize(profile.targetButtonImage, 150, 96));
        EXPECT_TRUE(hasDesignSize(profile.targetButtonImageOn, 150, 96));
    }
}

struct Sized {
    const char* path;
    int w, h;
};

// The screens' images; their sizes place the buttons, rows and overlays.
const Sized kInterface[] = {
    {"res/alert_window_pink.png", 600, 360},
    {"res/alert_window_ok.png", 200, 72},
    {"res/alert_window_cancel.png", 200, 72},
    {"res/menuup.png", 200, 40},
    {"res/menudown.png", 200, 40},
    {"res/r_btn_add.png", 40, 40},
    {"res/r_btn_delete.png", 40, 40},
    {"res/r_card_clean.png", 90, 90},
    {"res/r_card_clean_on.png", 90, 90},
    {"res/r_card_flick.png", 40, 40},
    {"res/r_card_num.png", 50, 34},
    {"res/r_empty.png", 24, 24},
    {"res/r_field.png", 210, 128},
    {"res/r_field_no.png", 64, 128},
    {"res/r_loading.png", 80, 80},
    {"res/r_play.png", 110, 110},
    {"res_en/r_play.png", 110, 110},
    {"res/r_stop.png", 150, 96},
    {"res_en/r_stop.png", 150, 96},
    {"res/r_player.png", 170, 420},
    {"res/r_port.png", 40, 40},
    {"res/r_port_input.png", 300, 40},
    {"res/r_port_wifi.png", 40, 40},
    {"res/r_port_chosen.png", 28, 28},
    {"res/r_reload.png", 36, 36},
    {"res/r_recode_clean.png", 160, 80},
    {"res/r_recode_clean_cancel.png", 160, 80},
    {"res/r_record.png", 100, 50},
    {"res/r_record_back.png", 120, 70},
    {"res/r_record_beginning.png", 285, 285},
    {"res/r_record_selected.png", 330, 330},
    {"res/r_save_entry_back.png", 300, 214},
    {"res/r_setting.png", 80, 44},
    {"res/r_setting_back1.png", 100, 64},
    // The board on screen: the panel over the right of the field, the parts laid on it, the
    // mark around a row (its plate and head with 4 to spare) and the board selector's icon.
    {"res/r_sim_panel.png", 272, 600},
    {"res/r_sim_led_on.png", 72, 84},
    {"res/r_sim_led_off.png", 72, 84},
    {"res/r_sim_pin_on.png", 34, 34},
    {"res/r_sim_pin_off.png", 34, 34},
    {"res/r_sim_beep.png", 60, 60},
    {"res/r_sim_beep_on.png", 60, 60},
    {"res/r_sim_servo_arm.png", 24, 48},
    {"res/r_sim_car.png", 56, 56},
    {"res/r_sim_close.png", 36, 36},
    {"res/r_sim_row.png", 282, 136},
    {"res/r_port_sim.png", 40, 40},
};

TEST_F(ResourceFiles, InterfaceImagesHaveTheirSizes) {
    for (const Sized& s : kInterface)
        EXPECT_TRUE(hasDesignSize(s.path, s.w, s.h));
}

// The existing figures give 768 x 7.33, about 5629 units of field; 50 + 40 rows of 139 is 5610, so
// rows no taller than 139 fit, and no shorter than a card's 112 hold one.
TEST_F(ResourceFiles, LayoutFitsTheScreen) {
    // 40 rows below the 50-unit top margin of the 768 x 7.33 field
    const SurfacePtr plate = load("res/r_field_no.png");
    const SurfacePtr head = load("res/r_field.png");
    ASSERT_TRUE(plate && head);
    const double rowH = plate->h / double(kScale);
    EXPECT_LE(rowH, 139);
    EXPECT_LE(head->h / double(kScale), 139);
    EXPECT_GE(rowH, kCardH);
    // the row head holds a card 5 units in, and ends left of the right-hand column
    const double plateX = (1024 - 275) * 0.5 + 275 - 142;
    const double headLeft = plateX + plate->w / double(kScale) / 2;
    const double headRight = headLeft + head->w / double(kScale);
    // 5 + 200 = 205 units must fit in the head; a 420 px head gives 210.
    EXPECT_GE(head->w / double(kScale), 5 + kCardW);
    const SurfacePtr player = load("res/r_player.png");
    const SurfacePtr play = load("res/r_play.png");
    ASSERT_TRUE(player && play);
    // A 340 px player is 170 units, leaving 854 to the head's right; a 220 px play button with its
    // 30-unit gap leaves 884.
    EXPECT_LT(headRight, 1024 - player->w / double(kScale));
    EXPECT_LT(headRight, 1024 - play->w / double(kScale) - 30);
    // a palette card, 5 from the right edge, and its badge fit the 265-wide palette
    const SurfacePtr badge = load("res/r_card_num.png");
    ASSERT_TRUE(badge);
    // A 100 px badge is 50 units, so 5 + 200 + 50 = 255, inside 265.
    EXPECT_LE(5 + kCardW + badge->w / double(kScale), 265);
}

// A strip with one cell per character from first to last in ASCII order, glyphW x glyphH design
// units each; '.' to '9' is 12 cells, so a 24-unit glyph gives a 576 px strip.
struct Atlas {
    const char* path;
    int glyphW, glyphH;
    char first;
    char last;
};

const Atlas kAtlases[] = {
    {"res/r_input_num_jam_l.png", 24, 36, '.', '9'},   {"res/r_input_num_jam_s.png", 12, 18, '.', '9'},
    {"res/r_input_num_latte_l.png", 24, 36, '.', '9'}, {"res/r_field_num.png", 9, 11, '0', '9'},
    {"res/r_field_num_w.png", 9, 11, '0', '9'},
};

TEST_F(ResourceFiles, DigitAtlasesHaveWholeGlyphCells) {
    for (const Atlas& a : kAtlases) {
        SCOPED_TRACE(a.path);
        const SurfacePtr s = load(a.path);
        ASSERT_TRUE(s) << IMG_GetError();
        const int cellW = a.glyphW * kScale;
        const int cellH = a.glyphH * kScale;
        const int count = a.last - a.first + 1;
        EXPECT_EQ(s->w, cellW * count);
        EXPECT_EQ(s->h, cellH);
        // The bound keeps reads inside the surface even when the width check above has failed.
        for (int i = 0; i < count && (i + 1) * cellW <= s->w; ++i) {
            int ink = 0;
            bool edgeClear = true;
            for (int y = 0; y < std::min(cellH, s->h); ++y) {
                for (int x = 0; x < cellW; ++x) {
                    const uint8_t alpha = pixel(s.get(), i * cellW + x, y).a;
                    // Ink counts clearly opaque pixels; the first and last column of a cell must
                    // stay almost transparent, so each glyph lies wholly inside its own cell.
                    if (alpha > 128) ++ink;
                    if ((x == 0 || x == cellW - 1) && alpha > 16) edgeClear = false;
                }
            }
            EXPECT_GT(ink, 0) << "empty cell for '" << char(a.first + i) << "'";
            EXPECT_TRUE(edgeClear) << "'" << char(a.first + i) << "' touches its cell edge";
        }
    }
}

// A rectangle in a card picture's own pixels must be plain white, so a number label drawn there
// can be read. x, y are offsets of the box centre from the picture centre, y up, in design units.
::testing::AssertionResult isClearWhite(const std::string& path, const InputRect& r,
                                        double maxBottom = kCardH) {
    const SurfacePtr s = load(path);
    if (!s) return ::testing::AssertionFailure() << path << " does not decode";
    // Design y points up and image rows run down, so y is subtracted. For example, a 60 x 30 box
    // at x 0, y 0 has its centre at (100, 56) and covers pixels x 140 to 260 and y 82 to 142.
    const double cx = kCardW / 2.0 + r.x;
    const double cy = kCardH / 2.0 - r.y;
    const int x0 = int((cx - r.width / 2) * kScale);
    const int x1 = int((cx + r.width / 2) * kScale);
    const int y0 = int((cy - r.height / 2) * kScale);
    // maxBottom cuts off the box's lower edge in design units before scaling.
    const int y1 = int(std::min(cy + r.height / 2, maxBottom) * kScale);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgba p = pixel(s.get(), x, y);
            // Any pixel with alpha below 250 or a channel below 245 counts as drawn on.
            if (p.a < 250 || p.r < 245 || p.g < 245 || p.b < 245)
                return ::testing::AssertionFailure()
                       << path << " is not clear at pixel (" << x << ", " << y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Only entries with at least three boxes count as number cards: box 0 and box 1 lie on the face,
// box 2 on the code picture of the same target.
TEST_F(ResourceFiles, NumberCardsLeaveTheirLabelBoxesClear) {
    const CardCatalogue& cat = CardCatalogue::get();
    const int full = static_cast<int>(CardSet::full);
    int numberCards = 0;
    for (int t = 0; t < kTargetCount; ++t) {
        const auto& rects = cat.inputRects[full][t];
        for (size_t i = 0; i < rects.size(); ++i) {
            if (rects[i].size() < 3) continue;
            ++numberCards;
            SCOPED_TRACE(cat.pictures[full][i]);
            for (const std::string& face : {cat.pictures[full][i], english(cat.pictures[full][i])}) {
                EXPECT_TRUE(isClearWhite(face, rects[i][0]));
                // the small box reaches into the card's outline; above it the slot is white
                EXPECT_TRUE(isClearWhite(face, rects[i][1], kCardH - 5));
            }
            // The back is drawn mirrored and the back label sits at its box in the texture's
            // own coordinates, so the hole is found where the box says, in the file as stored.
            EXPECT_TRUE(isClearWhite(cat.codePictures[full][t][i], rects[i][2]));
        }
    }
    // Counted across every target of the full set, so this holds only while the catalogue keeps
    // exactly four such entries.
    EXPECT_EQ(numberCards, 4);
}

// file.csv must have no carriage return and must end with a newline; each line must be a "res/"
// path listed once whose English variant decodes at the same pixel size.
TEST_F(ResourceFiles, EnglishListNamesEveryWordedImageOnce) {
    std::string raw;
    const std::vector<std::string> lines = englishList(&raw);
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(raw.find('\r'), std::string::npos);
    EXPECT_EQ(raw.back(), '\n');
    std::set<std::string> listed;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        ASSERT_EQ(line.rfind("res/", 0), 0u);
        EXPECT_TRUE(listed.insert(line).second) << "listed twice";
        const SurfacePtr jp = load(line);
        const SurfacePtr en = load(english(line));
        ASSERT_TRUE(jp && en) << IMG_GetError();
        EXPECT_EQ(jp->w, en->w);
        EXPECT_EQ(jp->h, en->h);
    }
    const CardCatalogue& cat = CardCatalogue::get();
    // Lists the images that need an English variant: the play and stop buttons, every card face
    // and both images of every tab. The list must name exactly these, no more and no fewer.
    std::set<std::string> worded = {"res/r_play.png", "res/r_stop.png"};
    for (const auto& set : cat.pictures)
        worded.insert(set.begin(), set.end());
    for (const auto& [on, off] : cat.tabImages)
        worded.insert({on, off});
    EXPECT_EQ(listed, worded);
    // and no English variant lies unused
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / "res_en")) {
        if (!entry.is_regular_file()) continue;
        // Maps each English file back to its "res/" name with forward slashes, so it matches the
        // list on any platform.
        const std::string path = "res/" + fs::relative(entry.path(), kRoot / "res_en").generic_string();
        EXPECT_TRUE(listed.count(path)) << path << " is not in file.csv";
    }
}

// The licence file must lie beside the font; at size 20, every printable ASCII character must be
// present with one shared advance, and each kana tested must be exactly two of those wide.
TEST_F(ResourceFiles, ConsoleFontIsMonospaceWithKana) {
    const fs::path font = kRoot / "fonts/KestrelMono-1.2.ttf";
    EXPECT_TRUE(fs::exists(kRoot / "fonts/KestrelMono-1.2.LICENSE"));
    TTF_Font* f = TTF_OpenFont(font.string().c_str(), 20);
    ASSERT_NE(f, nullptr) << TTF_GetError();
    int ascii = -1;
    for (char32_t c = U' '; c <= U'~'; ++c) {
        ASSERT_TRUE(TTF_GlyphIsProvided32(f, c)) << int(c);
        int advance = 0;
        ASSERT_EQ(TTF_GlyphMetrics32(f, c, nullptr, nullptr, nullptr, nullptr, &advance), 0);
        // The space's advance, the first one measured, becomes the width every other character
        // must match.
        if (ascii < 0) ascii = advance;
        EXPECT_EQ(advance, ascii) << "'" << char(c) << "'";
    }
    for (char32_t c : {U'あ', U'を', U'ん', U'ア', U'ン', U'ー'}) {
        EXPECT_TRUE(TTF_GlyphIsProvided32(f, c)) << int(c);
        int advance = 0;
        TTF_GlyphMetrics32(f, c, nullptr, nullptr, nullptr, nullptr, &advance);
        // The kana's advance is read without checking TTF_GlyphMetrics32's result, so a glyph it
        // cannot measure leaves 0 and fails here.
        EXPECT_EQ(advance, 2 * ascii);
    }
    TTF_CloseFont(f);
}

} // namespace
