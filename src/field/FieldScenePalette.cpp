#include "cards/DeviceManager.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/LabelAtlas.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "field/FieldScene.h"

#include <cmath>
#include <numbers>
#include <string>

using namespace engine;

namespace {

constexpr float kUnshown = 9999.0f;
constexpr float kLongPress = 0.7f;
constexpr float kDragThreshold = 10.0f;

// Matches the key under which the field schedules its auto-scroll.
constexpr const char* kAutoScrollKey = "autoScrollStep";

int currentCardSet() {
    return DeviceManager::getInstance()->cardSet.load();
}

// The translucent copy of a palette card that follows the finger until it leaves the palette. It
// appears `lift` off the card, moved on by as far as the finger has already gone, and keeps that
// offset to the finger from then on.
void showPaletteGhost(FieldScene& scene, CardSprite* card, const Vec2& lift, const Vec2& finger) {
    CardSprite* ghost = CardSprite::create(DeviceManager::getInstance()->getCardPicture(card->index));
    if (!ghost) return;
    ghost->index = card->index;
    ghost->tab = card->tab;
    ghost->setOpacity(150);
    const Vec2 world = worldPosition(card) + lift;
    scene.paletteGrip = world - scene.paletteTouchStart;
    ghost->setPosition(scene.convertToNodeSpace(finger + scene.paletteGrip));
    scene.addChild(ghost);
    // From now on the palette does not scroll with this touch.
    if (card->touchListener) card->touchListener->setSwallowTouches(true);
    scene.paletteGhost = ghost;
}

bool paletteTouchBegan(FieldScene& scene, CardSprite* card, Touch* touch) {
    const Vec2 location = touch->getLocation();
    if (!worldRect(card).containsPoint(location)) return false;
    // Cards scrolled out of the palette are clipped away; they are not there to be taken.
    if (!scene.paletteView->viewRectInWorld().containsPoint(location)) return false;
    if (!scene.paletteGhost) scene.paletteDragStarted = false;
    scene.paletteTouchStart = location;
    card->stopAllActions();
    FieldScene* self = &scene;
    card->runAction(Sequence::create(DelayTime::create(kLongPress), CallFunc::create([self, card] {
                                         if (self->paletteDragStarted) return;
                                         showPaletteGhost(*self, card, Vec2(3, 3), self->paletteTouchStart);
                                         self->paletteDragStarted = true;
                                     })));
    return true;
}

void paletteTouchMoved(FieldScene& scene, CardSprite* card, Touch* touch) {
    const Vec2 location = touch->getLocation();
    if (!scene.paletteDragStarted) {
        if (location.distance(scene.paletteTouchStart) < kDragThreshold) return;
        const Vec2 d = location - scene.paletteTouchStart;
        const float angle = std::atan2(d.x, d.y) * 180.0f / std::numbers::pi_v<float>;
        // Rightwards, within 65 degrees of the horizontal, takes the card; any other way scrolls.
        if (angle > 25 && angle < 155) showPaletteGhost(scene, card, Vec2::ZERO, location);
        scene.paletteDragStarted = true;
    }
    CardSprite* ghost = scene.paletteGhost;
    if (!ghost) return;

    if (scene.paletteDropCard) {
        scene.moveCards(scene.paletteDropCard, touch->getDelta() / scene.fieldView->getZoom());
        return;
    }
    // Placed by where the finger is, not by adding up its moves: a quick hand's few long moves
    // leave the copy exactly as far from the finger as many short ones.
    ghost->setPosition(scene.convertToNodeSpace(location + scene.paletteGrip));
    const float paletteWidth = scene.palettePanel->getContentSize().width;
    if (ghost->getPositionX() < paletteWidth + ghost->getContentSize().width * 0.5f) return;

    ghost->setVisible(false);
    const Vec2 world = scene.convertToWorldSpace(ghost->getPosition());
    const Vec2 at = (world - scene.fieldView->getOffset()) / scene.fieldView->getZoom();
    CardSprite* placed = scene.placeCard(ghost->index, ghost->tab, at, 150);
    if (!placed) return;
    scene.paletteDropCard = placed;
    scene.movingCards.clear();
    scene.movingCards.pushBack(placed);
    scene.raiseMovingCards();
    scene.startAutoScroll(placed);
}

} // namespace

void FieldScene::fillPalette() {
    const float width = paletteView->getViewSize().width;
    // A tab tapped by a second finger mid-drag: the dragging card's listener goes away with the
    // old cards, so its release would never come. The drag ends here instead, keeping its card.
    if (paletteGhost || paletteDropCard) paletteTouchEnded(nullptr, nullptr);

    paletteView->container->removeAllChildren();
    for (CardSprite* item : paletteItems) {
        if (item->touchListener) getEventDispatcher()->removeEventListener(item->touchListener);
    }
    paletteItems.clear();
    paletteCountLabels.clear();

    const int set = currentCardSet();
    if (set < 0 || set >= static_cast<int>(cardCounts.size())) return;
    const std::vector<int>& counts = cardCounts[static_cast<std::size_t>(set)];
    auto* devices = DeviceManager::getInstance();

    // Built from the bottom up: the last card lies lowest, the first at the top.
    float y = 20;
    for (int i = static_cast<int>(counts.size()) - 1; i >= 0; --i) {
        CardSprite* card = CardSprite::create(devices->getCardPicture(i));
        if (!card) continue;
        card->index = i;
        card->tab = set;
        const Size cardSize = card->getContentSize();
        const float centre = y + 20 + cardSize.height * 0.5f;
        card->setPosition(width - cardSize.width * 0.5f - 5, centre);
        y = centre + cardSize.height * 0.5f;
        paletteItems.insert(0, card);
        paletteView->addChild(card);

        auto* badge = Sprite::create("res/r_card_num.png");
        const float badgeWidth = badge ? badge->getContentSize().width : 0;
        const Vec2 badgeAt(card->getPositionX() - cardSize.width * 0.5f - badgeWidth * 0.5f,
                           card->getPositionY());
        if (badge) {
            badge->setPosition(badgeAt);
            paletteView->addChild(badge);
        }

        auto* label = LabelAtlas::create(std::to_string(counts[static_cast<std::size_t>(i)]),
                                         "res/r_field_num_w.png", 9, 11, '0');
        if (label) {
            label->setAnchorPoint(Vec2(0, 0.5f));
            label->setPosition(badgeAt.x - badgeWidth * 0.25f, badgeAt.y);
            paletteView->addChild(label);
        }
        paletteCountLabels.insert(0, label);
    }

    paletteView->setContentSize(Size(width, y + 40));
    float offset = paletteOffsets[static_cast<std::size_t>(set)];
    if (offset == kUnshown) offset = -(y + 40);
    paletteView->setOffset(Vec2(0, offset), false);

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](Touch* touch, Event* event) {
        auto* card = static_cast<CardSprite*>(event->getCurrentTarget());
        return paletteTouchBegan(*this, card, touch);
    };
    listener->onTouchMoved = [this](Touch* touch, Event* event) {
        paletteTouchMoved(*this, static_cast<CardSprite*>(event->getCurrentTarget()), touch);
    };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { paletteTouchEnded(touch, event); };
    listener->onTouchCancelled = listener->onTouchEnded;
    for (CardSprite* card : paletteItems) {
        EventListenerTouchOneByOne* clone = listener->clone();
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(clone, card);
        clone->retain();
        if (card->touchListener) card->touchListener->release();
        card->touchListener = clone;
    }
}

void FieldScene::updatePaletteCount(int index, int tab) {
    if (tab != currentCardSet()) return;
    if (tab < 0 || tab >= static_cast<int>(cardCounts.size())) return;
    const std::vector<int>& counts = cardCounts[static_cast<std::size_t>(tab)];
    if (index < 0 || index >= static_cast<int>(counts.size())) return;
    // By the card's index rather than the position: a card whose picture failed to load is
    // missing from the palette.
    for (std::size_t k = 0; k < paletteItems.size() && k < paletteCountLabels.size(); ++k) {
        if (paletteItems.at(k)->index != index) continue;
        if (LabelAtlas* label = paletteCountLabels.at(k))
            label->setString(std::to_string(counts[static_cast<std::size_t>(index)]));
        return;
    }
}

void FieldScene::paletteTouchEnded(Touch* touch, Event* event) {
    (void)touch;
    if (paletteDropCard) {
        paletteDropCard->setOpacity(255);
        saveField();
    }
    paletteDropCard = nullptr;
    snapTarget = nullptr;
    snapOffset = Vec2::ZERO;
    overCardClean = false;
    if (paletteGhost) {
        paletteGhost->removeFromParentAndCleanup(true);
        paletteGhost = nullptr;
    }
    unschedule(kAutoScrollKey);
    movingCards.clear();
    if (auto* card = dynamic_cast<CardSprite*>(event ? event->getCurrentTarget() : nullptr)) {
        card->stopAllActions();
        // Not swallowing any more lets the palette's scroll view see the end of the touch too.
        if (card->touchListener) card->touchListener->setSwallowTouches(false);
    }
}
