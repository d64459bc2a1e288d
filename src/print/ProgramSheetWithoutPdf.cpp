#include "print/ProgramSheet.h"

// A build without cairo: no sheet, and a reason for whoever asked.
bool ProgramSheet::available() {
    return false;
}

bool ProgramSheet::writePdf(const SheetContent&, const PaperSize&, const SheetFonts&, std::string& pdf,
                            std::string& error) {
    pdf.clear();
    error = "this build of Kestrel Cards cannot print (it was made without cairo)";
    return false;
}
