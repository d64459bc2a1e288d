#include "field/Palette.h"

#include "cards/CardCatalogue.h"
#include "cards/DeviceManager.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/LabelAtlas.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "field/EditorButton.h"
#include "field/FieldView.h"
#include "program/Program.h"
#include "widgets/CardSprite.h"
#include "widgets/FieldScrollView.h"

#include <cmath>
#include <numbers>
#include <string>

using namespace engine;

namespace {

constexpr Color4B kThemeBlue{105, 208, 238, 255};
constexpr float kUnshown = 9999.0f;
constexpr float kLongPress = 0.7f;
constexpr float kDragThreshold = 10.0f;
// A turn of the wheel eases over twice this; between two palette cards when there are fewer
// than two.
constexpr float kWheelDuration = 0.08f;
// The palette shows its cards a little smaller than the field, so that the first set's six fit
// between the arrows at the window's own size; still far larger than a fingertip, captions readable.
constexpr float kPaletteScale = 0.8f;
constexpr float kPaletteGap = 16;
// The count's digits start right of the badge's times sign.
constexpr float kCountLeft = 21;
constexpr float kCountScale = 1.2f;

int currentCardSet() {
    return DeviceManager::getInstance()->cardSet.load();
}

} // namespace

Palette::Palette(Node& host, const program::Program& program, FieldView& field, float width)
    : host_(host), program_(program), field_(field), width_(width) {
    // Built for the design size; the editor fits it to the window.
    const float H = Director::getInstance()->getWinSize().height;
    palettePanel = LayerColor::create(Color4B(255, 255, 255, 255), width_, H);
    palettePanel->setPosition(0, 0);

    paletteView = FieldScrollView::create(Size(width_ - 10, H - 53 - 5));
    paletteView->setPosition(5, 5);
    paletteView->setScrollAxis(ScrollAxis::Vertical);
    palettePanel->addChild(paletteView);
    fillPalette();

    auto* header = LayerColor::create(kThemeBlue, width_, 53);
    header->setPosition(0, H - 53);
    palettePanel->addChild(header);
    palettePanel->addChild(LayerColor::create(kThemeBlue, width_, 5));
    palettePanel->addChild(LayerColor::create(kThemeBlue, 5, H));

    upArrow = Sprite::create("res/menuup.png");
    upArrow->setPosition(width_ / 2, H - upArrow->getContentSize().height / 2 - 53 + 5);
    palettePanel->addChild(upArrow);
    downArrow = Sprite::create("res/menudown.png");
    downArrow->setPosition(width_ / 2, downArrow->getContentSize().height / 2);
    palettePanel->addChild(downArrow);

    auto* devices = DeviceManager::getInstance();
    for (int set = 0; set < kCardSetCount; ++set) {
        auto* tab = Sprite::create(devices->getCardSetButtonImage(set));
        const Size s = tab->getContentSize();
        const float x = set == 0 ? s.width / 2 + 5 : set == 1 ? width_ / 2 : width_ - s.width / 2 - 5;
        tab->setTag(set);
        tab->setPosition(x, H - s.height / 2 - 5);
        palettePanel->addChild(tab);
        cardSetTabs.pushBack(tab);
    }

    EditorButton::takeTouchesOn(palettePanel);
    // The arrows act on the press.
    for (Sprite* arrow : {upArrow, downArrow}) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        const bool up = arrow == upArrow;
        listener->onTouchBegan = [this, arrow, up](Touch* touch, Event*) {
            if (!worldRect(arrow).containsPoint(touch->getLocation())) return false;
            if (up) {
                scrollPaletteUp();
            } else {
                scrollPaletteDown();
            }
            return true;
        };
        arrow->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, arrow);
    }
    for (Sprite* tab : cardSetTabs) {
        EditorButton::listen(
            tab, [this, tab] { selectTab(tab->getTag()); }, EditorButton::Area::fingertip);
    }
}

void Palette::fillPalette() {
    const float width = paletteView->getViewSize().width;
    // A tab tapped by a second finger mid-drag: the dragging card's listener goes away with the
    // old cards, so its release would never come. The drag ends here instead, keeping its card.
    if (paletteGhost || field_.paletteDropCard) touchEnded(nullptr);

    paletteView->container->removeAllChildren();
    for (CardSprite* item : paletteItems) {
        if (item->touchListener) item->getEventDispatcher()->removeEventListener(item->touchListener);
    }
    paletteItems.clear();
    paletteCountLabels.clear();
    paletteCountBadges.clear();

    const int set = currentCardSet();
    if (set < 0 || set >= kCardSetCount) return;
    auto* devices = DeviceManager::getInstance();
    const int cards = static_cast<int>(CardCatalogue::get().pictures[static_cast<std::size_t>(set)].size());

    // Built from the bottom up: the last card lies lowest, the first at the top.
    float y = 20;
    for (int i = cards - 1; i >= 0; --i) {
        CardSprite* card = CardSprite::create(devices->getCardPicture(i));
        if (!card) continue;
        card->index = i;
        card->tab = set;
        card->setScale(kPaletteScale);
        const Size cardSize = card->getContentSize() * kPaletteScale;
        const float centre = y + kPaletteGap + cardSize.height * 0.5f;
        card->setPosition(width - cardSize.width * 0.5f - 5, centre);
        y = centre + cardSize.height * 0.5f;
        paletteItems.insert(0, card);
        paletteView->addChild(card);

        // How many of the card lie on the field, "x 2" on a small badge left of it; none for none.
        auto* badge = Sprite::create("res/r_card_num.png");
        const float badgeWidth = badge ? badge->getContentSize().width : 0;
        const Vec2 badgeAt(card->getPositionX() - cardSize.width * 0.5f - badgeWidth * 0.5f,
                           card->getPositionY());
        if (badge) {
            badge->setPosition(badgeAt);
            paletteView->addChild(badge);
        }
        paletteCountBadges.insert(0, badge);

        auto* label = LabelAtlas::create(std::to_string(program_.count(program::CardKind{set, i})),
                                         "res/r_field_num.png", 9, 11, '0');
        if (label) {
            label->setAnchorPoint(Vec2(0, 0.5f));
            label->setScale(kCountScale);
            label->setPosition(badgeAt.x - badgeWidth * 0.5f + kCountLeft, badgeAt.y);
            paletteView->addChild(label);
        }
        paletteCountLabels.insert(0, label);
        showCount(0);
    }

    paletteView->setContentSize(Size(width, y + 40));
    float offset = paletteOffsets[static_cast<std::size_t>(set)];
    if (offset == kUnshown) offset = -(y + 40);
    paletteView->setOffset(Vec2(0, offset), false);

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](Touch* touch, Event* event) {
        return touchBegan(static_cast<CardSprite*>(event->getCurrentTarget()), touch);
    };
    listener->onTouchMoved = [this](Touch* touch, Event* event) {
        touchMoved(static_cast<CardSprite*>(event->getCurrentTarget()), touch);
    };
    listener->onTouchEnded = [this](Touch*, Event* event) {
        touchEnded(dynamic_cast<CardSprite*>(event ? event->getCurrentTarget() : nullptr));
    };
    listener->onTouchCancelled = listener->onTouchEnded;
    for (CardSprite* card : paletteItems) {
        EventListenerTouchOneByOne* clone = listener->clone();
        card->getEventDispatcher()->addEventListenerWithSceneGraphPriority(clone, card);
        clone->retain();
        if (card->touchListener) card->touchListener->release();
        card->touchListener = clone;
    }
}

void Palette::selectTab(int set) {
    // Only the three tabs call this; anything else would index past the remembered offsets.
    if (set < 0 || set >= static_cast<int>(paletteOffsets.size())) return;
    DeviceManager* device = DeviceManager::getInstance();
    const int old = device->cardSet.load();
    if (paletteView && old >= 0 && old < static_cast<int>(paletteOffsets.size()))
        paletteOffsets[static_cast<std::size_t>(old)] = paletteView->getOffset().y;
    device->cardSet = set;
    for (std::size_t i = 0; i < cardSetTabs.size(); ++i)
        cardSetTabs.at(i)->setTexture(device->getCardSetButtonImage(static_cast<int>(i)));
    fillPalette();
}

void Palette::updatePaletteCount(int index, int tab) {
    if (tab != currentCardSet()) return;
    // By the card's index rather than the position: a card whose picture failed to load is
    // missing from the palette.
    for (std::size_t k = 0; k < paletteItems.size() && k < paletteCountLabels.size(); ++k) {
        if (paletteItems.at(k)->index != index) continue;
        if (LabelAtlas* label = paletteCountLabels.at(k)) {
            const std::string count = std::to_string(program_.count(program::CardKind{tab, index}));
            if (label->getString() != count) label->setString(count);
        }
        showCount(k);
        return;
    }
}

void Palette::showCount(std::size_t k) {
    if (k >= paletteCountLabels.size()) return;
    LabelAtlas* label = paletteCountLabels.at(k);
    const bool shown = label && label->getString() != "0";
    if (label) label->setVisible(shown);
    if (k < paletteCountBadges.size() && paletteCountBadges.at(k))
        paletteCountBadges.at(k)->setVisible(shown);
}

void Palette::follow(const program::Change& change) {
    if (change.added.empty() && change.removed.empty() && !change.whole) return;
    for (const CardSprite* item : paletteItems)
        updatePaletteCount(item->index, item->tab);
}

void Palette::scrollPaletteUp() {
    const Vec2 o = paletteView->getOffset();
    const float lowest = paletteView->getViewSize().height - paletteView->getContentSize().height;
    float y = o.y - 300;
    if (y < lowest) y = lowest;
    paletteView->animateOffset(Vec2(o.x, y), 0.5f);
}

void Palette::scrollPaletteDown() {
    const Vec2 o = paletteView->getOffset();
    float y = o.y + 300;
    if (y > 0) y = 0;
    paletteView->animateOffset(Vec2(o.x, y), 0.5f);
}

void Palette::scrollByWheel(float notches) {
    float pitch = 0;
    if (paletteItems.size() >= 2) {
        pitch = std::fabs(paletteItems.at(0)->getPositionY() - paletteItems.at(1)->getPositionY());
    } else if (!paletteItems.empty()) {
        pitch = paletteItems.at(0)->getBoundingBox().size.height + kPaletteGap;
    }
    paletteView->scrollBySmoothly(Vec2(0, pitch * notches), kWheelDuration);
}

void Palette::showGhost(CardSprite* card, const Vec2& lift, const Vec2& finger) {
    CardSprite* ghost = CardSprite::create(DeviceManager::getInstance()->getCardPicture(card->index));
    if (!ghost) return;
    ghost->index = card->index;
    ghost->tab = card->tab;
    ghost->setOpacity(150);
    const Vec2 world = worldPosition(card) + lift;
    paletteGrip = world - paletteTouchStart;
    ghost->setPosition(host_.convertToNodeSpace(finger + paletteGrip));
    host_.addChild(ghost);
    // From now on the palette does not scroll with this touch.
    if (card->touchListener) card->touchListener->setSwallowTouches(true);
    paletteGhost = ghost;
}

bool Palette::touchBegan(CardSprite* card, Touch* touch) {
    const Vec2 location = touch->getLocation();
    if (!worldRect(card).containsPoint(location)) return false;
    // Cards scrolled out of the palette are clipped away; they are not there to be taken.
    if (!paletteView->viewRectInWorld().containsPoint(location)) return false;
    if (!paletteGhost) paletteDragStarted = false;
    paletteTouchStart = location;
    card->stopAllActions();
    card->runAction(Sequence::create(DelayTime::create(kLongPress), CallFunc::create([this, card] {
                                         if (paletteDragStarted) return;
                                         showGhost(card, Vec2(3, 3), paletteTouchStart);
                                         paletteDragStarted = true;
                                     })));
    return true;
}

void Palette::touchMoved(CardSprite* card, Touch* touch) {
    const Vec2 location = touch->getLocation();
    if (!paletteDragStarted) {
        if (location.distance(paletteTouchStart) < kDragThreshold) return;
        const Vec2 d = location - paletteTouchStart;
        const float angle = std::atan2(d.x, d.y) * 180.0f / std::numbers::pi_v<float>;
        // Rightwards, within 65 degrees of the horizontal, takes the card; any other way scrolls.
        if (angle > 25 && angle < 155) showGhost(card, Vec2::ZERO, location);
        paletteDragStarted = true;
    }
    CardSprite* ghost = paletteGhost;
    if (!ghost) return;

    if (field_.paletteDropCard) {
        field_.movePaletteDrop(touch->getDelta());
        return;
    }
    // Placed by where the finger is, not by adding up its moves: a quick hand's few long moves
    // leave the copy exactly as far from the finger as many short ones.
    ghost->setPosition(host_.convertToNodeSpace(location + paletteGrip));
    if (ghost->getPositionX() < palettePanel->getContentSize().width + ghost->getContentSize().width * 0.5f)
        return;

    ghost->setVisible(false);
    field_.beginPaletteDrop(ghost->index, ghost->tab, host_.convertToWorldSpace(ghost->getPosition()));
}

void Palette::touchEnded(CardSprite* card) {
    field_.endPaletteDrop();
    if (paletteGhost) {
        paletteGhost->removeFromParentAndCleanup(true);
        paletteGhost = nullptr;
    }
    if (card) {
        card->stopAllActions();
        // Not swallowing any more lets the palette's scroll view see the end of the touch too.
        if (card->touchListener) card->touchListener->setSwallowTouches(false);
        if (cardTouched) cardTouched(card);
    }
}
