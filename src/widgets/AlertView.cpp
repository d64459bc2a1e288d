/*
 * Builds a modal alert from a layer over the visible area, a centred window sprite, OK and Cancel
 * button sprites and a message label, each with its own swallowing touch listener, plus a keyboard
 * listener for Escape. A tap on a button, Escape, or a touch ending outside the window runs the
 * owner's matching callback through report(). report() copies the callback and holds the alert
 * while it runs, because the callback may call close(). close() empties every callback before
 * fading out, so a tap during the fade runs nothing.
 */
#include "widgets/AlertView.h"

#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"

using namespace engine;

namespace {

// The alert covers the visible area (the design area, or more in a window of another shape),
// its window in the middle.
Size visibleSize() {
    return Director::getInstance()->getVisibleSize();
}
// Out of 255: a pressed button is dimmed to this and set back to 255 when released over it.
constexpr std::uint8_t kPressedOpacity = 192;

// A missing picture still yields a sprite, so the later setPosition, addChild and listener calls
// always have a node to work on.
Sprite* spriteOrEmpty(const std::string& path) {
    Sprite* sprite = Sprite::create(path);
    return sprite != nullptr ? sprite : Sprite::create();
}

// A callback may close the alert, which empties the member it is running from: call a copy.
void report(AlertView* alert, const AlertView::Callback& callback) {
    if (!callback) return;
    const AlertView::Callback call = callback;
    // Holds a reference on the alert for the call, so a callback that removes the alert from its
    // parent does not free it before call returns.
    const RefPtr<AlertView> keep(alert);
    call(alert);
}

} // namespace

// Two-phase creation: a failed init deletes the object and returns nullptr; otherwise it is
// autoreleased, so the caller must add it to a parent to keep it.
AlertView* AlertView::create(const std::string& message) {
    auto* alert = new AlertView();
    if (!alert->initWithMessage(message)) {
        delete alert;
        return nullptr;
    }
    alert->autorelease();
    return alert;
}

AlertView::~AlertView() = default;

bool AlertView::initWithMessage(const std::string& text) {
    if (!Node::init()) return false;
    okCallback = nullptr;
    cancelCallback = nullptr;
    outsideCallback = nullptr;
    // Lets the FadeOut in close() dim every child along with the node.
    setCascadeOpacityEnabled(true);
    EventDispatcher* dispatcher = getEventDispatcher();

    // Takes every touch that nothing above it took; one ending in the design area is a tap
    // outside the window.
    background = Layer::create();
    // The size and centre place every part; for a visible area of 1024 by 768 the centre is (512,
    // 384).
    const Size area = visibleSize();
    const Vec2 centre(area.width / 2, area.height / 2);
    background->setContentSize(area);
    background->setPosition(0, 0);
    addChild(background);
    auto* outside = EventListenerTouchOneByOne::create();
    outside->setSwallowTouches(true);
    // Claims only touches that begin inside the layer, and swallows them, so nothing behind the
    // alert receives them.
    outside->onTouchBegan = [this](Touch* touch, Event*) {
        return worldRect(background).containsPoint(touch->getLocation());
    };
    outside->onTouchEnded = [this](Touch* touch, Event*) {
        // Checked again at the end: a touch dragged out of the visible area before lifting reports
        // nothing.
        if (worldRect(background).containsPoint(touch->getLocation())) report(this, outsideCallback);
    };
    dispatcher->addEventListenerWithSceneGraphPriority(outside, background);

    window = spriteOrEmpty("res/alert_window_pink.png");
    window->setPosition(centre);
    addChild(window);
    auto* onWindow = EventListenerTouchOneByOne::create();
    onWindow->setSwallowTouches(true);
    // It has no end handler: claiming and swallowing a touch on the window is all it does.
    onWindow->onTouchBegan = [this](Touch* touch, Event*) {
        return worldRect(window).containsPoint(touch->getLocation());
    };
    dispatcher->addEventListenerWithSceneGraphPriority(onWindow, window);

    okButton = spriteOrEmpty("res/alert_window_ok.png");
    // 150 to each side of the centre and 100 below it; with the centre at (512, 384), OK sits at
    // (362, 284) and Cancel at (662, 284).
    okButton->setPosition(centre.x - 150, centre.y - 100);
    addChild(okButton);
    cancelButton = spriteOrEmpty("res/alert_window_cancel.png");
    cancelButton->setPosition(centre.x + 150, centre.y - 100);
    addChild(cancelButton);
    for (Sprite* button : {okButton, cancelButton}) {
        auto* press = EventListenerTouchOneByOne::create();
        press->setSwallowTouches(true);
        press->onTouchBegan = [button](Touch* touch, Event*) {
            if (!worldRect(button).containsPoint(touch->getLocation())) return false;
            button->setOpacity(kPressedOpacity);
            return true;
        };
        // Released off the button: nothing, and it stays dimmed until pressed again.
        press->onTouchEnded = [this, button](Touch* touch, Event*) {
            if (!worldRect(button).containsPoint(touch->getLocation())) return;
            button->setOpacity(255);
            // The same lambda serves both buttons and picks the callback by comparing its captured
            // sprite with okButton.
            report(this, button == okButton ? okCallback : cancelCallback);
        };
        dispatcher->addEventListenerWithSceneGraphPriority(press, button);
    }

    // Escape answers as Cancel does, and goes no further: nothing behind a modal alert reacts.
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](EventKeyboard::KeyCode code, Event* event) {
        // Other keys are left alone and go on to other listeners.
        if (code != EventKeyboard::KeyCode::KEY_ESCAPE) return;
        event->stopPropagation();
        report(this, cancelCallback);
    };
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);

    message = Label::createWithSystemFont(text, "Helvetica", 28, Size::ZERO);
    message->setColor(Color3B::BLACK);
    // The message is laid out in a 500 by 200 box, left-aligned and vertically centred, 50 above
    // the middle.
    message->setDimensions(500, 200);
    message->setAlignment(TextHAlignment::LEFT, TextVAlignment::CENTER);
    message->setPosition(centre.x, centre.y + 50);
    addChild(message);
    return true;
}

void AlertView::close() {
    okCallback = nullptr;
    cancelCallback = nullptr;
    outsideCallback = nullptr;
    // RemoveSelf(true) takes the alert from its parent once the 0.05 s fade ends.
    runAction(Sequence::create(FadeOut::create(0.05f), RemoveSelf::create(true)));
}
