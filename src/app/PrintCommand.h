#pragma once

#include <string>
#include <vector>

// `kestrel-cards --print FILE.kcards OUT.pdf [--target jam|latte]`: the shared program as a
// printed sheet, without a window (the engine draws the cards off screen). The target's program
// text is the one the file was shared with, unless named. 0 when the PDF was written; otherwise a
// line on the standard error and 1 (2 for arguments that make no command).
int runPrintCommand(const std::vector<std::string>& arguments);
