#pragma once

#include <cstddef>
#include <optional>

namespace sim {

// An open FOR loop of the jam board: enough to show its pass beside its card ("2 / 3").
struct ForLoop {
    char variable = 'A';
    int start = 0;
    int value = 0; // the variable now
    int limit = 0;
    int stepBy = 1;
    // Where the line of its FOR arrived (as runningInputOffset counts); nothing for a typed FOR.
    std::optional<std::size_t> inputOffset;

    // The pass running, from 1: how many steps the variable has gone from its start.
    int pass() const {
        if (stepBy == 0) return 1;
        return static_cast<int>((static_cast<long long>(value) - start) / stepBy + 1);
    }
    // How many passes the loop makes if nothing else changes its variable: at least one, as BASIC
    // runs the body before the first test; 0 for a loop that never ends (STEP 0 within its limit).
    int passes() const {
        if (stepBy == 0) return start <= limit ? 0 : 1;
        const long long span = static_cast<long long>(limit) - start;
        if ((stepBy > 0 && span < 0) || (stepBy < 0 && span > 0)) return 1;
        return static_cast<int>(span / stepBy + 1);
    }

    bool operator==(const ForLoop&) const = default;
};

} // namespace sim
