#pragma once

#include <optional>
#include <string>
#include <vector>

namespace program {

// One card as a program file keeps it: whole units for its place, and what it held when it was
// stored. Read from a file, "row" and "links" may be missing (an older file) or not numbers (a
// damaged one): then they are left empty here and the program judges the card by its place.
struct StoredCard {
    int tab = 0;
    int index = 0;
    int x = 0;
    int y = 0;
    int zOrder = 0;
    std::string value;
    // The row the card held, -1 for a loose card; empty when the entry does not say as a number.
    std::optional<long long> row;
    // The cards it was linked to, by their places in the file, -1 for none; an entry that is not a
    // number is empty. The whole list is empty when the entry has no list.
    std::optional<std::vector<std::optional<long long>>> links;

    bool operator==(const StoredCard&) const = default;
};

} // namespace program
