#include "field/NumberEntry.h"

#include "cards/CardNumber.h"
#include "cards/DeviceManager.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "locale/LanguageManager.h"
#include "widgets/CardSprite.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace engine;

namespace {

constexpr const char* kNumberFont = "fonts/KestrelMono-1.2.ttf";

constexpr float kHintFontSize = 22;
constexpr float kHintGap = 22;

Label* hintLabel(const std::string& text, const Vec2& at) {
    Label* label = Label::createWithSystemFont(text, "", kHintFontSize, Size::ZERO, TextHAlignment::CENTER);
    label->setTextColor(Color4B::WHITE);
    label->setPosition(at);
    return label;
}

// Inside the screen, however near its edge the card lies.
float keptOnScreen(float y, float height) {
    const float margin = kHintFontSize;
    return std::clamp(y, margin, height - margin);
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

    // The box covers the card's number and no more: a long number scrolls inside it.
    const InputRect& r = boxes.front();
    auto* editBox =
        ui::EditBox::create(Size(r.width, r.height), "res/r_empty.png", ui::Widget::TextureResType::LOCAL);
    editBox->setFont(kNumberFont, 20);
    editBox->setFontColor(Color4B::BLACK);
    // The number the card shows, which is the one that runs.
    editBox->setText(cardNumberText(card->index, card->tab, card->value));
    // Only what can make a number goes in, so that what a child types is always taken.
    editBox->setInputMode(ui::EditBox::InputMode::DECIMAL);
    editBox->setReturnType(ui::EditBox::KeyboardReturnType::GO);
    editBox->setPosition(at + Vec2(r.x, r.y));
    editBox->setDelegate(this);
    editBox->setTextHorizontalAlignment(TextHAlignment::CENTER);
    overlay->addChild(editBox);

    const auto* language = LanguageManager::getInstance();
    std::string range;
    if (const auto taken = cardNumberRange(card->index, card->tab))
        range = language->getText(taken->minimumText + " から " + taken->maximumText + " までの かず",
                                  "A number from " + taken->minimumText + " to " + taken->maximumText);
    rangeLabel =
        hintLabel(range, Vec2(at.x, keptOnScreen(at.y - imageSize.height / 2 - kHintGap, visible.height)));
    overlay->addChild(rangeLabel);
    noticeLabel =
        hintLabel("", Vec2(at.x, keptOnScreen(at.y + imageSize.height / 2 + kHintGap, visible.height)));
    noticeLabel->setTextColor(Color4B(255, 220, 80, 255));
    noticeLabel->setVisible(false);
    overlay->addChild(noticeLabel);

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
    const CardNumberEntry entry =
        numberEditCard ? checkCardNumber(numberEditCard->index, numberEditCard->tab, editBox->getText())
                       : CardNumberEntry{};

    if (entry.verdict != CardNumberVerdict::accepted) {
        const auto* language = LanguageManager::getInstance();
        const auto range =
            numberEditCard ? cardNumberRange(numberEditCard->index, numberEditCard->tab) : std::nullopt;
        std::string why = language->getText("かずを いれてね。", "Type a number.");
        if (range && entry.verdict == CardNumberVerdict::aboveMaximum)
            why = language->getText("おおきすぎます。" + range->maximumText + " まで です。",
                                    "Too big. " + range->maximumText + " at most.");
        if (range && entry.verdict == CardNumberVerdict::belowMinimum)
            why = language->getText("ちいさすぎます。" + range->minimumText + " から です。",
                                    "Too small. " + range->minimumText + " at least.");
        if (noticeLabel) {
            noticeLabel->setString(why);
            noticeLabel->setVisible(true);
        }
        numberEditOverlay->stopAllActions();
        numberEditOverlay->setPosition(Vec2::ZERO);
        auto* shake = Sequence::create(MoveTo::create(0.02f, Vec2(-10, 0)), MoveTo::create(0.02f, Vec2(0, 0)),
                                       MoveTo::create(0.02f, Vec2(10, 0)), MoveTo::create(0.02f, Vec2(0, 0)));
        numberEditOverlay->runAction(Repeat::create(shake, 3));
        // Still open, so typing goes on where it stopped.
        editBox->openKeyboard();
        return;
    }

    const std::string value = entry.text;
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
    rangeLabel = nullptr;
    noticeLabel = nullptr;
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
