/*
 * Shows a modal card over the whole 1024×768 scene with a message. When a folder is given, the
 * card also shows that folder's text and a button that opens the share folder. init() sizes the
 * card from its labels and sets up touch and key listeners; a touch off the button, or Escape or
 * Enter, calls close(), which detaches the notice and then runs onClosed. How the folder is opened
 * is held in one static shared by every notice and set through setFolderOpener; the application's
 * openURL is used while it is empty.
 */
#include "share/ShareNotice.h"

#include "engine/Application.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/Touch.h"
#include "locale/LanguageManager.h"
#include "save/ShareFolder.h"
#include "widgets/Theme.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

constexpr float kWidth = 640;
constexpr float kPadding = 24;
constexpr float kRim = 4;
constexpr float kMessageSize = 24;
constexpr float kFolderSize = 18;
constexpr float kButtonHeight = 56;
constexpr float kGap = 14;

std::function<bool(const std::string&)>& folderOpener() {
    // One opener for the whole program, outliving any single notice; empty until setFolderOpener
    // is called.
    static std::function<bool(const std::string&)> opener;
    return opener;
}

// A text that never leaves the card: wrapped at its width, and squeezed should a word be wider.
Label* cardText(const std::string& text, float size, Color3B colour) {
    // Wraps at the card's inner width, 640 − 2×24 = 592; a line still wider, such as one long
    // word, is scaled to fit: 740 wide gives scale 0.8.
    Label* label =
        Label::createWithSystemFont(text, "", size, Size(kWidth - 2 * kPadding, 0), TextHAlignment::CENTER);
    label->setTextColor(theme::opaque(colour));
    const float width = label->getContentSize().width;
    if (width > kWidth - 2 * kPadding) label->setScale((kWidth - 2 * kPadding) / width);
    return label;
}

} // namespace

ShareNotice* ShareNotice::create(const std::string& message, const std::string& folder) {
    auto* notice = new ShareNotice();
    // On success the node is handed to autorelease; on failure it is deleted and null returned.
    if (notice->init(message, folder)) {
        notice->autorelease();
        return notice;
    }
    delete notice;
    return nullptr;
}

void ShareNotice::setFolderOpener(std::function<bool(const std::string& url)> opener) {
    folderOpener() = std::move(opener);
}

bool ShareNotice::init(const std::string& message, const std::string& folder) {
    if (!Layer::init()) return false;
    folder_ = folder;
    const LanguageManager* language = LanguageManager::getInstance();
    // A translucent black layer over the whole scene dims what is behind the card.
    addChild(LayerColor::create(Color4B(0, 0, 0, 110), 1024, 768));

    messageLabel = cardText(message, kMessageSize, theme::kInk);
    // Height is taken after any squeeze from cardText, so a scaled label takes only the room it
    // shows.
    const float messageHeight = messageLabel->getContentSize().height * messageLabel->getScaleY();
    float height = kPadding * 2 + messageHeight;
    float folderHeight = 0;
    if (!folder.empty()) {
        folderLabel = cardText(folder, kFolderSize, theme::kQuietInk);
        folderHeight = folderLabel->getContentSize().height * folderLabel->getScaleY();
        // Example: a 60-high message and a 22-high folder give 48 + 60 + 14 + 22 + 14 + 56 = 214;
        // without a folder it is 108.
        height += kGap + folderHeight + kGap + kButtonHeight;
    }
    height = std::ceil(height);
    panel = LayerColor::create(theme::opaque(theme::kInk), kWidth, height);
    // The ink panel shows as a 4-point rim around the paper fill inset within it.
    LayerColor* fill = LayerColor::create(theme::opaque(theme::kPaper), kWidth - 2 * kRim, height - 2 * kRim);
    fill->setPosition(kRim, kRim);
    panel->addChild(fill);
    // Centred in the 1024×768 scene, rounded to whole points.
    panel->setPosition(std::round((1024 - kWidth) / 2), std::round((768 - height) / 2));
    addChild(panel);

    // Labels are centred on their positions, so each y is a middle: the message's top sits
    // kPadding below the card's top edge.
    float y = height - kPadding - messageHeight / 2;
    messageLabel->setPosition(kWidth / 2, y);
    panel->addChild(messageLabel);
    if (folderLabel) {
        y -= messageHeight / 2 + kGap + folderHeight / 2;
        folderLabel->setPosition(kWidth / 2, y);
        panel->addChild(folderLabel);
        Label* caption =
            Label::createWithSystemFont(language->getText("フォルダを ひらく", "Open folder"), "", 24);
        caption->setTextColor(theme::opaque(theme::kPaper));
        // The button is at least 240 wide, or the caption's width plus 24 on each side.
        const float buttonWidth = std::max(240.0f, std::ceil(caption->getContentSize().width) + 48);
        openButton = LayerColor::create(theme::opaque(theme::kDeepBlue), buttonWidth, kButtonHeight);
        // The button sits kPadding above the card's bottom edge, below the folder text.
        openButton->setPosition(std::round((kWidth - buttonWidth) / 2), kPadding);
        // Cascading opacity dims the caption together with the button while it is pressed.
        openButton->setCascadeOpacityEnabled(true);
        caption->setPosition(buttonWidth / 2, kButtonHeight / 2);
        openButton->addChild(caption);
        panel->addChild(openButton);
    }

    // Modal: every touch is the notice's; one on the button opens the folder, any other closes.
    auto* touches = EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](Touch* touch, Event*) {
        if (openButton && worldRect(openButton).containsPoint(touch->getLocation()))
            openButton->setOpacity(192);
        // Returning true claims every touch, and with swallowing on, lower listeners don't get
        // them.
        return true;
    };
    touches->onTouchEnded = [this](Touch* touch, Event*) {
        const bool onButton = openButton && worldRect(openButton).containsPoint(touch->getLocation());
        // Opacity is restored whether or not the touch ended on the button.
        if (openButton) openButton->setOpacity(255);
        if (!onButton) {
            close();
            return;
        }
        // The address comes from the share folder's own path, not the folder text shown, and the
        // notice stays open after opening it.
        const std::string url = ShareFolder::fileUrl(ShareFolder::path());
        if (folderOpener()) {
            folderOpener()(url);
        } else if (Application* app = Application::getInstance()) {
            app->openURL(url);
        }
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](EventKeyboard::KeyCode code, Event* event) {
        // Other keys are left to other listeners; Escape and Enter are kept from them and close
        // the notice.
        if (code != EventKeyboard::KeyCode::KEY_ESCAPE && code != EventKeyboard::KeyCode::KEY_ENTER) return;
        event->stopPropagation();
        close();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

void ShareNotice::close() {
    // Without a parent the notice is already closed, so a second close does nothing.
    if (getParent() == nullptr) return;
    // Holds a reference so removeFromParent cannot free the notice while close and onClosed still
    // run.
    const RefPtr<ShareNotice> keep(this);
    getEventDispatcher()->removeEventListenersForTarget(this, false);
    removeFromParent();
    // onClosed runs only after the notice is out of the scene and its listeners are gone.
    if (onClosed) onClosed();
}
