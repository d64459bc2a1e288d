/*
 * Builds the transfer failure reports. Each title and message is picked in the app's language at
 * the moment the report is made.
 */
#include "link/KestrelAppsError.h"

#include "locale/LanguageManager.h"

KestrelAppsError KestrelAppsError::openFailure() {
    const LanguageManager* language = LanguageManager::getInstance();
    KestrelAppsError error;
    error.title = language->getText("しっぱい", "Failed");
    error.message = language->getText("せつぞくしなおしてください。", "Please connect again.");
    error.showMessage = true;
    error.revealPortBar = true;
    return error;
}

KestrelAppsError KestrelAppsError::writeFailure() {
    const LanguageManager* language = LanguageManager::getInstance();
    KestrelAppsError error;
    error.title = language->getText("しっぱい", "Failed");
    error.message = language->getText("せつぞくにしっぱいしました。", "Connection failed.");
    error.showMessage = true;
    error.revealPortBar = true;
    // Only a failed write asks for a port rescan; both failures show the message and reveal the
    // port bar.
    error.rescanPorts = true;
    return error;
}

KestrelAppsError KestrelAppsError::cancellation() {
    // Every field is left empty or false, so nothing is shown.
    return {};
}
