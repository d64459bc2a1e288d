/*
 * Puts the Share and Print buttons on the bar's band at fixed x, in its vertical middle. Print is
 * made only when `ProgramSheet::available()` is true, and either button stays null if its image
 * fails to load. `listen` forwards taps to `onShare` and `onPrint`, if they are set. `showResult`
 * replaces the notice under a fixed name on the host, so only one notice is added at a time.
 */
#include "field/ShareButtons.h"

#include "engine/Sprite.h"
#include "field/EditorButton.h"
#include "print/ProgramSheet.h"
#include "save/ShareFolder.h"
#include "share/ShareNotice.h"

using namespace engine;

namespace {

// Right of the board selector and its search button, on the bar's band.
constexpr float kShareX = 850;
constexpr float kPrintX = 920;
constexpr float kBandMiddle = 60;
const char* const kNoticeName = "shareNotice";

} // namespace

ShareButtons::ShareButtons(Node& host, Node& bar) : host_(host) {
    shareButton = Sprite::create("res/r_share.png");
    if (shareButton) {
        shareButton->setPosition(kShareX, kBandMiddle);
        bar.addChild(shareButton);
    }
    // A build that cannot make PDFs shows no Print button.
    if (ProgramSheet::available()) printButton = Sprite::create("res/r_print.png");
    if (printButton) {
        printButton->setPosition(kPrintX, kBandMiddle);
        bar.addChild(printButton);
    }
}

void ShareButtons::listen() {
    if (shareButton)
        EditorButton::listen(shareButton, [this] {
            if (onShare) onShare();
        });
    if (printButton)
        EditorButton::listen(printButton, [this] {
            if (onPrint) onPrint();
        });
}

void ShareButtons::showResult(bool ok, const std::string& message) {
    // Any earlier notice is closed before the new one is added, so notices do not pile up over the
    // editor.
    if (Node* old = host_.getChildByName(kNoticeName))
        if (auto* notice = dynamic_cast<ShareNotice*>(old)) notice->close();
    // The shared folder's path goes to the notice only on success; after a failure it gets an
    // empty path with the message.
    ShareNotice* notice = ShareNotice::create(message, ok ? ShareFolder::shownPath() : std::string());
    // If the notice cannot be created, the earlier one is still closed and nothing new is shown.
    if (notice == nullptr) return;
    notice->setName(kNoticeName);
    host_.addChild(notice);
}
