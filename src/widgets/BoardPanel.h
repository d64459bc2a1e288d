#pragma once

#include "engine/Node.h"
#include "sim/BoardState.h"

#include <array>
#include <deque>
#include <functional>
#include <string>

namespace engine {
class Label;
class Sprite;
} // namespace engine

// The board on screen as the child sees it: its LED, the six output pins numbered 1 to 6, the
// servo arms on PWM 3 and 4, the buzzer, a little two-wheeled car driven by the pins the paprika
// cards use, and the board's console; a close button, and Run and Stop for the board on screen.
// It only shows a state; the board itself runs elsewhere.
class BoardPanel : public engine::Node {
  public:
    static constexpr float kWidth = 272;
    static constexpr float kHeight = 600;
    // The car's speed on a wheel that turns, in units a second, and the distance between wheels.
    static constexpr float kWheelSpeed = 48;
    static constexpr float kTrack = 32;

    static BoardPanel* create();
    ~BoardPanel() override;
    bool init() override;

    // Shows the outputs; a beep since the last call flashes the buzzer and sounds the tone.
    void showState(const sim::BoardState& state);
    void showConsole(const std::deque<std::string>& lines);
    void showRunning(bool running);
    // Moves the car for `dt` seconds as the pins say. True while it moves.
    bool driveCar(float dt);

    // The buttons' actions.
    std::function<void()> onClose;
    std::function<void()> onRun;
    std::function<void()> onStop;
    // The program as text, in the panel's place.
    std::function<void()> onShowText;

    // Where the car's floor is, in the panel, and the car on it: position from the floor's lower
    // left corner, heading in degrees counterclockwise from straight up.
    static engine::Rect floorRect();
    engine::Vec2 carPosition() const { return carPosition_; }
    float carHeading() const { return carHeading_; }
    // A servo arm's angle for a pulse width (10 µs units): degrees clockwise from straight up, -90
    // at 60 (full left), 0 at 145, 90 at 230, held at the ends.
    static float armAngle(int pulse);

    engine::Sprite* background = nullptr;
    engine::Sprite* ledOn = nullptr;
    engine::Sprite* ledOff = nullptr;
    std::array<engine::Sprite*, sim::kPinCount> pinsOn{};
    std::array<engine::Sprite*, 2> servoArms{}; // PWM 3 and 4
    engine::Sprite* buzzer = nullptr;
    engine::Sprite* buzzerSounding = nullptr;
    std::array<engine::Sprite*, 4> cars{}; // the car, and where it shows again across an edge
    engine::Label* title = nullptr;
    engine::Label* status = nullptr;
    engine::Label* console = nullptr;
    engine::Sprite* closeButton = nullptr;
    engine::Sprite* textButton = nullptr;
    engine::Sprite* runButton = nullptr;
    engine::Sprite* stopButton = nullptr;

  private:
    void addButton(engine::Sprite* button, std::function<void()>* action);
    void placeCars();

    sim::BoardState shown_;
    bool carDriven_ = false;
    engine::Vec2 carPosition_;
    float carHeading_ = 0;
};
