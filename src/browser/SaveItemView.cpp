/*
 * Base of the browser's items: a 300×300 picture with a selection mark behind it and a title label
 * below. The picture and the title each get a one-touch listener that acts as a small state
 * machine. A press dims the part and starts a hold timer as an action on that node. Moving past
 * kMoveLimit before the timer fires drops the press. Once held, the listener swallows the touch
 * and further moves are ignored. Letting go inside counts as a tap. The picture alone adds a long
 * press after a second delay, and that press then ends without a tap. onExit and the reset methods
 * put both machines back at rest.
 */
#include "browser/SaveItemView.h"

#include "browser/SaveItemViewListener.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "save/SaveData.h"
#include "widgets/Theme.h"

using namespace engine;

namespace {

// Read only when the mark is first shown, in showSelectedMark.
const char* const kSelectedMark = "res/r_record_selected.png";

// An empty title has no height; it must still take a tap, or a program renamed to nothing could
// never be renamed again.
constexpr float kTitleMinHeight = 44.0f;

} // namespace

SaveItemView::~SaveItemView() = default;

// Falls back from the path to the placeholder and then to an empty sprite, so callers add the
// result without a null check. An empty path goes straight to the placeholder.
Sprite* SaveItemView::createPicture(const std::string& path) {
    Sprite* picture = path.empty() ? nullptr : Sprite::create(path);
    if (picture == nullptr) picture = Sprite::create(kPlaceholderPicture);
    if (picture == nullptr) picture = Sprite::create();
    return picture;
}

// Every press flag is cleared and both touch ids are set to -1, meaning no touch is followed. A
// null record, as for the add item, gives an empty title.
bool SaveItemView::initWithData(SaveData* record) {
    if (!Node::init()) return false;
    listener = nullptr;
    cellIndex = 0;
    pressing = pressMoved = pressHeld = longPressFired = false;
    titlePressing = titleMoved = titleHeld = false;
    selected = false;
    pressTouchId = titleTouchId = -1;
    data = record;
    setContentSize(Size(kWidth, kHeight));

    // The mark goes first so that the picture covers all of it but its rim. Its picture is read
    // when it is first shown: most items never are.
    selectedMark = Sprite::create();
    selectedMark->setCascadeOpacityEnabled(true);
    // 384 is the picture node's y of 234 plus 150, the picture's centre, so the mark sits centred
    // behind it.
    selectedMark->setPosition(150, 384);
    selectedMark->setVisible(false);
    addChild(selectedMark);

    thumbnailNode = Node::create();
    // Cascading opacity lets setOpacity on this node dim the picture it holds during a press.
    thumbnailNode->setCascadeOpacityEnabled(true);
    thumbnailNode->setContentSize(Size(300, 300));
    thumbnailNode->setPosition(0, 234);
    addChild(thumbnailNode);

    titleLabel = Label::createWithSystemFont(record ? record->shownTitle() : std::string(), "", 30,
                                             Size(300, 0), TextHAlignment::CENTER, TextVAlignment::TOP);
    titleLabel->setTextColor(theme::opaque(theme::kInk));
    titleLabel->setAnchorPoint(Vec2(0.5f, 1.0f));
    // Anchored at its top centre, 20 below the picture's bottom edge at 234.
    titleLabel->setPosition(150, 214);
    addChild(titleLabel);

    // Installed last because the listeners attach to thumbnailNode and titleLabel, which must
    // already exist.
    installPictureListener();
    installTitleListener();
    return true;
}

// Changes only the record and title; subclasses handle the picture.
void SaveItemView::setData(SaveData* record) {
    data = record;
    titleLabel->setString(record ? record->shownTitle() : std::string());
}

void SaveItemView::showSelectedMark(bool shown) {
    // Hiding the mark keeps the texture once it is loaded.
    if (shown && selectedMark->getTexture() == nullptr) selectedMark->setTexture(kSelectedMark);
    selectedMark->setVisible(shown);
}

// A press cut off by leaving the scene would otherwise leave pressing true, and onTouchBegan would
// refuse every later touch. The reset also restores opacity and stops the pending timers.
void SaveItemView::onExit() {
    if (pressing) resetPicture();
    if (titlePressing) resetTitle();
    Node::onExit();
}

bool SaveItemView::pictureContains(const Vec2& location) const {
    return worldRect(thumbnailNode).containsPoint(location);
}

bool SaveItemView::titleContains(const Vec2& location) const {
    Rect box = worldRect(titleLabel);
    // Grows the box downward because the label hangs from its top: an empty title of height 0 gets
    // origin.y lowered by 44 and a height of 44.
    if (box.size.height < kTitleMinHeight) {
        box.origin.y -= kTitleMinHeight - box.size.height;
        box.size.height = kTitleMinHeight;
    }
    return box.containsPoint(location);
}

// --- the picture ---------------------------------------------------------------------------------

void SaveItemView::installPictureListener() {
    pictureListener = EventListenerTouchOneByOne::create();
    // Not swallowed at first, so a drag that starts on the picture still reaches the row's
    // scrolling.
    pictureListener->setSwallowTouches(false);
    pictureListener->onTouchBegan = [this](Touch* touch, Event*) {
        // One touch at a time: a second finger during a press is refused.
        if (pressing || !pictureContains(touch->getLocation())) return false;
        pressing = true;
        pressMoved = false;
        longPressFired = false;
        pressStart = touch->getLocation();
        pressTouchId = touch->getID();
        thumbnailNode->setOpacity(kPressedOpacity);
        // Clears any timer left over before starting the new hold timer on the same node, so that
        // stopAllActions can cancel it.
        thumbnailNode->stopAllActions();
        thumbnailNode->runAction(
            Sequence::create(DelayTime::create(kHoldDelay), CallFunc::create([this] { holdPicture(); })));
        return true;
    };
    pictureListener->onTouchMoved = [this](Touch* touch, Event*) {
        // Once held, movement no longer matters: the press can end only as a tap or by cancelling.
        if (touch->getID() != pressTouchId || !pressing || pressHeld) return;
        // Under kMoveLimit from the start the press stays, which allows small jitter.
        if (touch->getLocation().distance(pressStart) < kMoveLimit) return;
        pressMoved = true;
        thumbnailNode->stopAllActions();
        thumbnailNode->setOpacity(255);
    };
    pictureListener->onTouchEnded = [this](Touch* touch, Event*) {
        if (touch->getID() != pressTouchId || !pressing) return;
        // A tap needs an unmoved or held press that ends inside the picture, a listener, and no
        // long press. A finger kept down past both delays therefore gives only the long press.
        const bool tap = (pressHeld || !pressMoved) && pictureContains(touch->getLocation()) &&
                         listener != nullptr && !longPressFired;
        // State is cleared before the listener is called, so the item is at rest whatever
        // onItemTap does.
        resetPicture();
        if (tap) listener->onItemTap(this);
    };
    pictureListener->onTouchCancelled = [this](Touch* touch, Event*) {
        if (touch->getID() != pressTouchId || !pressing) return;
        resetPicture();
    };
    // The listener is tied to thumbnailNode, so its order among the scene's listeners follows the
    // picture's place in the scene graph.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(pictureListener, thumbnailNode);
}

// Runs kHoldDelay after the touch begins. Swallowing from here on keeps the scroll from taking the
// held touch. The long press follows a further kLongPressDelay, which makes kHoldDelay +
// kLongPressDelay from the start.
void SaveItemView::holdPicture() {
    if (pressMoved) return;
    pictureListener->setSwallowTouches(true);
    pressHeld = true;
    thumbnailNode->runAction(Sequence::create(DelayTime::create(kLongPressDelay),
                                              CallFunc::create([this] { longPressPicture(); })));
}

void SaveItemView::longPressPicture() {
    longPressFired = true;
    // Full opacity shows the long press has taken. pressing stays true until the finger lifts, and
    // that end is then refused as a tap.
    thumbnailNode->setOpacity(255);
    if (listener != nullptr) listener->onItemLongPress(this);
}

// Stopping the node's actions also cancels a pending hold or long-press timer.
void SaveItemView::resetPicture() {
    pressing = pressMoved = pressHeld = false;
    pressTouchId = -1;
    pictureListener->setSwallowTouches(false);
    thumbnailNode->setOpacity(255);
    thumbnailNode->stopAllActions();
}

// --- the title -----------------------------------------------------------------------------------

void SaveItemView::installTitleListener() {
    // The same machine as the picture, except that a hold only swallows and no long press follows.
    titleListener = EventListenerTouchOneByOne::create();
    titleListener->setSwallowTouches(false);
    titleListener->onTouchBegan = [this](Touch* touch, Event*) {
        if (titlePressing || !titleContains(touch->getLocation())) return false;
        titlePressing = true;
        titleMoved = false;
        titleStart = touch->getLocation();
        titleTouchId = touch->getID();
        titleLabel->setOpacity(kPressedOpacity);
        titleLabel->stopAllActions();
        titleLabel->runAction(Sequence::create(DelayTime::create(kHoldDelay), CallFunc::create([this] {
                                                   if (titleMoved) return;
                                                   titleListener->setSwallowTouches(true);
                                                   titleHeld = true;
                                               })));
        return true;
    };
    titleListener->onTouchMoved = [this](Touch* touch, Event*) {
        if (touch->getID() != titleTouchId || !titlePressing || titleHeld) return;
        if (touch->getLocation().distance(titleStart) < kMoveLimit) return;
        titleMoved = true;
        titleLabel->stopAllActions();
        titleLabel->setOpacity(255);
    };
    titleListener->onTouchEnded = [this](Touch* touch, Event*) {
        if (touch->getID() != titleTouchId || !titlePressing) return;
        const bool tap =
            (titleHeld || !titleMoved) && titleContains(touch->getLocation()) && listener != nullptr;
        resetTitle();
        // Virtual: each kind of item decides what a title tap does.
        if (tap) handleTitleTap();
    };
    titleListener->onTouchCancelled = [this](Touch* touch, Event*) {
        if (touch->getID() != titleTouchId || !titlePressing) return;
        resetTitle();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(titleListener, titleLabel);
}

// Also cancels the pending hold timer on the label.
void SaveItemView::resetTitle() {
    titlePressing = titleMoved = titleHeld = false;
    titleTouchId = -1;
    titleListener->setSwallowTouches(false);
    titleLabel->setOpacity(255);
    titleLabel->stopAllActions();
}
