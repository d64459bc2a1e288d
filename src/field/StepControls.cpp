/*
 * Drives the Step, Slow and Pause strip above the simulator panel. Step and Slow call `startHeld`
 * first. It holds a board that is already running, or starts a run that `boardReady` holds while
 * `startingHeld_` is set. `takeStep` then moves the held program on by one step, and `show`
 * displays what the step came to. `frame`, called on each frame after the constructor, takes
 * pending steps, counts waits down, times Slow mode and places the loop-pass badges. With a real
 * board chosen, the simulated board's new effects are sent through `DirectTyping` between an enter
 * command and a leave command. The destructor clears the hook and the frame callback, both of
 * which capture `this`.
 */
#include "field/StepControls.h"

#include "cards/CardCode.h"
#include "cards/ProgramGenerator.h"
#include "engine/Director.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Node.h"
#include "engine/Scheduler.h"
#include "field/DirectTyping.h"
#include "field/EditorButton.h"
#include "field/FieldSimulator.h"
#include "field/FieldView.h"
#include "locale/LanguageManager.h"
#include "sim/DirectCommand.h"
#include "sim/SimBoard.h"
#include "widgets/CardSprite.h"

#include <algorithm>
#include <cstdio>
#include <regex>

using namespace engine;

namespace {

constexpr const char* kFrameKey = "stepping";
constexpr float kButtonWidth = 52;
constexpr float kButtonHeight = 44;
constexpr float kGap = 4;
// 3 × 52 + 2 × 4 gives a 164 wide strip.
constexpr float kStripWidth = 3 * kButtonWidth + 2 * kGap;
// Just above the panel (600 high) and the player (its top at 594).
constexpr float kStripBottom = 604;
const Color4B kPlate(255, 255, 255, 255);
// The editor's theme blue, as the frame round the field.
const Color4B kRim(105, 208, 238, 255);
constexpr float kRimWidth = 3;
const Color3B kNavy(22, 52, 78);
const Color3B kBadge(200, 60, 20);

std::string stepText() {
    return LanguageManager::getInstance()->getText("ひとつ\nすすむ", "Step");
}
std::string slowText() {
    return LanguageManager::getInstance()->getText("ゆっくり", "Slow");
}
std::string pauseText(bool held) {
    return held ? LanguageManager::getInstance()->getText("つづける", "Resume")
                : LanguageManager::getInstance()->getText("ちょっと\nまつ", "Pause");
}

// A caption wider than its button (the Japanese ones at some fonts) is squeezed to fit.
void fitCaption(Label* caption) {
    // The room is the inner width less a point on each side: 52 - 6 - 2 = 44, so a 55 wide caption
    // is scaled to 0.8.
    const float room = kButtonWidth - 2 * kRimWidth - 2;
    const float width = caption->getContentSize().width;
    caption->setScale(width > room ? room / width : 1.0f);
}

// A button is a rim-coloured layer with a white fill inset by `kRimWidth` on each side, which
// leaves a 3 wide rim. `label` gives the caller the caption when it needs to change it later; only
// Pause asks for it.
LayerColor* plate(Node* strip, float x, const std::string& text, Label** label) {
    auto* button = LayerColor::create(kRim, kButtonWidth, kButtonHeight);
    button->setPosition(x, 0);
    button->setCascadeOpacityEnabled(true);
    strip->addChild(button);
    auto* fill = LayerColor::create(kPlate, kButtonWidth - 2 * kRimWidth, kButtonHeight - 2 * kRimWidth);
    fill->setPosition(kRimWidth, kRimWidth);
    button->addChild(fill);
    Label* caption =
        Label::createWithSystemFont(text, "Helvetica-Bold", 13, Size::ZERO, TextHAlignment::CENTER);
    caption->setColor(kNavy);
    caption->setPosition(kButtonWidth / 2, kButtonHeight / 2);
    fitCaption(caption);
    button->addChild(caption);
    if (label) *label = caption;
    return button;
}

float seconds(sim::Clock::duration d) {
    return std::chrono::duration<float>(d).count();
}

} // namespace

// `steadyNow` supplies the time for every hold and resume, so it can be replaced.
StepControls::StepControls(Node& host, const CardField& program, FieldSimulator& simulator, FieldView& field,
                           DirectTyping& typing, const Size& designSize)
    : steadyNow([] { return std::chrono::steady_clock::now(); }), host_(host), program_(program),
      simulator_(simulator), field_(field), typing_(typing), designSize_(designSize) {
    strip = Node::create();
    strip->setContentSize(Size(kStripWidth, kButtonHeight));
    stepButton = plate(strip, 0, stepText(), nullptr);
    slowButton = plate(strip, kButtonWidth + kGap, slowText(), nullptr);
    pauseButton = plate(strip, 2 * (kButtonWidth + kGap), pauseText(false), &pauseLabel);
    // Above the player and the panel's top, under the top bar: no card is hidden that the
    // player does not hide already. Under the overlays that come later.
    strip->setPosition(designSize_.width - kStripWidth - 3, kStripBottom);
    host_.addChild(strip);
    strip->setVisible(false);

    // Called when the simulator makes a board. A run started by `startHeld` is held at once. Any
    // other run resumes the board's clock and ends any stepping left over.
    simulator_.boardReady = [this](sim::SimBoard& board) {
        if (startingHeld_) {
            board.hold(steadyNow());
            return;
        }
        // Run runs by the clock, whatever was held before.
        if (board.isHolding()) board.resume(steadyNow());
        stopHolding();
    };
    // The frame callback is keyed on `strip` and `kFrameKey`, and the destructor unschedules it
    // with the same pair.
    Director::getInstance()->getScheduler()->scheduleFollowingFrames([this](float dt) { frame(dt); }, strip,
                                                                     kFrameKey);
}

StepControls::~StepControls() {
    Director::getInstance()->getScheduler()->unschedule(kFrameKey, strip);
    // The hook captures `this`, so it must not outlive the controls.
    simulator_.boardReady = nullptr;
}

void StepControls::listen() {
    for (const auto& [button, action] :
         {std::pair<Node*, void (StepControls::*)()>{stepButton, &StepControls::step},
          {slowButton, &StepControls::slow},
          {pauseButton, &StepControls::pauseOrResume}}) {
        // Each button calls its member function through a pointer to member. The touch-began
        // wrapper checks the strip's visibility before the standard test.
        auto* listener = EditorButton::listen(button, [this, action] { (this->*action)(); });
        // Hidden, the buttons leave the field beneath them its touches.
        const auto standardBegan = listener->onTouchBegan;
        listener->onTouchBegan = [this, standardBegan](Touch* touch, Event* event) {
            return strip->isVisible() && standardBegan(touch, event);
        };
    }
}

// This returns true when a board is held or will be. If the board is already running, it is held
// in place without a restart. If no board is chosen, the board list opens and this returns false.
// Without a `chosenBoard` callback, the simulator is assumed.
bool StepControls::startHeld() {
    sim::SimBoard* board = simulator_.board();
    if (board && board->isRunning()) {
        if (!board->isHolding()) board->hold(steadyNow());
        return true;
    }
    const BoardChoice choice = chosenBoard ? chosenBoard() : BoardChoice::simulator;
    if (choice == BoardChoice::none) {
        if (showBoards) showBoards();
        return false;
    }
    // `startingHeld_` is true only for the call to `run`, which is when `boardReady` reads it.
    startingHeld_ = true;
    simulator_.run();
    startingHeld_ = false;
    board = simulator_.board();
    if (!board) return false;
    readLoops();
    if (choice == BoardChoice::realBoard) {
        // The board's own program stops, and the effects follow from here as direct commands.
        mirrorTarget_ = static_cast<int>(board->target());
        typing_.begin(sim::DirectCommand::enter(board->target()));
        mirroring_ = true;
        // Starting the marker at the end keeps effects made before stepping began from being sent
        // to the board.
        mirroredUpTo_ = board->effects().end();
    }
    // The first step waits until the program is held, which may be a later frame.
    stepPending_ = true;
    return true;
}

void StepControls::step() {
    if (!startHeld()) return;
    mode_ = Mode::stepping;
    takeStep();
}

void StepControls::slow() {
    if (!startHeld()) return;
    mode_ = Mode::slow;
    takeStep();
}

void StepControls::pauseOrResume() {
    sim::SimBoard* board = simulator_.board();
    if (!board || !board->isRunning()) return;
    // In Slow mode, Pause only stops the automatic steps and the program stays held. A held
    // program is resumed, with its countdown cleared, and stepping ends. A running one is held.
    if (mode_ == Mode::slow) {
        mode_ = Mode::paused;
    } else if (board->isProgramHeld()) {
        countdownLeft_ = 0;
        if (countdown_) countdown_->setVisible(false);
        board->resume(steadyNow());
        mode_ = Mode::off;
    } else {
        board->hold(steadyNow());
        mode_ = Mode::paused;
    }
    // `frame(0)` updates the caption and the strip at once without moving the countdown on.
    frame(0);
}

void StepControls::takeStep() {
    sim::SimBoard* board = simulator_.board();
    if (!board) return;
    // `frame` retries a pending step on every frame until the board holds the program.
    if (!board->isProgramHeld()) {
        // The program is still being typed: the step comes when it starts.
        stepPending_ = true;
        return;
    }
    stepPending_ = false;
    countdownLeft_ = 0;
    if (countdown_) countdown_->setVisible(false);
    const sim::HeldStep held = board->step();
    // Resetting `sinceStep_` makes Slow mode count its interval from this step.
    sinceStep_ = 0;
    show(held);
    // `simulator_.frame(0)` redraws the simulator without advancing its time.
    simulator_.frame(0);
    mirrorEffects(*board);
    showPasses(*board);
}

void StepControls::show(const sim::HeldStep& held) {
    switch (held.kind) {
    case sim::HeldStep::Kind::effect:
        break;
    case sim::HeldStep::Kind::wait: {
        // On a wait, the countdown goes on the card of the wait's row, if the wait has an input
        // offset. Its length is the last effect's length, capped at `kCountdownSeconds`.
        countdownRow_ = held.inputOffset ? simulator_.rowAt(*held.inputOffset) : -1;
        countdownWait_ = held.effects.empty() ? 0 : seconds(held.effects.back().length);
        countdownShown_ = std::min(countdownWait_, kCountdownSeconds);
        countdownLeft_ = countdownShown_;
        CardSprite* card = countdownRow_ >= 0 ? field_.cardOn(countdownRow_) : nullptr;
        // With no card, or a zero length, no countdown runs.
        if (!card || countdownShown_ <= 0) {
            countdownLeft_ = 0;
            break;
        }
        // One badge label is made on first need and then moved from card to card at z 10.
        if (!countdown_) {
            countdown_ = Label::createWithSystemFont("", "Helvetica-Bold", 26);
            countdown_->setColor(kBadge);
        }
        if (countdown_->getParent() != card) {
            countdown_->removeFromParent();
            card->addChild(countdown_, 10);
        }
        const Size size = card->getContentSize();
        countdown_->setPosition(size.width * 0.8f, size.height * 0.5f);
        countdown_->setVisible(true);
        break;
    }
    case sim::HeldStep::Kind::budgetSpent:
        // The step ended without reaching a stop, so another step is left pending for the next
        // frame.
        stepPending_ = true;
        break;
    case sim::HeldStep::Kind::stopped:
    case sim::HeldStep::Kind::notHeld:
        stopHolding();
        break;
    }
}

// Returns to free running. If effects were being sent to the board, a leave command closes the
// session that the enter command opened.
void StepControls::stopHolding() {
    mode_ = Mode::off;
    stepPending_ = false;
    countdownLeft_ = 0;
    if (countdown_) countdown_->setVisible(false);
    if (mirroring_) typing_.add(sim::DirectCommand::leave(static_cast<Target>(mirrorTarget_)));
    mirroring_ = false;
}

// Gives nothing unless a countdown is running and its label is visible.
std::optional<std::string> StepControls::countdownText() const {
    if (countdownLeft_ <= 0 || !countdown_ || !countdown_->isVisible()) return std::nullopt;
    return countdown_->getString();
}

std::vector<std::pair<int, std::string>> StepControls::passesShown() const {
    return passes_;
}

// Hidden, the strip passes its touches on (see `listen`).
void StepControls::frame(float dt) {
    // Beside the panel while it shows; and always with a real board, for which Step opens it.
    strip->setVisible(simulator_.isShown() || (chosenBoard && chosenBoard() == BoardChoice::realBoard));
    sim::SimBoard* board = simulator_.board();
    if (!board) {
        // Without a board, stepping ends and every badge is taken off its card. The badges stay in
        // the pool for reuse.
        if (mode_ != Mode::off || mirroring_) stopHolding();
        passes_.clear();
        for (const auto& badge : badges_)
            badge->removeFromParent();
        showPauseText(false);
        return;
    }
    // New effects are sent before the checks below, so none are lost when stepping ends in this
    // frame.
    mirrorEffects(*board);
    if (mirroring_ && !typing_.isOpen()) mirroring_ = false; // a run or stop of the board took over
    if (stepPending_ && board->isProgramHeld()) takeStep();
    // A pending step with the board stopped and nothing queued would never come, so stepping ends.
    if (stepPending_ && !board->isRunning() && board->queuedCount() == 0) stopHolding();
    // A board that stopped running ends any stepping or sending of effects.
    if ((mode_ != Mode::off || mirroring_) && !stepPending_ && !board->isRunning()) stopHolding();

    if (countdownLeft_ > 0) {
        // The text scales the time left back to the full wait. For example, a 10 s wait shown over
        // 5 s reads 10.0 at first and 8.0 after 1 s (10 × 4 / 5).
        countdownLeft_ -= dt;
        if (countdownLeft_ <= 0) {
            countdownLeft_ = 0;
            countdown_->setVisible(false);
        } else {
            char text[16];
            std::snprintf(text, sizeof text, "%.1f", countdownWait_ * countdownLeft_ / countdownShown_);
            countdown_->setString(text);
        }
    }
    if (mode_ == Mode::slow) {
        sinceStep_ += dt;
        // Slow mode takes its next step only once any countdown has run out and `kSlowSeconds`
        // have passed since the last step.
        if (countdownLeft_ <= 0 && sinceStep_ >= kSlowSeconds) takeStep();
    }
    showPasses(*board);
    showPauseText(board->isProgramHeld() && mode_ != Mode::slow);
    // A redraw is asked for while Slow mode, a countdown or a pending step needs more frames.
    if (mode_ == Mode::slow || countdownLeft_ > 0 || stepPending_) Director::getInstance()->setNeedsRedraw();
}

void StepControls::showPauseText(bool held) {
    const std::string text = pauseText(held);
    if (pauseLabel->getString() == text) return;
    pauseLabel->setString(text);
    fitCaption(pauseLabel);
}

// Finds the program's loops for targets other than Jam; only Latte reads them. Each `while(` opens
// a loop on the current row. A stack of open loops gives each `}` to the last loop still open, as
// its end row.
void StepControls::readLoops() {
    loops_.clear();
    sim::SimBoard* board = simulator_.board();
    if (!board || board->target() != Target::latte) return;
    // Latte's counted loops are `v=0; while(v<N&go){ ... v=v+1; }`: the counter and the count
    // are read from the text the run typed.
    static const std::regex counted(R"(^(\w+)=0;\s*while\(\1<(\d+))");
    std::vector<std::size_t> open;
    ProgramGenerator generator(program_);
    generator.reset();
    while (const std::optional<TextChunk> chunk = generator.next()) {
        const int row = generator.lastRow();
        if (row < 0) continue;
        const std::string& text = chunk->text;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 6, "while(") == 0) {
                CountedLoop loop;
                loop.startRow = row;
                std::smatch match;
                const std::string line = text.substr(text.find_first_not_of(' '));
                // The regex matches only when the line, with leading spaces dropped, begins with
                // the counter set to 0. For example, `i=0; while(i<5&go){` gives variable `i` and
                // count 5. Other while loops keep an empty variable, and `showPasses` skips them.
                if (std::regex_search(line, match, counted)) {
                    loop.variable = match[1];
                    loop.count = std::stoi(match[2]);
                }
                open.push_back(loops_.size());
                loops_.push_back(loop);
            } else if (text[i] == '}' && !open.empty()) {
                loops_[open.back()].endRow = row;
                open.pop_back();
            }
        }
    }
}

void StepControls::showPasses(const sim::SimBoard& board) {
    passes_.clear();
    if (board.isRunning()) {
        // Jam reports its open for-loops itself. The pass is clamped to 1 through the number of
        // passes, so pass 0 of a 3 pass loop reads "1 / 3".
        if (board.target() == Target::jam) {
            for (const sim::ForLoop& loop : board.openForLoops()) {
                const int passes = loop.passes();
                if (!loop.inputOffset || passes <= 0) continue;
                const int row = simulator_.rowAt(*loop.inputOffset);
                if (row < 0) continue;
                const int pass = std::clamp(loop.pass(), 1, passes);
                passes_.emplace_back(row, std::to_string(pass) + " / " + std::to_string(passes));
            }
        } else {
            const int running = simulator_.runningRow();
            for (const CountedLoop& loop : loops_) {
                // A counted loop shows only while the running row is inside it. An end row of -1
                // means no `}` closed it.
                if (loop.variable.empty() || loop.count <= 0 || running < loop.startRow ||
                    (loop.endRow >= 0 && running > loop.endRow))
                    continue;
                const std::optional<double> value = board.variable(loop.variable);
                if (!value) continue;
                // The counter's value plus one is the pass. With `i` at 2 of 5 it reads "3 / 5";
                // after the loop, `i` at 5 is clamped to "5 / 5".
                const int pass = std::clamp(static_cast<int>(*value) + 1, 1, loop.count);
                passes_.emplace_back(loop.startRow,
                                     std::to_string(pass) + " / " + std::to_string(loop.count));
            }
        }
    }
    // `shown` rises only when a badge was placed, so a row with no card takes no badge from the
    // pool. Badges past the last one used are taken off their cards.
    std::size_t shown = 0;
    for (const auto& [row, text] : passes_) {
        if (Label* badge = badgeOn(row, badges_, shown)) {
            badge->setString(text);
            ++shown;
        }
    }
    for (std::size_t i = shown; i < badges_.size(); ++i)
        badges_[i]->removeFromParent();
}

// `index` is never more than one past the pool's end, because `shown` rises by at most one per
// call, so the pool grows by at most one label each time.
Label* StepControls::badgeOn(int row, std::vector<RefPtr<Label>>& pool, std::size_t index) {
    CardSprite* card = field_.cardOn(row);
    if (!card) return nullptr;
    if (index == pool.size()) {
        Label* label = Label::createWithSystemFont("", "Helvetica-Bold", 22);
        label->setColor(kBadge);
        label->setAnchorPoint(Vec2(0, 0.5f));
        pool.emplace_back(label);
    }
    Label* badge = pool[index];
    if (badge->getParent() != card) {
        badge->removeFromParent();
        card->addChild(badge, 10);
    }
    const Size size = card->getContentSize();
    badge->setPosition(size.width + 8, size.height * 0.5f);
    return badge;
}

// While no effects are being sent, the marker only follows the end of the effects, so sending
// starts with the effects made from then on.
void StepControls::mirrorEffects(const sim::SimBoard& board) {
    if (!mirroring_) {
        mirroredUpTo_ = board.effects().end();
        return;
    }
    const auto target = static_cast<Target>(mirrorTarget_);
    for (const sim::Effect& effect : board.effects().since(mirroredUpTo_)) {
        // Effects that were typed and waits are not sent, and an effect with no direct command is
        // skipped.
        if (effect.typed || effect.isWait()) continue;
        if (const std::optional<std::string> line = sim::DirectCommand::forEffect(target, effect))
            typing_.add(*line);
    }
    mirroredUpTo_ = board.effects().end();
}
