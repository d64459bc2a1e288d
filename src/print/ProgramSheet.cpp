/*
 * Lays sheet content out on pages and writes it as a PDF through cairo. Fonts are loaded from
 * memory into FreeType faces wrapped as cairo faces, and card pictures are turned into cairo image
 * surfaces. writePdf first decides which rows go on which page, measuring the first page's head on
 * a throwaway surface, and then draws each page with Writer. Writer draws the heads, the rows, the
 * empty note and the footer. The PDF bytes collect in a string and are handed over only when cairo
 * reports no error.
 */
#include "print/ProgramSheet.h"

#include "engine/FileUtils.h"
#include "engine/Utf8.h"

#include <algorithm>
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <memory>

namespace {

// ---- layout, in points -------------------------------------------------------------------------
constexpr double kMargin = 40;
// Font sizes in points.
constexpr double kTitleSize = 22;
constexpr double kSubtitleSize = 10;
constexpr double kRunningTitleSize = 10;
constexpr double kFooterSize = 9;
constexpr double kNumberSize = 16;
constexpr double kCodeSize = 11;
// Distance between baselines of program text lines; a row's text block is this times its line
// count.
constexpr double kCodeLeading = 14;
// The card's box: a card is 200 by 112 design units, drawn 128 points wide.
constexpr double kCardWidth = 128;
// Width of the right-aligned line-number column, left of the card.
constexpr double kNumberWidth = 44;
constexpr double kGap = 14;
// Added above and below the tallest part of each row.
constexpr double kRowPadding = 6;

struct Rgb {
    double r, g, b;
};
// The heads, line numbers and program text are drawn in kInk, secondary text in kGrey, and the
// rules under the heads in kRule.
constexpr Rgb kInk{22 / 255.0, 52 / 255.0, 78 / 255.0};
constexpr Rgb kGrey{0.42, 0.45, 0.48};
constexpr Rgb kRule{105 / 255.0, 208 / 255.0, 238 / 255.0};

void setColour(cairo_t* cr, const Rgb& c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// ---- fonts ----------------------------------------------------------------------------------------

// One for the whole run: cairo keeps the faces of recent sheets in its caches, and they need
// their library until it lets them go. Printing happens on the main thread only.
FT_Library freeTypeLibrary() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

// Only the address of this key matters: it marks the user data that owns a face's LoadedFace.
const cairo_user_data_key_t kFaceKey{};

// A FreeType face over the file's bytes, read through our own file reader: FreeType would open
// the path in the system's code page on Windows, which fails on a folder named in Japanese.
struct LoadedFace {
    // FreeType reads the font from these bytes for the face's whole life, so they must outlive
    // `face`.
    std::vector<std::uint8_t> bytes;
    FT_Face face = nullptr;
    ~LoadedFace() {
        if (face) FT_Done_Face(face);
    }
};

// The largest font file taken: the Japanese system fonts are some 20 MB.
constexpr std::uintmax_t kMaxFontFile = 64u * 1024u * 1024u;

// A cairo face over a FreeType face of the file; the FreeType face lives as long as the cairo one.
cairo_font_face_t* openFace(FT_Library library, const engine::FontFile& file) {
    if (!library || file.path.empty()) return nullptr;
    auto loaded = std::make_unique<LoadedFace>();
    // Files over kMaxFontFile, or files that cannot be read, come back empty and give no face.
    loaded->bytes = engine::FileUtils::getInstance()->getDataFromFile(file.path, kMaxFontFile);
    if (loaded->bytes.empty() ||
        FT_New_Memory_Face(library, loaded->bytes.data(), static_cast<FT_Long>(loaded->bytes.size()),
                           file.index, &loaded->face) != 0)
        return nullptr;
    // The load flags are 0, so cairo applies its default FreeType loading options.
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(loaded->face, 0);
    if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(cairoFace, &kFaceKey, loaded.get(), [](void* f) {
            delete static_cast<LoadedFace*>(f);
        }) != CAIRO_STATUS_SUCCESS) {
        // If the user data could not be attached, `loaded` still owns the LoadedFace and frees it
        // on return.
        cairo_font_face_destroy(cairoFace);
        return nullptr;
    }
    // Ownership passes to cairo only once the destroy callback is attached.
    loaded.release();
    return cairoFace;
}

struct FaceDeleter {
    void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};
using Face = std::unique_ptr<cairo_font_face_t, FaceDeleter>;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

double textWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    // The advance, not the ink extent, so trailing spaces count toward the width.
    return extents.x_advance;
}

// The text, cut between whole characters and ended with an ellipsis, so that it fits the width.
std::string fitted(cairo_t* cr, const std::string& text, double width) {
    if (textWidth(cr, text) <= width) return text;
    std::string cut = text;
    // Trims from the end until the shorter text plus the ellipsis fits. If nothing fits, the
    // result is the ellipsis alone.
    while (!cut.empty()) {
        cut.pop_back();
        while (!cut.empty() && engine::isUtf8Continuation(cut.back()))
            cut.pop_back();
        if (textWidth(cr, cut + "…") <= width) break;
    }
    return cut + "…";
}

// ---- pictures -------------------------------------------------------------------------------------

// cairo's ARGB32: premultiplied, a native-endian word per pixel.
Surface imageSurface(const SheetPicture& picture) {
    // Rejects pictures whose byte count is not width * height * 4, so the copy below cannot read
    // past `rgba`.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
        return nullptr;
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    // cairo needs a flush before its pixel data is written directly, and mark_dirty after the
    // writes.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < picture.height; ++y) {
        // Rows are addressed through cairo's stride, which may be wider than width * 4.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        const std::uint8_t* in = picture.rgba.data() + static_cast<std::size_t>(y) * picture.width * 4;
        for (int x = 0; x < picture.width; ++x, in += 4) {
            const std::uint32_t a = in[3];
            // Rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) / 255 =
            // 100.
            const auto premultiplied = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            // RGBA input becomes alpha in the top byte, then red, green and blue.
            row[x] =
                (a << 24) | (premultiplied(in[0]) << 16) | (premultiplied(in[1]) << 8) | premultiplied(in[2]);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// ---- pages ----------------------------------------------------------------------------------------

class Writer {
  public:
    Writer(cairo_t* cr, const PaperSize& paper, cairo_font_face_t* text, cairo_font_face_t* code)
        : cr_(cr), paper_(paper), text_(text), code_(code) {}

    double rowHeight(const SheetRow& row, const std::vector<Surface>& pictures) const {
        double card = 0;
        // A missing or unusable picture leaves the card height at 0.
        if (row.picture >= 0 && row.picture < static_cast<int>(pictures.size()) && pictures[row.picture]) {
            const double w = cairo_image_surface_get_width(pictures[row.picture].get());
            const double h = cairo_image_surface_get_height(pictures[row.picture].get());
            // The card's height at kCardWidth: a 200 by 112 picture gives 128 * 112 / 200 = 71.68.
            card = kCardWidth * h / w;
        }
        // A row with no text is still given one line of height.
        const double lines = static_cast<double>(std::max<std::size_t>(row.text.size(), 1)) * kCodeLeading;
        // The tallest of card, text and number, plus padding: 71.68 for the card, 42 for three
        // lines and 16 for the number give 71.68 + 12 = 83.68.
        return std::max({card, lines, kNumberSize}) + 2 * kRowPadding;
    }

    // The first page's head: the title, over two lines when it is long, and what the sheet is.
    double firstHead(const SheetContent& content) {
        const double width = paper_.width - 2 * kMargin;
        useFont(text_, kTitleSize);
        setColour(cr_, kInk);
        // y is the baseline of the title's first line.
        double y = kMargin + kTitleSize;
        std::string rest = content.title;
        for (int line = 0; line < 2 && !rest.empty(); ++line) {
            // The first line breaks at a space where it can; the second line takes the rest and
            // ends it with an ellipsis if it does not fit.
            std::string shown = line == 1 ? fitted(cr_, rest, width) : breakAt(rest, width);
            cairo_move_to(cr_, kMargin, y);
            cairo_show_text(cr_, shown.c_str());
            // A break after a space keeps the space on the first line, so the second line starts
            // at the next word.
            rest = rest.substr(std::min(rest.size(), shown.size()));
            y += kTitleSize * 1.3;
        }
        useFont(text_, kSubtitleSize);
        setColour(cr_, kGrey);
        // The subtitle sits closer under the title than a full title line would.
        cairo_move_to(cr_, kMargin, y - kTitleSize * 0.3 + kSubtitleSize);
        cairo_show_text(cr_, fitted(cr_, content.subtitle, width).c_str());
        y += kSubtitleSize + 6;
        rule(y);
        // Returns where the first row starts, 4 points below the rule.
        return y + 4;
    }

    // Later pages: the title, small.
    double runningHead(const SheetContent& content) {
        useFont(text_, kRunningTitleSize);
        setColour(cr_, kGrey);
        cairo_move_to(cr_, kMargin, kMargin + kRunningTitleSize);
        cairo_show_text(cr_, fitted(cr_, content.title, paper_.width - 2 * kMargin).c_str());
        // The rows of later pages start at 40 + 10 + 8 + 4 = 62 points.
        const double y = kMargin + kRunningTitleSize + 8;
        rule(y);
        return y + 4;
    }

    void footer(int page, int pages) {
        useFont(text_, kFooterSize);
        setColour(cr_, kGrey);
        const std::string text = std::to_string(page) + " / " + std::to_string(pages);
        // Centred, with its baseline half a margin above the page's bottom edge.
        cairo_move_to(cr_, (paper_.width - textWidth(cr_, text)) / 2, paper_.height - kMargin / 2);
        cairo_show_text(cr_, text.c_str());
    }

    void row(const SheetRow& row, const std::vector<Surface>& pictures, double top, double height) {
        const double middle = top + height / 2;
        useFont(text_, kNumberSize);
        setColour(cr_, kInk);
        const std::string number = std::to_string(row.lineNumber);
        // Right-aligned to x = 84. The 0.35 lowers the baseline so that the digits look centred on
        // the row's middle.
        cairo_move_to(cr_, kMargin + kNumberWidth - textWidth(cr_, number), middle + kNumberSize * 0.35);
        cairo_show_text(cr_, number.c_str());

        // Card at x = 40 + 44 + 14 = 98. The text that follows starts at 98 + 128 + 14 = 240,
        // which leaves 595.28 - 40 - 240 = 315.28 points on A4.
        const double cardX = kMargin + kNumberWidth + kGap;
        if (row.picture >= 0 && row.picture < static_cast<int>(pictures.size()) && pictures[row.picture]) {
            cairo_surface_t* picture = pictures[row.picture].get();
            const double w = cairo_image_surface_get_width(picture);
            const double h = cairo_image_surface_get_height(picture);
            const double scale = kCardWidth / w;
            cairo_save(cr_);
            // The card is scaled to kCardWidth and centred vertically on the row's middle.
            cairo_translate(cr_, cardX, middle - h * scale / 2);
            cairo_scale(cr_, scale, scale);
            cairo_set_source_surface(cr_, picture, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
            cairo_paint(cr_);
            cairo_restore(cr_);
        }

        const double textX = cardX + kCardWidth + kGap;
        const double width = paper_.width - kMargin - textX;
        useFont(code_, kCodeSize);
        setColour(cr_, kInk);
        // Centres the block of lines on the row's middle: with 3 lines the first baseline is
        // middle - 14 + 3.85.
        double y = middle - kCodeLeading * (static_cast<double>(row.text.size()) - 1) / 2 + kCodeSize * 0.35;
        for (const std::string& line : row.text) {
            cairo_move_to(cr_, textX, y);
            cairo_show_text(cr_, fitted(cr_, line, width).c_str());
            y += kCodeLeading;
        }
        cairo_save(cr_);
        cairo_set_source_rgb(cr_, 0.88, 0.9, 0.92);
        cairo_set_line_width(cr_, 0.5);
        // A light separator along the row's bottom edge.
        cairo_move_to(cr_, kMargin, top + height);
        cairo_line_to(cr_, paper_.width - kMargin, top + height);
        cairo_stroke(cr_);
        cairo_restore(cr_);
    }

    void note(const std::string& text, double y) {
        // Only drawn when the sheet has no rows, 24 points below the head.
        useFont(text_, 12);
        setColour(cr_, kGrey);
        cairo_move_to(cr_, kMargin, y + 24);
        cairo_show_text(cr_, fitted(cr_, text, paper_.width - 2 * kMargin).c_str());
    }

  private:
    void useFont(cairo_font_face_t* face, double size) {
        cairo_set_font_face(cr_, face);
        cairo_set_font_size(cr_, size);
    }

    void rule(double y) {
        cairo_save(cr_);
        setColour(cr_, kRule);
        cairo_set_line_width(cr_, 1.5);
        cairo_move_to(cr_, kMargin, y);
        cairo_line_to(cr_, paper_.width - kMargin, y);
        cairo_stroke(cr_);
        cairo_restore(cr_);
    }

    // The longest head of the text that fits the width, broken after a space where there is one.
    std::string breakAt(const std::string& text, double width) {
        // Walks one whole UTF-8 character at a time and stops before the first character that
        // would overflow.
        if (textWidth(cr_, text) <= width) return text;
        std::string head;
        std::size_t at = 0;
        std::size_t lastSpace = std::string::npos;
        while (at < text.size()) {
            std::size_t next = at + 1;
            while (next < text.size() && engine::isUtf8Continuation(text[next]))
                ++next;
            if (textWidth(cr_, text.substr(0, next)) > width) break;
            // lastSpace is the position just after the space, so a break there keeps the space on
            // the first line.
            if (text[at] == ' ') lastSpace = next;
            at = next;
        }
        // Breaks at the last space only if it lies past half of what fits. If 20 characters fit, a
        // space ending at 15 is used, while one ending at 5 gives a break mid-word at 20.
        if (lastSpace != std::string::npos && lastSpace > at / 2) at = lastSpace;
        // At least one byte is taken, so the title always makes progress.
        return text.substr(0, std::max<std::size_t>(at, 1));
    }

    cairo_t* cr_;
    const PaperSize& paper_;
    cairo_font_face_t* text_;
    cairo_font_face_t* code_;
};

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    // The PDF stream's sink: cairo's output is added to the string, and writing never fails.
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

bool ProgramSheet::available() {
    return true;
}

bool ProgramSheet::writePdf(const SheetContent& content, const PaperSize& paper, const SheetFonts& fonts,
                            std::string& pdf, std::string& error) {
    // Both outputs are cleared first, so a failure leaves `pdf` empty.
    pdf.clear();
    error.clear();
    const Face text(openFace(freeTypeLibrary(), fonts.text));
    const Face code(fonts.code.path.empty() ? nullptr : openFace(freeTypeLibrary(), fonts.code));
    if (!text) {
        error = "no font to print with: " +
                (fonts.text.path.empty() ? std::string("none found") : fonts.text.path);
        return false;
    }
    // Without a usable code font, program text is set in the text font.
    cairo_font_face_t* codeFace = code ? code.get() : text.get();

    std::vector<Surface> pictures;
    pictures.reserve(content.pictures.size());
    for (const SheetPicture& picture : content.pictures)
        pictures.push_back(imageSurface(picture));

    std::string bytes;
    Surface surface(cairo_pdf_surface_create_for_stream(appendBytes, &bytes, paper.width, paper.height));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, content.title.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Kestrel Cards");
    cairo_t* cr = cairo_create(surface.get());
    Writer writer(cr, paper, text.get(), codeFace);

    // Rows to pages: as many as fit under each page's head and above its foot.
    const double bottom = paper.height - kMargin;
    // Starts with one empty page, so a sheet with no rows still gets a page for its note.
    std::vector<std::vector<std::size_t>> pages(1);
    {
        // The first page's head is measured by drawing it on a page that is then thrown away.
        cairo_surface_t* scratch = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
        cairo_t* measure = cairo_create(scratch);
        Writer probe(measure, paper, text.get(), codeFace);
        double y = probe.firstHead(content);
        const double laterTop = probe.runningHead(content);
        cairo_destroy(measure);
        cairo_surface_destroy(scratch);
        for (std::size_t i = 0; i < content.rows.size(); ++i) {
            const double height = writer.rowHeight(content.rows[i], pictures);
            // A new page is begun only when the current one already has a row, so a row taller
            // than a page still gets a page of its own.
            if (y + height > bottom && !pages.back().empty()) {
                pages.emplace_back();
                y = laterTop;
            }
            pages.back().push_back(i);
            y += height;
        }
    }

    const int count = static_cast<int>(pages.size());
    for (int page = 0; page < count; ++page) {
        double y = page == 0 ? writer.firstHead(content) : writer.runningHead(content);
        if (content.rows.empty()) writer.note(content.emptyNote, y);
        for (const std::size_t i : pages[static_cast<std::size_t>(page)]) {
            // Heights are measured the same way as in the paging pass, so the rows land exactly
            // where that pass planned them.
            const double height = writer.rowHeight(content.rows[i], pictures);
            writer.row(content.rows[i], pictures, y, height);
            y += height;
        }
        writer.footer(page + 1, count);
        cairo_show_page(cr);
    }
    // cairo's errors persist on the context and surface, so reading the status once after drawing
    // catches a failure from any earlier step.
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing flushes the last of the PDF into `bytes`; a failure shows up only in the surface's
    // status after this.
    cairo_surface_finish(surface.get());
    const cairo_status_t finished = cairo_surface_status(surface.get());
    if (drawn != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS) {
        error = std::string("the sheet could not be drawn: ") +
                cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : finished);
        return false;
    }
    pdf = std::move(bytes);
    return true;
}
