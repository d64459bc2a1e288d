/*
 * Merges a later Change into this one, so that several steps reach the views as one: card lists
 * are joined, each row ends in only one of the two row lists, and the flags are or-ed.
 */
#include "program/Change.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace program {

namespace {

template <typename T> void take(std::vector<T>& into, std::vector<T>& from) {
    // Duplicates are kept: a card moved in both changes gives two Move entries.
    into.insert(into.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// A row in only one of the lists, the last word being the later change's.
void settleRow(std::vector<int>& now, std::vector<int>& undone, const std::vector<int>& later) {
    for (const int row : later) {
        undone.erase(std::remove(undone.begin(), undone.end(), row), undone.end());
        if (std::find(now.begin(), now.end(), row) == now.end()) now.push_back(row);
    }
}

} // namespace

void Change::append(Change later) {
    take(added, later.added);
    take(removed, later.removed);
    take(moved, later.moved);
    settleRow(rowsTaken, rowsFreed, later.rowsTaken);
    // Example: this change took row 3 and the later one freed it; this call drops 3 from rowsTaken
    // and adds it to rowsFreed.
    settleRow(rowsFreed, rowsTaken, later.rowsFreed);
    take(values, later.values);
    take(restacked, later.restacked);
    linksChanged = linksChanged || later.linksChanged;
    targetChanged = targetChanged || later.targetChanged;
    refused = refused || later.refused;
    whole = whole || later.whole;
}

} // namespace program
