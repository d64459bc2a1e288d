/*
 * Runs the field's program on a simulated board shown in a panel that slides in from the right
 * edge. Run generates the program in chunks and types them into the board through a Transfer over
 * a SimulatorLink, noting which range of board input belongs to which row. A per-frame callback
 * scheduled on the panel steps the board, shows its state and console, and maps the board's
 * running or stopping input offset back to a row, which it marks on the field and reports through
 * runningRowChanged. Closing, an edit of the field and a change of target drop the noted ranges,
 * so an old offset no longer maps to a row.
 */
#include "field/FieldSimulator.h"

#include "cards/DeviceManager.h"
#include "cards/ProgramGenerator.h"
#include "engine/ActionEase.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/Scheduler.h"
#include "engine/Sprite.h"
#include "field/FieldView.h"
#include "link/SimulatorLink.h"
#include "link/Transfer.h"
#include "locale/LanguageManager.h"
#include "sim/SimBoard.h"
#include "sim/StopReport.h"
#include "widgets/BoardPanel.h"

#include <atomic>

using namespace engine;

namespace {

// The per-frame callback is scheduled under this key on the panel; close and the destructor
// unschedule it by the same key.
constexpr const char* kFrameKey = "simulator";
// Length of every panel slide, in and out.
constexpr float kSlideSeconds = 0.3f;

// The generator's chunks, noting where each row's line goes in the board's input.
class RowMarking : public ChunkSource {
  public:
    using Note = std::function<void(std::size_t length, int row)>;
    RowMarking(ProgramGenerator& generator, Note note) : generator_(generator), note_(std::move(note)) {}
    void reset() override { generator_.reset(); }
    // Each chunk passes through unchanged; one the generator tagged with a row (lastRow 0 or more)
    // is reported with its text length before it is returned to be typed.
    std::optional<TextChunk> next() override {
        std::optional<TextChunk> chunk = generator_.next();
        if (chunk && generator_.lastRow() >= 0) note_(chunk->text.size(), generator_.lastRow());
        return chunk;
    }

  private:
    ProgramGenerator& generator_;
    Note note_;
};

// Text typed as it stands.
class OneText : public ChunkSource {
  public:
    // Holds only a reference, so the caller's string must outlive every call to next.
    explicit OneText(const std::string& text) : text_(text) {}
    // Rewinding lets a restarted transfer get the text again.
    void reset() override { sent_ = false; }
    std::optional<TextChunk> next() override {
        if (sent_) return std::nullopt;
        // The whole text as one chunk, then end of input.
        sent_ = true;
        return TextChunk{text_, 0, false};
    }

  private:
    const std::string& text_;
    bool sent_ = false;
};

// Types through the real transfer; the board on screen takes every character, so nothing fails.
template <typename Send> void typeInto(sim::SimBoard& board, Send send) {
    SimulatorLink link(board);
    // A flag that is never set, so the transfer is never cancelled; its error and finish callbacks
    // are ignored.
    const std::atomic<bool> never{false};
    Transfer transfer(link, never, {});
    send(
        transfer, [](const KestrelAppsError&) {}, [] {});
}

} // namespace

// frame reads the time only through steadyNow, which starts out as the steady clock.
FieldSimulator::FieldSimulator(Node& host, const CardField& program, FieldView& field, float screenWidth)
    : steadyNow([] { return std::chrono::steady_clock::now(); }), host_(host), program_(program),
      field_(field), screenWidth_(screenWidth) {}

// Unschedules the frame callback kept on the panel, so it cannot call into this simulator once it
// is gone.
FieldSimulator::~FieldSimulator() {
    if (panel_) Director::getInstance()->getScheduler()->unschedule(kFrameKey, panel_);
}

// Opens or reopens the board for the current target, lets boardReady see it, then types the
// generated program into it.
void FieldSimulator::run() {
    openBoard();
    if (boardReady) boardReady(*board_);

    // Ranges from an earlier run would not match the new input.
    sent_.clear();
    ProgramGenerator generator(program_);
    // begin is the board's received count before this chunk is typed: with 30 characters received,
    // a 12-character chunk of row 2 notes [30, 42) as row 2.
    RowMarking chunks(generator, [this](std::size_t length, int row) {
        const std::size_t begin = board_->receivedCount();
        sent_.push_back({begin, begin + length, row});
    });
    typeInto(*board_, [&chunks](Transfer& transfer, auto onError, auto onFinish) {
        transfer.sendProgram(chunks, onError, onFinish);
    });
    // An immediate frame shows the new state without waiting for the scheduler.
    frame(0);
}

// Without a board there is nothing to stop; otherwise the stop sequence is typed like a program.
void FieldSimulator::stop() {
    if (!board_) return;
    typeInto(*board_, [](Transfer& transfer, auto onError, auto onFinish) {
        transfer.sendStopSequence(onError, onFinish);
    });
    frame(0);
}

// Types the text as it stands, stopping a running program first.
void FieldSimulator::type(const std::string& text) {
    openBoard();
    if (board_->isRunning()) stop();
    OneText chunks(text);
    typeInto(*board_, [&chunks](Transfer& transfer, auto onError, auto onFinish) {
        transfer.sendProgram(chunks, onError, onFinish);
    });
    frame(0);
}

void FieldSimulator::openBoard() {
    const auto target = static_cast<Target>(DeviceManager::getInstance()->target.load());
    // A board for another target is closed without animation, dropping its panel and ranges, so a
    // fresh board of the current target is made.
    if (board_ && board_->target() != target) close(false);
    if (!board_) board_ = sim::SimBoard::create(target);
    openPanel();
    // The board is what Run shows: the text makes way (and brings a tucked panel back).
    if (isTextShown && isTextShown() && hideText) hideText();
    bringBack();
}

// The board and ranges go first so the mark and the reported row fall back to -1; panel_ is
// cleared before the slide, so frame and a later openPanel see no panel.
void FieldSimulator::close(bool animated) {
    board_.reset();
    sent_.clear();
    markRow(-1);
    reportRunningRow(-1);
    if (!panel_) return;
    BoardPanel* panel = panel_;
    panel_ = nullptr;
    tucked_ = false;
    Director::getInstance()->getScheduler()->unschedule(kFrameKey, panel);
    panel->getEventDispatcher()->removeEventListenersForTarget(panel, true);
    panel->stopAllActions();
    // Animated, the panel slides off the right edge and removes itself at the end; otherwise it
    // goes at once.
    if (animated) {
        const Vec2 out(screenWidth_, 0);
        panel->runAction(Sequence::create(EaseExponentialOut::create(MoveTo::create(kSlideSeconds, out)),
                                          RemoveSelf::create()));
    } else {
        panel->removeFromParent();
    }
}

// Creates the panel just off the right edge and slides it in; its Run button does nothing when
// refusesRun says so, and otherwise calls beforeRun before run.
void FieldSimulator::openPanel() {
    if (panel_) return;
    panel_ = BoardPanel::create();
    if (!panel_) return;
    tucked_ = false;
    panel_->setPosition(screenWidth_, 0);
    host_.addChild(panel_);
    slidePanel(true);
    panel_->onClose = [this] { close(); };
    panel_->onRun = [this] {
        if (refusesRun && refusesRun()) return;
        if (beforeRun) beforeRun();
        run();
    };
    panel_->onStop = [this] { stop(); };
    panel_->onShowText = [this] {
        if (showText) showText();
    };
    // Reset so the new panel is given the console on the next frame where the board's revision
    // differs from 0.
    consoleRevision_ = 0;
    Director::getInstance()->getScheduler()->scheduleFollowingFrames([this](float dt) { frame(dt); }, panel_,
                                                                     kFrameKey);
}

// The panel's resting left edge: with a 1024 screen and a 400-wide panel, 624 when shown and 1024
// otherwise.
float FieldSimulator::shownFrom() const {
    return isShown() ? screenWidth_ - BoardPanel::kWidth : screenWidth_;
}

void FieldSimulator::tuckAway() {
    if (!panel_ || tucked_) return;
    tucked_ = true;
    slidePanel(false);
}

void FieldSimulator::bringBack() {
    if (!panel_ || !tucked_) return;
    tucked_ = false;
    slidePanel(true);
}

// Keeps the panel at the same distance from the right edge: 1024 to 1136 moves it 112 right, and a
// slide under way is restarted toward its new end.
void FieldSimulator::setScreenWidth(float width) {
    if (width == screenWidth_) return;
    const float moved = width - screenWidth_;
    screenWidth_ = width;
    if (!panel_) return;
    // Where it rests, or where it is headed when it is sliding.
    panel_->setPositionX(panel_->getPositionX() + moved);
    if (panel_->getNumberOfRunningActions() > 0) slidePanel(!tucked_);
}

void FieldSimulator::slidePanel(bool in) {
    const float width = screenWidth_;
    // Stopping first lets a new slide replace one midway, as when the panel is tucked and brought
    // back quickly.
    panel_->stopAllActions();
    // Out of the way, the panel takes no touches and draws nothing; the board still steps.
    panel_->setVisible(true);
    Action* slide = EaseExponentialOut::create(
        MoveTo::create(kSlideSeconds, Vec2(in ? width - BoardPanel::kWidth : width, 0)));
    if (!in) {
        BoardPanel* panel = panel_;
        // The eased move is an interval action, which the sequence needs before hiding the panel
        // at its end.
        slide = Sequence::create(static_cast<ActionInterval*>(slide),
                                 CallFunc::create([panel] { panel->setVisible(false); }));
    }
    panel_->runAction(slide);
}

// Steps the board to now and pushes its state, running flag and any new console text to the panel
// before marking and reporting rows.
void FieldSimulator::frame(float dt) {
    if (!board_ || !panel_) return;
    const auto now = steadyNow();
    board_->advance(now);

    panel_->showState(board_->state());
    const bool running = board_->isRunning();
    panel_->showRunning(running);
    // Console text goes to the panel only when the board's revision changes.
    if (board_->consoleRevision() != consoleRevision_) {
        consoleRevision_ = board_->consoleRevision();
        panel_->showConsole(board_->console());
    }
    const int row = runningRow();
    reportRunningRow(row);
    // Stopped: the panel says why in the child's words and the row it stopped at stays marked.
    const auto& stop = board_->lastStop();
    if (!running && stop) {
        // A stop with no input offset maps to row -1, which picks the messages without a row
        // number and hides the mark.
        const int stoppedAt = stop->inputOffset ? rowAt(*stop->inputOffset) : -1;
        panel_->status->setString(stopMessage(*stop, stoppedAt));
        markRow(stoppedAt);
    } else {
        markRow(row);
    }

    // Frames while the board is busy or the car moves; one at the end of a wait; none at rest.
    Director* director = Director::getInstance();
    if (panel_->driveCar(dt)) director->setNeedsRedraw();
    if (const auto next = board_->nextWork()) {
        if (*next <= now) {
            director->setNeedsRedraw();
        } else {
            director->requestFrameAt(*next);
        }
    }
}

int FieldSimulator::runningRow() const {
    if (!board_) return -1;
    const auto offset = board_->runningInputOffset();
    return offset ? rowAt(*offset) : -1;
}

// Linear search over the ranges noted in run; they are half-open, so with [30, 42) as row 2,
// offset 41 gives 2 and offset 42 does not.
int FieldSimulator::rowAt(std::size_t inputOffset) const {
    for (const SentRow& sent : sent_)
        if (inputOffset >= sent.begin && inputOffset < sent.end) return sent.row;
    return -1;
}

std::string FieldSimulator::stopMessage(const sim::StopReport& report, int row) {
    using sim::StopReport;
    const LanguageManager* language = LanguageManager::getInstance();
    // Rows are shown numbered in tens: row 0 as 10, row 4 as 50.
    const std::string number = std::to_string(10 * (row + 1));
    switch (report.reason) {
    case StopReport::Reason::ended:
        return language->getText("さいごまで うごきました。", "The program ran to its end.");
    case StopReport::Reason::broken:
        if (row < 0) return language->getText("とめました。", "Stopped.");
        return language->getText(number + "ばんで とめました。", "Stopped at row " + number + ".");
    case StopReport::Reason::fault:
        break;
    }
    if (row < 0)
        return language->getText("ボードが プログラムを よめませんでした。",
                                 "The board can't read the program.");
    // Both number faults share the too-big message; any other fault names the row the board could
    // not read.
    if (report.fault == StopReport::Fault::numberOutOfRange ||
        report.fault == StopReport::Fault::notWholeNumber)
        return language->getText(number + "ばんの かずが ボードには おおきすぎます。",
                                 "Row " + number + "'s number is too big for the board.");
    return language->getText("ボードが " + number + "ばんを よめませんでした。",
                             "The board can't read row " + number + ".");
}

// An edit makes the noted ranges stale, so they are dropped and the mark and report cleared until
// a new run.
void FieldSimulator::fieldChanged() {
    sent_.clear();
    markRow(-1);
    reportRunningRow(-1);
}

// The callback fires only on a change, so the per-frame call costs nothing at rest.
void FieldSimulator::reportRunningRow(int row) {
    if (row == reportedRow_) return;
    reportedRow_ = row;
    if (runningRowChanged) runningRowChanged(row);
}

void FieldSimulator::markRow(int row) {
    if (row == markedRow_) return;
    markedRow_ = row;
    // A row outside the program, -1 included, hides the mark.
    if (row < 0 || row >= program_.rowCount()) {
        if (rowMark_) rowMark_->setVisible(false);
        return;
    }
    // Made on first use and kept, hidden whenever no row is marked.
    if (!rowMark_) {
        rowMark_ = Sprite::create("res/r_sim_row.png");
        if (!rowMark_) return;
        // Over the row plates and heads, under the cards.
        field_.scrollView->addChild(rowMark_, 0);
    }
    // Around the number plate and the head to its right: the head's right edge, and 4 to spare.
    const CardSprite* head = field_.rowHead(row);
    // A head at x 200 and 60 wide ends at 230; a 300-wide mark is then centred at 230 + 4 - 150 =
    // 84, its right edge at 234.
    const float right = head->getPositionX() + head->getContentSize().width / 2;
    rowMark_->setPosition(right + 4 - rowMark_->getContentSize().width / 2, head->getPositionY());
    rowMark_->setVisible(true);
}

// Only a mark that is visible is hidden and remembered, so the destructor shows again only what it
// hid; a null simulator or absent mark is left alone.
FieldSimulator::RowMarkHidden::RowMarkHidden(const FieldSimulator* simulator) {
    if (simulator && simulator->rowMark_ && simulator->rowMark_->isVisible()) {
        mark_ = simulator->rowMark_;
        mark_->setVisible(false);
    }
}

FieldSimulator::RowMarkHidden::~RowMarkHidden() {
    if (mark_) mark_->setVisible(true);
}
