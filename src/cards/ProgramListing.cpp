/*
 * Drives a fresh ProgramGenerator to its end and splits each row chunk into lines tagged with that
 * row; framing chunks, whose lastRow is -1, are skipped.
 */
#include "cards/ProgramListing.h"

#include <string_view>

std::vector<ListingLine> listProgram(const CardField& field) {
    std::vector<ListingLine> lines;
    ProgramGenerator generator(field);
    while (const auto chunk = generator.next()) {
        const int row = generator.lastRow();
        if (row < 0) continue;
        std::string_view text = chunk->text;
        // A trailing newline empties text and ends the loop, so "A\r\n" gives the one line "A".
        while (!text.empty()) {
            const auto end = text.find('\n');
            std::string_view line = text.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines.push_back(ListingLine{row, std::string(line)});
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
    }
    return lines;
}
