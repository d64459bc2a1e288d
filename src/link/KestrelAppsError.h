#pragma once

#include <string>

// The failure report of a transfer, and what the editor should do about it.
struct KestrelAppsError {
    std::string title;
    std::string message;
    bool showMessage = false;
    bool revealPortBar = false;
    bool rescanPorts = false;

    // The link could not be opened.
    static KestrelAppsError openFailure();
    // A character could not be written.
    static KestrelAppsError writeFailure();
    // The user stopped the transfer: nothing to show.
    static KestrelAppsError cancellation();

    bool operator==(const KestrelAppsError&) const = default;
};
