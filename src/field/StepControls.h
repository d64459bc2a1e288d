#pragma once

#include "engine/Ref.h"
#include "engine/Types.h"
#include "field/BoardChoice.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Label;
class LayerColor;
class Node;
} // namespace engine
namespace sim {
class SimBoard;
struct HeldStep;
} // namespace sim

class CardField;
class CardSprite;
class DirectTyping;
class FieldSimulator;
class FieldView;

// Step, Slow and Pause/Resume above the board panel, shown while it is (and always with a real
// board chosen, where Step opens it): the program runs held on the board on screen, one row
// that does something visible at a time (Step), or one such row a second (Slow), the row marked on
// the field and in the program text. A wait it comes to is shown as a short countdown on the wait
// card, not spent in full. Each counted loop shows its pass beside its card while the program runs.
// With a real board chosen, the program still runs on screen, and each effect is typed to the board
// as a direct command as it happens: the board's LED and motors follow the marked row.
class StepControls {
  public:
    enum class Mode {
        off,      // nothing held by these controls
        stepping, // held; each Step runs to the next visible row
        slow,     // held; a row a second
        paused,   // held where the program was when paused
    };

    // About one row a second under Slow.
    static constexpr float kSlowSeconds = 1.0f;
    // A wait is shown for at most this long.
    static constexpr float kCountdownSeconds = 0.8f;

    StepControls(engine::Node& host, const CardField& program, FieldSimulator& simulator, FieldView& field,
                 DirectTyping& typing, const engine::Size& designSize);
    ~StepControls();
    StepControls(const StepControls&) = delete;
    StepControls& operator=(const StepControls&) = delete;

    // The buttons' touches.
    void listen();

    void step();
    void slow();
    // Pause while the program runs by the clock or slowly; Resume while it is held.
    void pauseOrResume();
    Mode mode() const { return mode_; }

    // One frame: slow steps, the countdown, the loops' passes, the effects for a real board.
    void frame(float dt);

    // The countdown on a wait card, or nothing.
    std::optional<std::string> countdownText() const;
    // The passes shown beside counted loop cards now: (row of the loop's start, "2 / 3").
    std::vector<std::pair<int, std::string>> passesShown() const;

    // Which board is chosen.
    std::function<BoardChoice()> chosenBoard;
    // No board chosen: the board selector is shown.
    std::function<void()> showBoards;
    // The steady clock the board on screen runs on.
    std::function<std::chrono::steady_clock::time_point()> steadyNow;

    engine::Node* strip = nullptr;
    engine::LayerColor* stepButton = nullptr;
    engine::LayerColor* slowButton = nullptr;
    engine::LayerColor* pauseButton = nullptr;
    engine::Label* pauseLabel = nullptr;

  private:
    // A counted loop of the program as typed (latte): its counter and count, and its rows.
    struct CountedLoop {
        int startRow = -1;
        int endRow = -1;
        std::string variable;
        int count = 0;
    };

    // Starts the program held (and the mirror on a real board) when none runs; false when no
    // board is chosen.
    bool startHeld();
    void takeStep();
    void show(const sim::HeldStep& step);
    void stopHolding();
    void showPauseText(bool held);
    void readLoops();
    void showPasses(const sim::SimBoard& board);
    void mirrorEffects(const sim::SimBoard& board);
    void place();
    engine::Label* badgeOn(int row, std::vector<engine::RefPtr<engine::Label>>& pool, std::size_t index);

    engine::Node& host_;
    const CardField& program_;
    FieldSimulator& simulator_;
    FieldView& field_;
    DirectTyping& typing_;
    engine::Size designSize_;

    Mode mode_ = Mode::off;
    bool startingHeld_ = false;
    bool stepPending_ = false;
    float sinceStep_ = 0;
    // The countdown: its wait's length in seconds, the time it is shown for, and what is left.
    float countdownWait_ = 0;
    float countdownShown_ = 0;
    float countdownLeft_ = 0;
    int countdownRow_ = -1;
    engine::RefPtr<engine::Label> countdown_;
    std::vector<engine::RefPtr<engine::Label>> badges_;
    std::vector<std::pair<int, std::string>> passes_;
    std::vector<CountedLoop> loops_;
    // Effects typed to a real board: on while mirroring, and the trace read up to.
    bool mirroring_ = false;
    std::uint64_t mirroredUpTo_ = 0;
    int mirrorTarget_ = 0;
};
