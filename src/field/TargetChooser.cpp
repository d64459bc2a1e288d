/*
 * Builds the target button with a name label above it, and on a tap opens a dimmed popup offering
 * each target as an image with its name. A tap that ends on a choice stores that choice's index as
 * the device manager's target at once, slides the choice toward the button and closes the popup
 * through a deferred action. A tap that ends elsewhere on the popup closes it with the target
 * unchanged. Closing removes the popup's listeners, fades the layer out and removes it, calls
 * onFaded once the fade is done and calls onClosed straight away; refreshButton reads the stored
 * target back into the button's image and name.
 */
#include "field/TargetChooser.h"

#include "cards/DeviceManager.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "field/EditorButton.h"
#include "locale/LanguageManager.h"
#include "widgets/Theme.h"

#include <string>

using namespace engine;

namespace {

// Target button image by target.
constexpr const char* kTargetButtonImages[] = {"res/r_to_jam_on.png", "res/r_to_latte_on.png"};
// Chooser images by choice: the current target's, then the other one's.
constexpr const char* kChoiceCurrentImages[] = {"res/r_to_jam.png", "res/r_to_latte.png"};
constexpr const char* kChoiceOtherImages[] = {"res/r_to_jam_on.png", "res/r_to_latte_on.png"};
// The loop index doubles as the target value, so both image tables and the stored target share
// this order.
constexpr int kChoiceCount = 2;
constexpr float kNameSize = 15;
// The name stands this far above its button.
constexpr float kNameGap = 3;

// The kind of board a target is, as a child and a teacher call it.
std::string targetName(int target) {
    const LanguageManager* language = LanguageManager::getInstance();
    // Any target other than 1, out-of-range values included, gets the jam name.
    return target == 1 ? language->getText("ラテ", "latte") : language->getText("ジャム", "jam");
}

Label* nameLabel(const std::string& text) {
    Label* label = Label::createWithSystemFont(text, "Helvetica-Bold", kNameSize);
    label->setColor(theme::kInk);
    // Anchored at its bottom centre, so a label placed at a sprite's top edge plus kNameGap stands
    // just clear of it.
    label->setAnchorPoint(Vec2(0.5f, 0));
    return label;
}

} // namespace

TargetChooser::TargetChooser(Node& host, const Size& designSize) : host_(host), designSize_(designSize) {
    // Built for the design size; the editor moves it to the window's edge.
    targetButton = Sprite::create("res/r_to_jam_on.png");
    // Centred 10 in from the right edge and 120 above mid-height; for a 100-wide image, x is width
    // minus 60.
    targetButton->setPosition(designSize_.width - targetButton->getContentSize().width / 2 - 10,
                              designSize_.height / 2 + 120);
    host_.addChild(targetButton);
    // The button's name above it: which kind of board the cards are written for.
    targetName_ = nameLabel("");
    targetName_->setPosition(targetButton->getPositionX(), targetButton->getPositionY() +
                                                               targetButton->getContentSize().height / 2 +
                                                               kNameGap);
    host_.addChild(targetName_);
    // Fills in the button's image and the name, which were created with placeholders.
    refreshButton();
}

void TargetChooser::listen() {
    EditorButton::listen(targetButton, [this] { openTargetPopup(); });
}

void TargetChooser::openTargetPopup() {
    // A second tap while the chooser is up, or with no button, does nothing.
    if (targetPopup || !targetButton) return;
    DeviceManager* device = DeviceManager::getInstance();

    auto* popup = Layer::create();
    const Size visible = Director::getInstance()->getVisibleSize();
    popup->addChild(LayerColor::create(Color4B(127, 127, 127, 127), visible.width, visible.height));

    const Vec2 button = targetButton->getPosition();
    float x = button.x;
    const float y = button.y + 100;
    for (int i = 0; i < kChoiceCount; ++i) {
        const bool current = device->target.load() == i;
        auto* choice = Sprite::create(current ? kChoiceCurrentImages[i] : kChoiceOtherImages[i]);
        if (!choice) continue;
        const float w = choice->getContentSize().width;
        // Choices run leftward with 20 between their edges. Example: button at x 900 and 80-wide
        // images put choice 0 at 900, leave x at 860, then put choice 1 at 860 - 40 - 20 = 800.
        if (i > 0) x = x - w / 2 - 20;
        choice->setPosition(x, y);
        x = x - w / 2;
        // The tag carries the target index that the touch's end stores.
        choice->setTag(i);
        popup->addChild(choice);
        // Each choice named above it, as the button is.
        Label* name = nameLabel(targetName(i));
        name->setPosition(choice->getPositionX(),
                          choice->getPositionY() + choice->getContentSize().height / 2 + kNameGap);
        popup->addChild(name);

        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this, choice](Touch* touch, Event*) {
            // A touch only begins inside the choice while the chooser is open; it is swallowed so
            // nothing below reacts.
            if (!targetPopup || !worldRect(choice).containsPoint(touch->getLocation())) return false;
            choice->setOpacity(128);
            return true;
        };
        listener->onTouchEnded = [this, choice](Touch* touch, Event*) {
            choice->setOpacity(255);
            // Ending outside the choice only restores its opacity; the target stays as it was.
            if (!worldRect(choice).containsPoint(touch->getLocation())) return;
            DeviceManager::getInstance()->target = choice->getTag();
            choice->runAction(MoveTo::create(0.1f, targetButton->getPosition()));
            // Deferred through an action, so that the listeners are removed after this touch
            // handler returns rather than inside it.
            closeTargetPopupLater();
        };
        host_.getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, choice);
        // These listeners belong to the choices, so they are kept here for closeTargetPopup to
        // remove one by one.
        targetPopupListeners.pushBack(listener);
    }

    host_.addChild(popup);
    targetPopup = popup;
    // Cascading opacity lets the choices and names fade in together with the layer.
    popup->setCascadeOpacityEnabled(true);
    popup->setOpacity(0);
    popup->runAction(FadeIn::create(0.1f));

    auto* dimmer = EventListenerTouchOneByOne::create();
    dimmer->setSwallowTouches(true);
    dimmer->onTouchBegan = [this, popup](Touch* touch, Event*) {
        // A touch that no choice swallowed begins here while the chooser is open.
        return targetPopup && worldRect(popup).containsPoint(touch->getLocation());
    };
    dimmer->onTouchEnded = [this, popup](Touch* touch, Event*) {
        if (worldRect(popup).containsPoint(touch->getLocation())) closeTargetPopupLater();
    };
    host_.getEventDispatcher()->addEventListenerWithSceneGraphPriority(dimmer, popup);
}

void TargetChooser::closeTargetPopupLater() {
    host_.runAction(CallFunc::create([this] { closeTargetPopup(); }));
}

void TargetChooser::closeTargetPopup() {
    if (targetPopup) {
        // Touches stop reaching the chooser before its fade, so it cannot be tapped again while it
        // fades out.
        host_.getEventDispatcher()->removeEventListenersForTarget(targetPopup);
        targetPopup->runAction(Sequence::create(FadeOut::create(0.1f), CallFunc::create([this] {
                                                    if (onFaded) onFaded();
                                                }),
                                                RemoveSelf::create()));
    }
    for (EventListener* listener : targetPopupListeners)
        host_.getEventDispatcher()->removeEventListener(listener);
    targetPopupListeners.clear();
    // Cleared at once, not after the fade, so a new chooser can open while the old one is still
    // fading out.
    targetPopup = nullptr;
    // A target switched is an edit of its own, to undo like any other.
    if (onClosed) onClosed();
}

void TargetChooser::refreshButton() {
    const int target = DeviceManager::getInstance()->target.load();
    // An out-of-range target leaves the button and its name as they were.
    if (target < 0 || target >= kTargetCount) return;
    if (targetButton) targetButton->setTexture(kTargetButtonImages[target]);
    if (targetName_)
        targetName_->setString(LanguageManager::getInstance()->getText("ボード: ", "Board: ") +
                               targetName(target));
}
