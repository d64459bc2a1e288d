/*
 * Draws the simulated board from sprites at fixed points on its panel picture and updates them
 * from each sim::BoardState given to showState. The last state is kept in shown_, so the next call
 * can tell whether new beeps arrived and driveCar can read the motor pins. driveCar moves a
 * two-wheeled car from pins 1, 2, 5 and 6 and wraps its position on the floor; placeCars then
 * draws the car and three copies inside a clipping node, so it comes back in at the opposite edge.
 * The buttons call the owner's std::function members through addButton. A swallowing listener on
 * the background keeps touches from reaching anything under the panel.
 */
#include "widgets/BoardPanel.h"

#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Audio.h"
#include "engine/ClippingRectangleNode.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "locale/LanguageManager.h"
#include "widgets/PressButton.h"
#include "widgets/TouchArea.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace engine;

namespace {

// Where the parts sit on the panel's picture (scripts/make-art draws it), y up.
const Vec2 kLed(62, 484);
const Vec2 kBuzzer(216, 492);
constexpr float kPinY = 420;
// Pin i, counted from 0, sits at x = 38 + 39.2 i, so pin 6 (i = 5) is at 234.
constexpr float kPinX0 = 38;
constexpr float kPinStep = 39.2f;
const std::array<Vec2, 2> kServoPivots = {Vec2(72, 332), Vec2(200, 332)};
// A 248 by 128 floor with its lower left corner at (12, 164); the car starts at its centre, (124,
// 64) from that corner.
const Rect kFloor(12, 164, 248, 128);
const Vec2 kCarStart(kFloor.size.width / 2, kFloor.size.height / 2);
const Rect kConsole(22, 86, 228, 66);
constexpr std::size_t kConsoleLines = 4;

constexpr const char* kConsoleFont = "fonts/KestrelMono-1.2.ttf";
constexpr float kBeepFrequency = 880;
constexpr float kBeepSeconds = 0.1f;
// Tags the buzzer's pending hide action, so a new beep can cancel it and restart the timer.
constexpr int kBuzzerTag = 1;
const Color3B kNavy(22, 52, 78);

// The motor pins of the paprika car: pin 1 drives the left wheel forward and pin 2 backward,
// pin 6 the right wheel forward and pin 5 backward.
float wheel(const sim::BoardState& state, int forward, int backward) {
    // Gives +1, -1 or 0; with both pins high the two cancel out to 0.
    return (state.pin(forward) ? 1.0f : 0.0f) - (state.pin(backward) ? 1.0f : 0.0f);
}

bool drivesCar(const sim::BoardState& state) {
    // Any motor pin high counts, even one whose wheel nets to 0.
    return state.pin(1) || state.pin(2) || state.pin(5) || state.pin(6);
}

Sprite* part(Node* parent, const std::string& file, const Vec2& at) {
    Sprite* sprite = Sprite::create(file);
    // A missing picture becomes an empty sprite, so the caller always gets a node.
    if (!sprite) sprite = Sprite::create();
    sprite->setPosition(at);
    parent->addChild(sprite);
    return sprite;
}

} // namespace

BoardPanel* BoardPanel::create() {
    auto* panel = new BoardPanel();
    if (!panel->init()) {
        delete panel;
        return nullptr;
    }
    panel->autorelease();
    return panel;
}

BoardPanel::~BoardPanel() = default;

bool BoardPanel::init() {
    if (!Node::init()) return false;
    setContentSize(Size(kWidth, kHeight));
    setCascadeOpacityEnabled(true);
    LanguageManager* language = LanguageManager::getInstance();

    background = part(this, "res/r_sim_panel.png", Vec2(kWidth / 2, kHeight / 2));
    // Nothing under the panel reacts to a touch on it.
    auto* swallow = EventListenerTouchOneByOne::create();
    swallow->setSwallowTouches(true);
    // A hidden panel claims nothing, so touches pass through to whatever is under it.
    swallow->onTouchBegan = [this](Touch* touch, Event*) {
        return isVisible() && worldRect(background).containsPoint(touch->getLocation());
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(swallow, background);

    // The car shows on its floor only.
    auto* floor = ClippingRectangleNode::create(Rect(kFloor.origin + Vec2(2, 2), kFloor.size - Size(4, 4)));
    addChild(floor);
    carPosition_ = kCarStart;
    for (Sprite*& car : cars)
        car = part(floor, "res/r_sim_car.png", Vec2::ZERO);
    placeCars();

    ledOff = part(this, "res/r_sim_led_off.png", kLed);
    ledOn = part(this, "res/r_sim_led_on.png", kLed);
    buzzer = part(this, "res/r_sim_beep.png", kBuzzer);
    buzzerSounding = part(this, "res/r_sim_beep_on.png", kBuzzer);
    for (int i = 0; i < sim::kPinCount; ++i) {
        const Vec2 at(kPinX0 + kPinStep * static_cast<float>(i), kPinY);
        part(this, "res/r_sim_pin_off.png", at);
        pinsOn[static_cast<std::size_t>(i)] = part(this, "res/r_sim_pin_on.png", at);
    }
    for (std::size_t i = 0; i < servoArms.size(); ++i) {
        servoArms[i] = part(this, "res/r_sim_servo_arm.png", kServoPivots[i]);
        // Anchoring a quarter of the way up the arm makes setRotation turn it about the pivot
        // point.
        servoArms[i]->setAnchorPoint(Vec2(0.5f, 0.25f)); // the pivot
    }

    title =
        Label::createWithSystemFont(language->getText("シミュレーター", "Simulator"), "Helvetica-Bold", 19);
    title->setAnchorPoint(Vec2(0, 0.5f));
    title->setPosition(18, 584);
    title->setColor(kNavy);
    addChild(title);
    status = Label::createWithSystemFont("", "Helvetica", 12);
    status->setAnchorPoint(Vec2(0, 0.5f));
    status->setPosition(18, 562);
    status->setColor(kNavy);
    addChild(status);

    console = Label::createWithTTF("", kConsoleFont, 15, kConsole.size, TextHAlignment::LEFT,
                                   TextVAlignment::BOTTOM);
    // When the TTF font cannot be loaded, a system font fills the same box, so console is never
    // null.
    if (!console)
        console = Label::createWithSystemFont("", "Helvetica", 15, kConsole.size, TextHAlignment::LEFT,
                                              TextVAlignment::BOTTOM);
    console->setAnchorPoint(Vec2::ZERO);
    console->setPosition(kConsole.origin);
    console->setColor(Color3B(170, 240, 190));
    addChild(console);

    closeButton = part(this, "res/r_sim_close.png", Vec2(240, 574));
    textButton = part(this, "res/r_program.png", Vec2(192, 574));
    textButton->setScale(0.8f);
    runButton = part(this, language->getResourcePath("res/r_play.png"), Vec2(72, 42));
    runButton->setScale(0.64f);
    stopButton = part(this, language->getResourcePath("res/r_stop.png"), Vec2(186, 42));
    stopButton->setScale(0.7f);
    // A pointer to the member is stored, not its value, so an action the owner sets after init is
    // the one that runs.
    addButton(closeButton, &onClose);
    addButton(textButton, &onShowText);
    addButton(runButton, &onRun);
    addButton(stopButton, &onStop);

    buzzerSounding->setVisible(false);
    // The default state starts the display and also becomes shown_, so the first beep count is
    // compared against it.
    showState(sim::BoardState{});
    showRunning(false);
    return true;
}

void BoardPanel::addButton(Sprite* button, std::function<void()>* action) {
    // The close button is small: it takes touches over a fingertip's width.
    PressButton::listen(
        button,
        [this, button](const Vec2& location) { return isVisible() && TouchArea::contains(button, location); },
        [action] {
            if (!*action) return;
            const std::function<void()> act = *action; // the action may close the panel
            act();
        });
}

float BoardPanel::armAngle(int pulse) {
    // Maps the pulse linearly and clamps it: pulse 188 gives (188 - 145) / 85 ≈ 0.506, about 45.5
    // degrees; pulse 300 gives 1, held at 90.
    return std::clamp((static_cast<float>(pulse) - 145.0f) / 85.0f, -1.0f, 1.0f) * 90.0f;
}

Rect BoardPanel::floorRect() {
    return kFloor;
}

void BoardPanel::showState(const sim::BoardState& state) {
    ledOn->setVisible(state.led);
    ledOff->setVisible(!state.led);
    for (int i = 0; i < sim::kPinCount; ++i)
        pinsOn[static_cast<std::size_t>(i)]->setVisible(state.pin(i + 1));
    for (std::size_t i = 0; i < servoArms.size(); ++i) {
        // Servo arms 0 and 1 read PWM channels 3 and 4.
        const int pulse = state.pwm[3 + i];
        // Without pulses the arm stays where it was, greyed: nothing holds it.
        if (pulse > 0) servoArms[i]->setRotation(armAngle(pulse));
        servoArms[i]->setOpacity(pulse > 0 ? 255 : 140);
    }
    // beeps is compared as a running count: going from 2 to 5 sounds one tone and one flash. A
    // smaller count, such as after a reset, only hides the flash.
    if (state.beeps > shown_.beeps) {
        if (Audio* audio = getAudio()) audio->playTone(kBeepFrequency, kBeepSeconds);
        // Each beep restarts the 0.1 s timer, so quick beeps keep the buzzer lit until 0.1 s after
        // the last one.
        buzzerSounding->stopActionByTag(kBuzzerTag);
        buzzerSounding->setVisible(true);
        Action* off = Sequence::create(DelayTime::create(kBeepSeconds),
                                       CallFunc::create([this] { buzzerSounding->setVisible(false); }));
        off->setTag(kBuzzerTag);
        buzzerSounding->runAction(off);
    } else if (state.beeps < shown_.beeps) {
        buzzerSounding->setVisible(false);
    }
    // Once set, carDriven_ stays true; the car stays fully opaque even after the pins go low.
    if (drivesCar(state)) carDriven_ = true;
    // The car waits, pale, until the pins first drive it.
    for (Sprite* car : cars)
        car->setOpacity(carDriven_ ? 255 : 90);
    // Stored last, so the beep comparison above used the previous state, and driveCar now reads
    // this one.
    shown_ = state;
}

void BoardPanel::showConsole(const std::deque<std::string>& lines) {
    // The newest lines, the last one without its (empty) unfinished tail.
    std::size_t end = lines.size();
    // Example: {"a","b","c","d","e",""} gives end 5 and begin 1, so the console shows b to e.
    if (end > 0 && lines.back().empty()) --end;
    const std::size_t begin = end > kConsoleLines ? end - kConsoleLines : 0;
    std::string text;
    for (std::size_t i = begin; i < end; ++i)
        text += (i > begin ? "\n" : "") + lines[i];
    console->setString(text);
}

void BoardPanel::showRunning(bool running) {
    status->setString(running ? LanguageManager::getInstance()->getText("うごいています", "Running")
                              : LanguageManager::getInstance()->getText("とまっています", "Stopped"));
}

bool BoardPanel::driveCar(float dt) {
    const float left = wheel(shown_, 1, 2);
    const float right = wheel(shown_, 6, 5);
    // No wheel turning: the car stays put and false is returned, even if it was moving a moment
    // before.
    if (left == 0 && right == 0) return false;
    const float speed = (left + right) / 2 * kWheelSpeed;
    // Left forward and right backward gives speed 0 and turn (-1 - 1) × 48 / 32 = -3 rad/s, a
    // clockwise spin in place; both forward gives speed 48 and no turn.
    const float turn = (right - left) * kWheelSpeed / kTrack; // radians a second, counterclockwise
    const float heading = carHeading_ * std::numbers::pi_v<float> / 180 + turn * dt;
    // The heading is stored in degrees; remainder keeps it between -180 and 180.
    carHeading_ = std::remainder(heading * 180 / std::numbers::pi_v<float>, 360.0f);
    const float radians = carHeading_ * std::numbers::pi_v<float> / 180;
    // Heading 0 moves straight up (+y), and 90 moves left (-x), so angles grow counterclockwise.
    carPosition_.x += -std::sin(radians) * speed * dt;
    carPosition_.y += std::cos(radians) * speed * dt;
    // Off one edge, back in at the other.
    const Size floor = kFloor.size;
    // The inner fmod can be negative; adding the width and taking fmod again wraps it. For
    // example, x = -5 becomes 243 on a 248-wide floor.
    carPosition_.x = std::fmod(std::fmod(carPosition_.x, floor.width) + floor.width, floor.width);
    carPosition_.y = std::fmod(std::fmod(carPosition_.y, floor.height) + floor.height, floor.height);
    placeCars();
    return true;
}

void BoardPanel::placeCars() {
    // The car and its copies one floor to the side, above or below, and diagonally: whatever of
    // them is on the floor shows, so a car crossing an edge comes in at the other one.
    const Size floor = kFloor.size;
    // Each copy goes to the far side from the nearer edge. A car at x = 10 gets a copy at 258,
    // which shows the part of the car clipped off the left edge as coming in on the right.
    const float across = carPosition_.x < floor.width / 2 ? floor.width : -floor.width;
    const float along = carPosition_.y < floor.height / 2 ? floor.height : -floor.height;
    const Vec2 offsets[] = {Vec2(0, 0), Vec2(across, 0), Vec2(0, along), Vec2(across, along)};
    for (std::size_t i = 0; i < cars.size(); ++i) {
        cars[i]->setPosition(kFloor.origin + carPosition_ + offsets[i]);
        // Sprite rotation turns clockwise, so the counterclockwise heading is negated.
        cars[i]->setRotation(-carHeading_);
    }
}
