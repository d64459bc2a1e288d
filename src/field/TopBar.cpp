#include "field/TopBar.h"

#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "field/EditorButton.h"
#include "widgets/Theme.h"

using namespace engine;

namespace {

constexpr float kTitleSize = 16;
// The title's bar: white, with a line of the theme's blue at its foot as wide as the field's frame.
constexpr float kBarLine = 5;
// The title sits on its bar, clear of the palette and of the buttons at the top right.
constexpr float kTitleCentreX = 522;
constexpr float kTitleWidth = 440;

} // namespace

TopBar::TopBar(Node& host, const Size& designSize, float paletteWidth, float barHeight) : host_(host) {
    // The title's own place over the field: the field is shown below it, so nothing scrolls under
    // the title. Drawn under the plates of the buttons at the top right.
    const float width = designSize.width - paletteWidth;
    titleBar = LayerColor::create(theme::opaque(theme::kPaper), width, barHeight);
    titleBar->setPosition(paletteWidth, designSize.height - barHeight);
    auto* line = LayerColor::create(theme::opaque(theme::kBlue), width, kBarLine);
    titleBar->addChild(line);
    host_.addChild(titleBar);

    // A plate beside the return button's, reaching under it, with the two round buttons on it.
    undoPlate = Sprite::create("res/r_undo_back.png");
    undoButton = Sprite::create("res/r_undo_off.png");
    redoButton = Sprite::create("res/r_redo_off.png");
    if (undoPlate && undoButton && redoButton) {
        const Size p = undoPlate->getContentSize();
        // Its right end lies under the return button's plate, which starts 120 from the edge.
        const float returnPlate = designSize.width - 120;
        undoPlate->setPosition(returnPlate + 36 - p.width / 2, designSize.height - p.height / 2);
        host_.addChild(undoPlate);
        const float y = designSize.height - 35; // level with the return button
        const float w = undoButton->getContentSize().width;
        redoButton->setPosition(returnPlate - 8 - w / 2, y);
        undoButton->setPosition(redoButton->getPositionX() - w - 8, y);
        host_.addChild(undoButton);
        host_.addChild(redoButton);
    } else {
        undoPlate = nullptr;
        undoButton = nullptr;
        redoButton = nullptr;
    }

    titleLabel = Label::createWithSystemFont("", "Helvetica", kTitleSize);
    titleLabel->setColor(theme::kDeepBlue);
    // Halfway between the bar's line and the frame along the top of the screen, as wide as it.
    titleLabel->setPosition(kTitleCentreX, designSize.height - barHeight / 2);
    host_.addChild(titleLabel);
    refreshTitle("");

    returnBack = Sprite::create("res/r_record_back.png");
    {
        const Size s = returnBack->getContentSize();
        returnBack->setPosition(designSize.width - s.width / 2, designSize.height - s.height / 2);
    }
    host_.addChild(returnBack);
    returnButton = Sprite::create("res/r_record.png");
    {
        const Size s = returnButton->getContentSize();
        returnButton->setPosition(designSize.width - s.width / 2 - 10, designSize.height - s.height / 2 - 10);
    }
    host_.addChild(returnButton);
}

void TopBar::listen() {
    for (Node* panel :
         {static_cast<Node*>(returnBack), static_cast<Node*>(undoPlate), static_cast<Node*>(titleBar)})
        if (panel) EditorButton::takeTouchesOn(panel);
    Sprite* back = returnButton;
    EditorButton::listen(returnButton, [this, back] {
        // One return: a second press while the thumbnail is written would slide in a second browser.
        back->getEventDispatcher()->removeEventListenersForTarget(back);
        if (onReturn) onReturn();
    });
    if (!undoButton || !redoButton) return;
    for (Sprite* button : {undoButton, redoButton}) {
        const bool isUndo = button == undoButton;
        auto* listener = EditorButton::listen(button, [this, isUndo] {
            if (isUndo) {
                if (onUndo) onUndo();
            } else {
                if (onRedo) onRedo();
            }
        });
        const auto standardBegan = listener->onTouchBegan;
        listener->onTouchBegan = [this, isUndo, button, standardBegan](Touch* touch, Event* event) {
            const auto& can = isUndo ? canUndo : canRedo;
            if (can && can()) return standardBegan(touch, event);
            return worldRect(button).containsPoint(touch->getLocation());
        };
    }
}

void TopBar::refreshUndoButtons(bool undo, bool redo) {
    if (undoButton) undoButton->setTexture(undo ? "res/r_undo.png" : "res/r_undo_off.png");
    if (redoButton) redoButton->setTexture(redo ? "res/r_redo.png" : "res/r_redo_off.png");
}

void TopBar::refreshTitle(const std::string& full) {
    if (!titleLabel) return;
    std::string title = full;
    titleLabel->setString(title);
    while (!title.empty() && titleLabel->getContentSize().width > kTitleWidth) {
        while (!title.empty()) {
            const auto c = static_cast<unsigned char>(title.back());
            title.pop_back();
            if ((c & 0xC0) != 0x80) break;
        }
        titleLabel->setString(title + "…");
    }
}
