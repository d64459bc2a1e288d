#pragma once

#include "engine/Platform.h"
#include "print/PaperSize.h"

#include <cstdint>
#include <string>
#include <vector>

// A picture for the sheet: RGBA pixels, rows top first, not premultiplied.
struct SheetPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// One row of the program on the sheet: its line number, its card's picture and the lines of
// program text it gives.
struct SheetRow {
    int lineNumber = 0;
    // Into SheetContent::pictures; -1 for none.
    int picture = -1;
    std::vector<std::string> text;
};

// What a printed program shows, in the user's language.
struct SheetContent {
    std::string title;
    // Under the title: what the sheet is ("Program for jam boards").
    std::string subtitle;
    // In place of the rows when there are none.
    std::string emptyNote;
    // Card pictures, each drawn once however often it is used.
    std::vector<SheetPicture> pictures;
    std::vector<SheetRow> rows;
};

// The fonts of the sheet: the text's (Latin and Japanese) and the program text's (monospaced).
struct SheetFonts {
    engine::FontFile text;
    engine::FontFile code;
};

// Lays a program out on pages of a paper size and writes it as a PDF (cairo): the title, then the
// rows in order, each its line number, its card and its lines of program text, as many pages as
// they take, each numbered at its foot. The fonts are embedded (as subsets), so that Japanese text
// shows on any machine.
class ProgramSheet {
  public:
    // Whether this build makes PDFs (a Windows build without cairo does not).
    static bool available();
    // The PDF's bytes; false, with a line in `error`, when it could not be made (a font that
    // cannot be read, say).
    static bool writePdf(const SheetContent& content, const PaperSize& paper, const SheetFonts& fonts,
                         std::string& pdf, std::string& error);
};
