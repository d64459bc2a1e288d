// Run and stop: the transfer of the field's program (or of the stop sequence) on a worker
// thread, and the overlays that cover the editor meanwhile.
#include "field/RunControls.h"

#include "cards/DeviceManager.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/MessageBox.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "field/BoardChooser.h"
#include "field/EditorButton.h"
#include "field/FieldSimulator.h"
#include "field/LinkInUse.h"
#include "field/WorkerLifeline.h"
#include "link/KestrelAppsError.h"
#include "link/KestrelCardSerialManager.h"
#include "link/Transfer.h"
#include "locale/LanguageManager.h"
#include "widgets/CardSprite.h"
#include "widgets/PressButton.h"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// The TTF console font is used only for the jam target; the system font below serves every other
// target and a missing font file.
constexpr const char* kConsoleFont = "fonts/KestrelMono-1.2.ttf";
constexpr const char* kConsoleSystemFont = "HiraKakuProN-W6";
constexpr float kConsoleFontSize = 20;
// The name marks a sending overlay whose transfer has finished; finishSendingOverlay and
// isTransferFinished test it.
constexpr const char* kFinishedOverlay = "finished";

// The field as it was when the run started. The worker reads this copy, never the scene, so a
// scene that goes away mid-transfer leaves nothing behind for it to read.
class FieldSnapshot : public CardField {
  public:
    // Copies, for each row, every slot's optional card just as the field returns it.
    explicit FieldSnapshot(const CardField& field) {
        rows_.resize(static_cast<size_t>(field.rowCount()));
        for (int row = 0; row < field.rowCount(); ++row)
            for (int slot = 0; slot < field.slotCount(row); ++slot)
                rows_[static_cast<size_t>(row)].push_back(field.placedCard(row, slot));
    }
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    int slotCount(int row) const override {
        // An out-of-range row has no slots, so placedCard's slot check below also turns away bad
        // rows.
        if (row < 0 || row >= rowCount()) return 0;
        return static_cast<int>(rows_[static_cast<size_t>(row)].size());
    }
    std::optional<PlacedCard> placedCard(int row, int slot) const override {
        if (slot < 0 || slot >= slotCount(row)) return std::nullopt;
        return rows_[static_cast<size_t>(row)][static_cast<size_t>(slot)];
    }

  private:
    std::vector<std::vector<std::optional<PlacedCard>>> rows_;
};

// Ends the walk of the program once the transfer is cancelled, so a cancel that falls between
// two chunks sends nothing more.
class CancellableChunks : public ChunkSource {
  public:
    // Holds references only: the inner source and the flag must outlive the chunks, as the
    // worker's stack and ticket do here.
    CancellableChunks(ChunkSource& inner, const std::atomic<bool>& cancel) : inner_(inner), cancel_(cancel) {}
    void reset() override { inner_.reset(); }
    std::optional<TextChunk> next() override {
        // A relaxed load is enough, since the flag publishes no other data.
        if (cancel_.load(std::memory_order_relaxed)) return std::nullopt;
        return inner_.next();
    }

  private:
    ChunkSource& inner_;
    const std::atomic<bool>& cancel_;
};

// A touch listener on `node` that takes every touch, so nothing below reacts.
void swallowAllTouches(Node* node) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    node->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
}

// Null when the image is missing, so callers check it. Turning 45 degrees every 0.2 seconds makes
// 225 degrees a second.
Sprite* spinner(const Size& around) {
    auto* sprite = Sprite::create("res/r_loading.png");
    if (!sprite) return nullptr;
    sprite->setPosition(around.width / 2, around.height / 2);
    sprite->runAction(RepeatForever::create(RotateBy::create(0.2f, 45)));
    return sprite;
}

// Drops a node and the listeners registered on it.
void discard(Node* node) {
    // Listeners go before the node, so none outlives it on the dispatcher.
    node->getEventDispatcher()->removeEventListenersForTarget(node);
    node->stopAllActions();
    node->removeFromParent();
}

} // namespace

RunControls::RunControls(Node& host, const CardField& program, FieldSimulator& simulator,
                         WorkerLifeline& lifeline, const Size& designSize)
    : host_(host), program_(program), simulator_(simulator), lifeline_(lifeline), designSize_(designSize) {
    // Built for the design size; the editor moves them to the window's edge.
    const float W = designSize_.width;
    const float H = designSize_.height;
    player = Sprite::create("res/r_player.png");
    // The player sits flush with the right edge at mid-height; play is 30 points in, stop 10
    // points in and 120 below the middle.
    player->setPosition(W - player->getContentSize().width / 2, H / 2);
    auto* language = LanguageManager::getInstance();
    playButton = CardSprite::create(language->getResourcePath("res/r_play.png"));
    playButton->setPosition(W - playButton->getContentSize().width / 2 - 30, H / 2);
    stopButton = Sprite::create(language->getResourcePath("res/r_stop.png"));
    stopButton->setPosition(W - stopButton->getContentSize().width / 2 - 10, H / 2 - 120);
    host_.addChild(player);
    host_.addChild(playButton);
    host_.addChild(stopButton);
}

void RunControls::listen() {
    // The player takes touches on it, so the field under it doesn't react.
    EditorButton::takeTouchesOn(player);
    EditorButton::listen(playButton, [this] {
        // A refused run returns before beforeRun, so that hook runs only for runs that go ahead.
        if (refusesRun && refusesRun()) return;
        if (beforeRun) beforeRun();
        runProgram();
    });
    auto* stopListener = EditorButton::listen(stopButton, [this] { stopProgram(); });
    // The stop listener's own began test is kept and runs only while the stop button is visible,
    // so a hidden button takes no touch.
    const auto standardBegan = stopListener->onTouchBegan;
    stopListener->onTouchBegan = [this, standardBegan](Touch* touch, Event* event) {
        return stopButton->isVisible() && standardBegan(touch, event);
    };
}

// With no board chosen the board list is shown and null returned, so run and stop do nothing.
std::optional<LinkKind> RunControls::chosenLink() {
    const PortListing listing = BoardChooser::boardRegistry()->getPortListing();
    if (const PortEntry* chosen = listing.chosenEntry()) return chosen->linkKind;
    if (showBoards) showBoards();
    return std::nullopt;
}

void RunControls::runProgram() {
    // Cleared at every start, so an earlier cancel doesn't mark this transfer.
    cancelRequested = false;
    KestrelCardSerialManager* registry = BoardChooser::boardRegistry();
    const std::optional<LinkKind> link = chosenLink();
    if (!link) return;
    // The board on screen takes the program at once: no overlay, no worker.
    if (*link == LinkKind::simulator) {
        simulator_.run();
        return;
    }
    showSendingOverlay();

    // The callback given to the lifeline cancels the registry's pending writes.
    auto ticket = lifeline_.issueTransfer([registry] { registry->cancelWrites(); });
    // Shared and captured by the worker, the snapshot lives as long as the worker's closure does.
    auto field = std::make_shared<const FieldSnapshot>(program_);
    WorkerLifeline::launch([this, ticket, registry, field] {
        // Run and stop transfers lock the same mutex, so they never interleave on the link.
        const std::lock_guard link(linkInUse());
        // Each character the transfer echoes is posted through the ticket; appendConsoleChar adds
        // it to the console on the scene's side.
        const auto echo = [this, &ticket](char c) {
            WorkerLifeline::post(ticket, [this, c] { appendConsoleChar(c); });
        };
        Transfer transfer(*registry, ticket->cancel, echo);
        ProgramGenerator generator(*field);
        CancellableChunks chunks(generator, ticket->cancel);
        // An error posts its message before the finish, so the overlay turns tappable after the
        // message appears; success posts only the finish.
        transfer.sendProgram(
            chunks,
            [this, &ticket](const KestrelAppsError& error) {
                WorkerLifeline::post(ticket, [this, error] { showTransferError(error); });
                WorkerLifeline::post(ticket, [this] { finishSendingOverlay(); });
            },
            [this, &ticket] { WorkerLifeline::post(ticket, [this] { finishSendingOverlay(); }); });
        ticket->transferOver();
    });
}

void RunControls::stopProgram() {
    cancelRequested = false;
    KestrelCardSerialManager* registry = BoardChooser::boardRegistry();
    const std::optional<LinkKind> link = chosenLink();
    if (!link) return;
    if (*link == LinkKind::simulator) {
        simulator_.stop();
        return;
    }
    // A stop has no console and no stop button; a grey overlay with a spinner covers the editor
    // until the worker posts its end.
    showLoadingOverlay();

    auto ticket = lifeline_.issueTransfer([registry] { registry->cancelWrites(); });
    WorkerLifeline::launch([this, ticket, registry] {
        const std::lock_guard link(linkInUse());
        Transfer transfer(*registry, ticket->cancel, {});
        transfer.sendStopSequence(
            [this, &ticket](const KestrelAppsError& error) {
                WorkerLifeline::post(ticket, [this, error] { showTransferError(error); });
                WorkerLifeline::post(ticket, [this] { removeLoadingOverlay(); });
            },
            [this, &ticket] { WorkerLifeline::post(ticket, [this] { removeLoadingOverlay(); }); });
        ticket->transferOver();
    });
}

void RunControls::showLoadingOverlay() {
    // An earlier overlay is removed first, so repeated stops don't stack overlays.
    removeLoadingOverlay();
    const Size visible = Director::getInstance()->getVisibleSize();
    loadingOverlay = LayerColor::create(Color4B(64, 64, 64, 64), visible.width, visible.height);
    host_.addChild(loadingOverlay);
    if (Sprite* turning = spinner(loadingOverlay->getContentSize())) loadingOverlay->addChild(turning);
    swallowAllTouches(loadingOverlay);
}

void RunControls::removeLoadingOverlay() {
    if (!loadingOverlay) return;
    discard(loadingOverlay);
    loadingOverlay = nullptr;
}

void RunControls::showSendingOverlay() {
    // Closing first drops any earlier overlay and its console, so each run starts with an empty
    // console.
    closeSendingOverlay();
    const Size visible = Director::getInstance()->getVisibleSize();

    sendingOverlay = LayerColor::create(Color4B(0, 0, 0, 128), visible.width, visible.height);
    host_.addChild(sendingOverlay);
    swallowAllTouches(sendingOverlay);

    overlayStopButton = Sprite::create(LanguageManager::getInstance()->getResourcePath("res/r_stop.png"));
    if (overlayStopButton) {
        const Size s = overlayStopButton->getContentSize();
        overlayStopButton->setPosition(visible.width - s.width / 2 - 10, visible.height / 2 - 120);
        sendingOverlay->addChild(overlayStopButton);
        Sprite* button = overlayStopButton;
        PressButton::listen(
            button,
            [button](const Vec2& location) {
                return button->isVisible() && worldRect(button).containsPoint(location);
            },
            [this] {
                // Deferred through an action on the host, so the button's own listener isn't
                // discarded while it is still handling the press. The overlay is finished before
                // the flag is set and the transfer cancelled.
                host_.runAction(CallFunc::create([this] {
                    finishSendingOverlay();
                    cancelRequested = true;
                    lifeline_.cancelTransfer();
                }));
            });
    }

    if (DeviceManager::getInstance()->target.load() == static_cast<int>(Target::jam))
        consoleLabel = Label::createWithTTF("", kConsoleFont, kConsoleFontSize);
    // A missing console font still leaves a console to read.
    if (!consoleLabel) consoleLabel = Label::createWithSystemFont("", kConsoleSystemFont, kConsoleFontSize);
    // Anchored at its lower-left corner, 50 points in from the overlay's corner.
    consoleLabel->setAnchorPoint(Vec2(0, 0));
    consoleLabel->setAlignment(TextHAlignment::LEFT, TextVAlignment::TOP);
    consoleLabel->setPosition(50, 50);
    sendingOverlay->addChild(consoleLabel);

    sendingSpinner = spinner(sendingOverlay->getContentSize());
    if (sendingSpinner) sendingOverlay->addChild(sendingSpinner);
}

// After the overlay closes the label is null, so late echoes are dropped. Each character rebuilds
// the whole string.
void RunControls::appendConsoleChar(char c) {
    if (!consoleLabel) return;
    consoleLabel->setString(consoleLabel->getString() + c);
}

void RunControls::finishSendingOverlay() {
    // A cancelled transfer finishes twice: at the cancel and at the worker's end. Replacing the tap
    // listener the second time would lose a tap pressed in between.
    if (!sendingOverlay || sendingOverlay->getName() == kFinishedOverlay) return;
    sendingOverlay->setName(kFinishedOverlay);
    // The swallow-all listener goes; the new one claims only touches inside the overlay and closes
    // it when the finger lifts inside too.
    host_.getEventDispatcher()->removeEventListenersForTarget(sendingOverlay);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event*) {
        return sendingOverlay && worldRect(sendingOverlay).containsPoint(touch->getLocation());
    };
    listener->onTouchEnded = [this](Touch* touch, Event*) {
        if (sendingOverlay && worldRect(sendingOverlay).containsPoint(touch->getLocation()))
            closeSendingOverlay();
    };
    host_.getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, sendingOverlay);

    // The stop button and spinner go, while the console stays for reading until the overlay is
    // tapped.
    if (overlayStopButton) {
        discard(overlayStopButton);
        overlayStopButton = nullptr;
    }
    if (sendingSpinner) {
        discard(sendingSpinner);
        sendingSpinner = nullptr;
    }
}

bool RunControls::isTransferFinished() const {
    return sendingOverlay && sendingOverlay->getName() == kFinishedOverlay;
}

// Children are discarded before the overlay; the console label is the overlay's child, so only its
// pointer is cleared.
void RunControls::closeSendingOverlay() {
    if (overlayStopButton) {
        discard(overlayStopButton);
        overlayStopButton = nullptr;
    }
    if (sendingSpinner) {
        discard(sendingSpinner);
        sendingSpinner = nullptr;
    }
    if (sendingOverlay) {
        discard(sendingOverlay);
        sendingOverlay = nullptr;
    }
    consoleLabel = nullptr;
}

void RunControls::showTransferError(const KestrelAppsError& error) {
    // Each flag is handled on its own, so one error can show a message, rescan the ports and
    // reveal the port bar.
    if (error.showMessage) engine::MessageBox(error.message, error.title);
    if (error.rescanPorts && searchBoards) searchBoards();
    if (error.revealPortBar && showBoards) showBoards();
}
