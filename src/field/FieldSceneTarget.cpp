// The target chooser above the target button, and the card-set tabs of the palette.
#include "cards/DeviceManager.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "field/FieldScene.h"

#include <string>

using namespace engine;

namespace {

// Target button image by target.
constexpr const char* kTargetButtonImages[] = {"res/r_to_jam_on.png", "res/r_to_latte_on.png"};
// Chooser images by choice: the current target's, then the other one's.
constexpr const char* kChoiceCurrentImages[] = {"res/r_to_jam.png", "res/r_to_latte.png"};
constexpr const char* kChoiceOtherImages[] = {"res/r_to_jam_on.png", "res/r_to_latte_on.png"};
// Bounds the chooser loop, whose choice number indexes both image tables and becomes the chosen
// target, so it must not exceed their two entries.
constexpr int kChoiceCount = 2;

} // namespace

// Builds a grey layer over the whole design size with one sprite per target, 100 above the target
// button, and gives each choice its own swallowing touch listener and the layer one more; it does
// nothing while a popup is open or without a target button.
void FieldScene::openTargetPopup() {
    if (targetPopup || !targetButton) return;
    DeviceManager* device = DeviceManager::getInstance();

    auto* popup = Layer::create();
    popup->addChild(LayerColor::create(Color4B(127, 127, 127, 127), designSize.width, designSize.height));

    const Vec2 button = targetButton->getPosition();
    float x = button.x;
    const float y = button.y + 100;
    for (int i = 0; i < kChoiceCount; ++i) {
        // The current target shows its kChoiceCurrentImages picture, each other target its
        // kChoiceOtherImages picture.
        const bool current = device->target.load() == i;
        auto* choice = Sprite::create(current ? kChoiceCurrentImages[i] : kChoiceOtherImages[i]);
        if (!choice) continue;
        const float w = choice->getContentSize().width;
        // Choices run leftward from the button: with 80-wide sprites and the button at x 900, the
        // first sits at 900, its left edge at 860, and the second at 860 - 40 - 20 = 800.
        if (i > 0) x = x - w / 2 - 20;
        choice->setPosition(x, y);
        x = x - w / 2;
        // The tag is the target number that a release on this choice writes to the device manager.
        choice->setTag(i);
        popup->addChild(choice);

        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        // A touch claims the choice only while the popup is open and the touch lands on it, and
        // the choice dims until release.
        listener->onTouchBegan = [this, choice](Touch* touch, Event*) {
            if (!targetPopup || !worldRect(choice).containsPoint(touch->getLocation())) return false;
            choice->setOpacity(128);
            return true;
        };
        // A release outside the choice only undims it; inside, the target is set, the choice
        // slides onto the button, and closing is queued rather than run inside this handler, since
        // closing removes this very listener.
        listener->onTouchEnded = [this, choice](Touch* touch, Event*) {
            choice->setOpacity(255);
            if (!worldRect(choice).containsPoint(touch->getLocation())) return;
            DeviceManager::getInstance()->target = choice->getTag();
            choice->runAction(MoveTo::create(0.1f, targetButton->getPosition()));
            closeTargetPopupLater();
        };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, choice);
        // Kept so closeTargetPopup can remove each choice's listener by name.
        targetPopupListeners.pushBack(listener);
    }

    addChild(popup);
    targetPopup = popup;
    // Cascading opacity lets the fade-in from zero reach the grey layer and every choice.
    popup->setCascadeOpacityEnabled(true);
    popup->setOpacity(0);
    popup->runAction(FadeIn::create(0.1f));

    // Swallows touches on the layer so the field below gets none while the popup is open; a
    // release inside it closes the popup without changing the target.
    auto* dimmer = EventListenerTouchOneByOne::create();
    dimmer->setSwallowTouches(true);
    dimmer->onTouchBegan = [this, popup](Touch* touch, Event*) {
        return targetPopup && worldRect(popup).containsPoint(touch->getLocation());
    };
    dimmer->onTouchEnded = [this, popup](Touch* touch, Event*) {
        if (worldRect(popup).containsPoint(touch->getLocation())) closeTargetPopupLater();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(dimmer, popup);
}

// Queues closeTargetPopup as an action on the scene, so it runs after the touch handler that asked
// for it has returned.
void FieldScene::closeTargetPopupLater() {
    runAction(CallFunc::create([this] { closeTargetPopup(); }));
}

// The popup's listeners go at once and it fades out, then refreshes the target pictures and
// removes itself; with no popup open this still clears the listener list and records an edit.
void FieldScene::closeTargetPopup() {
    if (targetPopup) {
        getEventDispatcher()->removeEventListenersForTarget(targetPopup);
        targetPopup->runAction(Sequence::create(FadeOut::create(0.1f),
                                                CallFunc::create([this] { refreshTargetVisuals(); }),
                                                RemoveSelf::create()));
    }
    for (EventListener* listener : targetPopupListeners)
        getEventDispatcher()->removeEventListener(listener);
    targetPopupListeners.clear();
    // Cleared now, not after the fade, so the touch handlers and openTargetPopup already see the
    // popup as gone.
    targetPopup = nullptr;
    // A target switched is an edit of its own, to undo like any other.
    recordEdit(captureFieldState());
}

// Only a target within kTargetCount picks a button image and shows the stop button; every placed
// card's back picture is looked up again either way.
void FieldScene::refreshTargetVisuals() {
    DeviceManager* device = DeviceManager::getInstance();
    const int target = device->target.load();
    if (target >= 0 && target < kTargetCount) {
        if (targetButton) targetButton->setTexture(kTargetButtonImages[target]);
        if (stopButton) stopButton->setVisible(true);
    }
    for (CardSprite* card : placedCards)
        card->setBackImage(device->getCodePicture(card->index, card->tab));
}

// Remembers the palette's scroll offset for the set being left, switches the device's card set,
// retextures every tab for the new selection and refills the palette.
void FieldScene::selectTab(int set) {
    // Only the three tabs call this; anything else would index past the remembered offsets.
    if (set < 0 || set >= static_cast<int>(paletteOffsets.size())) return;
    DeviceManager* device = DeviceManager::getInstance();
    const int old = device->cardSet.load();
    // The old set's offset is kept only when it has a slot: leaving set 1 for set 2 writes
    // paletteOffsets[1].
    if (paletteView && old >= 0 && old < static_cast<int>(paletteOffsets.size()))
        paletteOffsets[static_cast<size_t>(old)] = paletteView->getOffset().y;
    device->cardSet = set;
    for (size_t i = 0; i < cardSetTabs.size(); ++i)
        cardSetTabs.at(i)->setTexture(device->getCardSetButtonImage(static_cast<int>(i)));
    fillPalette();
}
