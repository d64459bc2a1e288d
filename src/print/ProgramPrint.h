#pragma once

#include "print/PaperSize.h"
#include "print/ProgramSheet.h"
#include "program/Layout.h"

#include <string>

namespace program {
class Program;
}
struct SharedProgram;

// A program as a printed sheet: its rows with their cards and line numbers, and the program text
// for a target, laid out by ProgramSheet. Main thread: the cards are drawn by the engine.
class ProgramPrint {
  public:
    // The rows of a program in the editor, its text for `target` (jam 0, latte 1).
    static SheetContent content(const std::string& title, const program::Program& program, int target);
    // A shared program, its cards put on the field's rows as the editor would.
    static SheetContent content(const SharedProgram& shared, int target);
    // The platform's font for text, the app's console font for program text.
    static SheetFonts fonts();
    // The PDF of the content on this system's paper; false with a line in `error` when it cannot
    // be made.
    static bool pdf(const SheetContent& content, std::string& pdf, std::string& error);
    // The editor's field as the program model sees it: its 40 rows, their places and the cards'
    // sizes.
    static program::Layout fieldLayout();
};
