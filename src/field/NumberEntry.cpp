#include "field/NumberEntry.h"

#include "cards/DeviceManager.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "widgets/CardSprite.h"

#include <cmath>
#include <string>

using namespace engine;

namespace {

constexpr const char* kNumberFont = "fonts/KestrelMono-1.2.ttf";

// Digits with at most one decimal point; the empty text clears the number.
bool isNumberText(const std::string& text) {
    int points = 0;
    for (char c : text) {
        if (c == '.') {
            if (++points > 1) return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

NumberEntry::NumberEntry(Node& host) : host_(host) {}

void NumberEntry::openNumberEditor(InputCardSprite* card, program::CardId id) {
    if (!card || numberEditOverlay) return;
    const Size visible = Director::getInstance()->getVisibleSize();
    auto* devices = DeviceManager::getInstance();

    const InputRects boxes = devices->getInputRects(card->index, card->tab);
    // A number card without a number box has nothing to edit.
    if (boxes.empty()) return;
    numberEditCard = card;
    card_ = id;

    auto* overlay = Layer::create();
    overlay->setCascadeOpacityEnabled(true);
    overlay->addChild(LayerColor::create(Color4B(0, 0, 0, 128), visible.width, visible.height));

    // The card's own picture at full size over the card, whatever the field's zoom.
    auto* image = Sprite::create(devices->getCardPicture(card->index, card->tab));
    const Vec2 at = host_.convertToNodeSpace(worldPosition(card));
    Size imageSize;
    if (image) {
        image->setPosition(at);
        overlay->addChild(image);
        imageSize = image->getContentSize();
    }

    const InputRect& r = boxes.front();
    const Size boxSize(std::fabs(2 * r.x) + imageSize.width, 2 * r.y + imageSize.height);
    auto* editBox = ui::EditBox::create(boxSize, "res/r_empty.png", ui::Widget::TextureResType::LOCAL);
    editBox->setFont(kNumberFont, 20);
    editBox->setFontColor(Color4B::BLACK);
    editBox->setText(card->value);
    // Only what can make a number goes in, so that what a child types is always taken.
    editBox->setInputMode(ui::EditBox::InputMode::DECIMAL);
    editBox->setReturnType(ui::EditBox::KeyboardReturnType::GO);
    editBox->setPosition(at + Vec2(r.x, r.y));
    editBox->setDelegate(this);
    editBox->setTextHorizontalAlignment(TextHAlignment::CENTER);
    overlay->addChild(editBox);
    editBox->touchDownAction(nullptr, ui::Widget::TouchEventType::ENDED);

    // The overlay takes every touch: a tap anywhere ends the entry.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this, editBox](Touch*, Event* event) {
        // The tap that ends the entry is spent on it: once the overlay's listener is gone it would
        // otherwise reach the buttons and cards below.
        event->stopPropagation();
        applyNumber(editBox);
        return true;
    };
    host_.getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, overlay);
    // Escape is the way out, whatever the box holds: the card keeps its number.
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this, editBox](EventKeyboard::KeyCode code, Event* event) {
        if (code != EventKeyboard::KeyCode::KEY_ESCAPE) return;
        closeNumberEditor(editBox);
        // Closed: the key closes nothing else.
        event->stopPropagation();
    };
    host_.getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, overlay);

    host_.addChild(overlay);
    numberEditOverlay = overlay;
}

void NumberEntry::applyNumber(ui::EditBox* editBox) {
    if (!editBox || !numberEditOverlay) return;
    const std::string text = editBox->getText();

    if (!isNumberText(text)) {
        numberEditOverlay->stopAllActions();
        numberEditOverlay->setPosition(Vec2::ZERO);
        auto* shake = Sequence::create(MoveTo::create(0.02f, Vec2(-10, 0)), MoveTo::create(0.02f, Vec2(0, 0)),
                                       MoveTo::create(0.02f, Vec2(10, 0)), MoveTo::create(0.02f, Vec2(0, 0)));
        numberEditOverlay->runAction(Repeat::create(shake, 3));
        // Still open, so typing goes on where it stopped.
        editBox->openKeyboard();
        return;
    }

    const std::string value = !text.empty() && text.front() == '.' ? "0" + text : text;
    const program::CardId id = numberEditCard ? card_ : program::kNoCard;
    closeNumberEditor(editBox);
    if (onNumber) onNumber(id, value);
}

void NumberEntry::closeNumberEditor(ui::EditBox* editBox) {
    if (!numberEditOverlay) return;
    // No more typing into a box that is fading away.
    if (editBox) {
        editBox->setDelegate(nullptr);
        editBox->closeKeyboard();
    }
    host_.getEventDispatcher()->removeEventListenersForTarget(numberEditOverlay);
    numberEditOverlay->runAction(Sequence::create(FadeOut::create(0.1f), RemoveSelf::create(true)));
    numberEditCard = nullptr;
    card_ = program::kNoCard;
    numberEditOverlay = nullptr;
}

void NumberEntry::editBoxReturn(ui::EditBox* editBox) {
    applyNumber(editBox);
}

void NumberEntry::editBoxEditingDidCancel(ui::EditBox*) {
    cancelNumberEntry();
}

void NumberEntry::cancelNumberEntry() {
    if (!numberEditOverlay) return;
    ui::EditBox* editBox = nullptr;
    for (Node* child : numberEditOverlay->getChildren()) {
        if (auto* box = dynamic_cast<ui::EditBox*>(child)) editBox = box;
    }
    closeNumberEditor(editBox);
}
