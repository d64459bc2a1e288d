/*
 * Does the browser's sharing on behalf of one SaveScene, through a reference it keeps. Files named
 * at launch wait in a static list until the first browser's start() takes them in, and dropped
 * files arrive as custom events. Both paths go through takeIn, which imports the files, rebuilds
 * the row when anything was taken and shows a notice. shareSelection writes each chosen record for
 * the device's current target. showNotice keeps at most one notice on the scene by closing the
 * last one before adding a new one.
 */
#include "browser/BrowserSharing.h"

#include "browser/SaveScene.h"
#include "cards/DeviceManager.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/FileDrop.h"
#include "engine/Layer.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "locale/LanguageManager.h"
#include "save/SaveData.h"
#include "share/ShareActions.h"
#include "share/ShareNotice.h"
#include "widgets/PressButton.h"

#include <utility>

using namespace engine;

namespace {

// A function-local static, shared by every BrowserSharing and created on first use.
std::vector<std::string>& filesToOpen() {
    static std::vector<std::string> files;
    return files;
}

// Marks the current notice on the scene so that the next one can find it and close it.
const char* const kNoticeName = "shareNotice";

} // namespace

BrowserSharing::BrowserSharing(SaveScene& scene) : scene_(scene) {}

void BrowserSharing::setFilesToOpen(std::vector<std::string> paths) {
    filesToOpen() = std::move(paths);
}

void BrowserSharing::start() {
    auto* drops = EventListenerCustom::create(kFilesDroppedEvent, [this](EventCustom* event) {
        // A drop event with no user data is ignored.
        if (const auto* dropped = static_cast<const FilesDropped*>(event->getUserData()))
            takeIn(dropped->paths);
    });
    scene_.getEventDispatcher()->addEventListenerWithSceneGraphPriority(drops, &scene_);
    // std::exchange hands the list over and leaves it empty. Only the first browser to start takes
    // the files in; a browser built again later, after a return from the editor, finds the list
    // empty.
    if (!filesToOpen().empty()) takeIn(std::exchange(filesToOpen(), {}));
}

Node* BrowserSharing::addShareButton(Layer* overlay, float x, float y) {
    Sprite* button = Sprite::create("res/r_recode_share.png");
    // A missing image still gives a button, with an empty sprite.
    if (button == nullptr) button = Sprite::create();
    button->setPosition(x, y);
    overlay->addChild(button);
    PressButton::listen(
        button, [button](const Vec2& location) { return worldRect(button).containsPoint(location); },
        [this] { shareSelection(); });
    return button;
}

void BrowserSharing::shareSelection() {
    // The selection is copied first because it is cleared after the loop. An empty selection shows
    // no notice at all.
    std::vector<RefPtr<SaveData>> chosen(scene_.selection.begin(), scene_.selection.end());
    if (chosen.empty()) return;
    // Read once, so every program in one share uses the same target.
    const int target = DeviceManager::getInstance()->target.load();
    std::string message;
    bool anyWritten = false;
    for (const RefPtr<SaveData>& record : chosen) {
        const ShareActions::Result result = ShareActions::share(record.get(), target);
        // One success is enough to offer the folder; the messages are joined one per line.
        anyWritten = anyWritten || result.ok;
        if (!message.empty()) message += "\n";
        message += result.message;
    }
    scene_.selection.clear();
    scene_.setDeleteMode(false);
    // The folder goes to the notice only when at least one file was written; otherwise it gets an
    // empty string.
    showNotice(message, anyWritten ? ShareFolder::shownPath() : std::string());
}

void BrowserSharing::takeIn(const std::vector<std::string>& paths) {
    // An empty list cancels no rename and shows no notice.
    if (paths.empty()) return;
    // The row is made again: a rename open on one of its items ends unchanged.
    scene_.cancelRename();
    const std::vector<ShareActions::Imported> imported = ShareActions::importFiles(paths);
    // Nothing taken leaves the row, the scroll position and delete mode as they were.
    if (ShareActions::anyTaken(imported)) {
        // The new programs are first in the row: show its start.
        if (scene_.deleteMode) {
            scene_.selection.clear();
            scene_.setDeleteMode(false);
        }
        SaveScene::savedScrollX = 0;
        scene_.rebuildList();
    }
    // The notice is shown even when nothing was taken, to say why.
    showNotice(ShareActions::describe(imported), std::string());
}

void BrowserSharing::showNotice(const std::string& message, const std::string& folder) {
    // Only a ShareNotice is closed; a child of another type with the same name is left alone.
    if (Node* old = scene_.getChildByName(kNoticeName))
        if (auto* notice = dynamic_cast<ShareNotice*>(old)) notice->close();
    ShareNotice* notice = ShareNotice::create(message, folder);
    // If creation fails, the old notice is still closed and none takes its place.
    if (notice == nullptr) return;
    notice->setName(kNoticeName);
    scene_.addChild(notice);
}
