#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Node;
class Sprite;
} // namespace engine
namespace sim {
class SimBoard;
struct StopReport;
} // namespace sim
class BoardPanel;
class CardField;
class FieldView;

// The board on screen, seen from the editor: the field's program typed into it by the real
// transfer, the board panel that shows it, and the mark on the field row whose line runs. The
// board runs in real time on the scene's steady clock, one step each frame; the frames it needs
// (at once while it is busy, at the end of a wait while it waits) it asks for, so that a waiting
// program lets the window sleep.
class FieldSimulator {
  public:
    // The panel opens over `host`; the program is typed from `program`; the mark goes on `field`.
    FieldSimulator(engine::Node& host, const CardField& program, FieldView& field, float screenWidth);
    // The window's width changed: the panel keeps to the right edge.
    void setScreenWidth(float width);
    ~FieldSimulator();
    FieldSimulator(const FieldSimulator&) = delete;
    FieldSimulator& operator=(const FieldSimulator&) = delete;

    // Types the field's program into the board on screen (a new one when none is open or it is
    // for the other target) and opens its panel.
    void run();
    // Types the stop sequence into the open board; nothing when none is open.
    void stop();
    // Types `text` into the board at once (opening it and its panel as run() does), after the stop
    // sequence when a program runs: a card tried on its own.
    void type(const std::string& text);
    // Ends the program: the board goes, the mark goes and the panel slides out (or leaves at once).
    void close(bool animated = true);
    bool isOpen() const { return board_ != nullptr; }
    // The panel and the program as text take turns over the right of the field: tucked away, the
    // panel leaves the screen while the board runs on (the text shows its running line).
    void tuckAway();
    void bringBack();
    // The panel is on the screen (open and not tucked away).
    bool isShown() const { return panel_ && !tucked_; }
    // The screen x from which the panel covers the field; the screen's width when it is not shown.
    float shownFrom() const;

    // The field row whose line the board runs, or -1. `runningRowChanged` is told when it changes,
    // for the program as text.
    int runningRow() const;
    // Why the program stopped, in the child's words, naming field row `row` (-1: none known).
    static std::string stopMessage(const sim::StopReport& report, int row);

    // The field row whose line arrived at `inputOffset` in the board's input, or -1.
    int rowAt(std::size_t inputOffset) const;
    // The field changed: its rows no longer say which line is which, so no row is marked until
    // the next run.
    void fieldChanged();

    // One frame: the board runs up to now and the panel and the mark show it.
    void frame(float dt);

    sim::SimBoard* board() const { return board_.get(); }

    // The board runs in real time on this clock.
    std::function<std::chrono::steady_clock::time_point()> steadyNow;
    // The panel's Run: true when the program must not run; whoever answers says why.
    std::function<bool()> refusesRun;
    // The panel's Run, before it runs (a picture of the field is taken).
    std::function<void()> beforeRun;
    // The panel's button for the program as text; and whether that text is open, and closing it:
    // the board is what Run shows, so the text makes way.
    std::function<void()> showText;
    std::function<bool()> isTextShown;
    std::function<void()> hideText;
    std::function<void(int)> runningRowChanged;
    // A run is about to type its program into `board` (new or reused): what starts held is held now.
    std::function<void(sim::SimBoard&)> boardReady;
    BoardPanel* panel() const { return panel_; }
    engine::Sprite* rowMark() const { return rowMark_; }

    // Hides the mark while it lives: a picture of the program shows the cards alone.
    class RowMarkHidden {
      public:
        explicit RowMarkHidden(const FieldSimulator* simulator);
        ~RowMarkHidden();
        RowMarkHidden(const RowMarkHidden&) = delete;
        RowMarkHidden& operator=(const RowMarkHidden&) = delete;

      private:
        engine::Sprite* mark_ = nullptr;
    };

  private:
    // Where the characters of one row's line went in the board's input.
    struct SentRow {
        std::size_t begin;
        std::size_t end;
        int row;
    };

    // A board for the chosen target, and its panel on the screen.
    void openBoard();
    void openPanel();
    void slidePanel(bool in);
    void markRow(int row);
    void reportRunningRow(int row);

    engine::Node& host_;
    const CardField& program_;
    FieldView& field_;
    float screenWidth_;
    std::unique_ptr<sim::SimBoard> board_;
    BoardPanel* panel_ = nullptr;       // in the scene while open
    engine::Sprite* rowMark_ = nullptr; // in the field, once a row has been marked
    std::vector<SentRow> sent_;
    int markedRow_ = -1;
    int reportedRow_ = -1; // the running row last told to runningRowChanged
    bool tucked_ = false;
    unsigned consoleRevision_ = 0;
};
