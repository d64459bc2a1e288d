#pragma once

#include "cards/ProgramGenerator.h"

#include <string>
#include <vector>

// One line of the program as the board is told it, and the field row it comes from.
struct ListingLine {
    int row = 0;
    std::string text; // without its line end

    bool operator==(const ListingLine&) const = default;
};

// The lines the generator makes from the rows of `field` for the current target, in order: with
// line numbers or indentation as the target has them, without the framing codes before and after.
// A row whose text runs over several lines gives several lines with the same row.
std::vector<ListingLine> listProgram(const CardField& field);
