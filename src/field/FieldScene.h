#pragma once

#include "engine/Layer.h"
#include "engine/Types.h"
#include "field/WorkerLifeline.h"
#include "program/Change.h"
#include "program/Program.h"
#include "program/UndoHistory.h"
#include "widgets/EdgeAnchors.h"

#include <chrono>
#include <functional>
#include <memory>

namespace engine {
class EventMouse;
class Scene;
} // namespace engine

class BoardChooser;
class DirectTyping;
class FieldSimulator;
class FieldView;
class KestrelCardSerialManager;
class Notices;
class NumberEntry;
class Palette;
class ProgramView;
class RunControls;
class SaveData;
class SettingsBar;
class ShareButtons;
class StepControls;
class TargetChooser;
class TopBar;
class TryMark;

// The editor in which a child builds a program out of cards. It holds the program (plain data,
// program::Program) and builds the parts that show it and edit it: the palette on the left, the
// field of 40 numbered rows, the run controls and the target chooser on the right, the settings
// bar with the board selector at the foot, the undo buttons and the title at the top, the number
// entry, the notices, the program as text and the board on screen. It connects them: each edit a
// part makes is shown by the others, stored in the record's program file and made an undo step.
class FieldScene : public engine::Layer {
  public:
    // The palette takes the left of the screen, the settings bar the foot, the title's bar the top
    // of the field (design points).
    static constexpr float kPaletteWidth = 275;
    static constexpr float kBarHeight = 96;
    static constexpr float kTitleBarHeight = 40;

    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

    // Null when init fails. A null record starts a new program.
    static FieldScene* create(SaveData* data);

    FieldScene();
    ~FieldScene() override;
    virtual bool init(SaveData* data);

    // What a return shows: the browser lives above the field library and registers itself here.
    // Without it a return opens a fresh editor.
    static void setBrowserFactory(std::function<engine::Scene*()> factory);
    // The board registry of editors from now on (BoardChooser::setBoardRegistry).
    static void setBoardRegistry(KestrelCardSerialManager* registry);
    void requestReturnToBrowser();

    // ---- storing ---------------------------------------------------------------------------------
    // Stores the program as the record's program file; every finished edit comes here, and is an
    // undo step.
    void saveField();
    void captureThumbnail(std::function<void()> done);
    void restoreField();

    // ---- undo and redo ---------------------------------------------------------------------------
    // A finished edit: a new undo step when it changed the program.
    void recordEdit();
    // False when there is nothing to undo or redo, or while something under way would be pulled
    // away (a card held, an entry, chooser or list open, a transfer).
    bool undo();
    bool redo();
    bool canEditNow() const;
    // An entry, a chooser, a list or a transfer lies over the field.
    bool isOverlayOpen() const;
    void refreshUndoButtons();
    // The program's title at the top of the field.
    void refreshTitle();

    // A change of the program made outside the field view, shown by the views.
    void showChange(const program::Change& change);
    // The target button, the stop button and every card's back show the current target.
    void refreshTargetVisuals();
    // Run with a loop card that has no partner: says which row needs what; true when refused.
    bool refuseUnpairedLoops();

    // ---- the program as text ---------------------------------------------------------------------
    void openProgramView();
    void closeProgramView();
    bool isProgramViewOpen() const { return programViewOpen; }
    // The row a simulated board runs now, highlighted in the program view; -1 for none.
    void setRunningRow(int row);

    // ---- keyboard --------------------------------------------------------------------------------
    // Zooms the field one step in (+1) or out (-1) about the view centre, within its limits.
    void zoomFieldStep(int direction);
    // Escape: closes the topmost thing that is open. False when nothing was.
    bool closeTopmost();

    // ---- members ---------------------------------------------------------------------------------
    SaveData* currentData = nullptr; // retained
    engine::Size designSize{1024, 768};
    // Tap timing and the board on screen run on this clock; tests replace it.
    SteadyClock steadyNow;
    std::unique_ptr<program::Program> program;
    program::UndoHistory undoHistory;
    // Set while an undo or redo puts the program back: its own store is no new step.
    bool restoringState = false;
    // Board and transfer workers: what they post runs only while this scene lives.
    WorkerLifeline lifeline;

    std::unique_ptr<FieldView> fieldView;
    std::unique_ptr<Palette> palette;
    std::unique_ptr<SettingsBar> settings;
    std::unique_ptr<BoardChooser> boards;
    std::unique_ptr<FieldSimulator> simulator;
    std::unique_ptr<RunControls> run;
    std::unique_ptr<TargetChooser> target;
    std::unique_ptr<TopBar> topBar;
    std::unique_ptr<Notices> notices;
    std::unique_ptr<NumberEntry> numberEntry;
    std::unique_ptr<ShareButtons> shareButtons;
    // After the board on screen, which they drive.
    std::unique_ptr<DirectTyping> typing;
    std::unique_ptr<StepControls> stepping;
    std::unique_ptr<TryMark> tryMark;

    ProgramView* programView = nullptr;
    engine::Node* programPaper = nullptr;
    bool programViewOpen = false;
    int runningRow = -1;

    // Fits the parts to the window's visible size: panels and buttons at their edges, the field
    // and the palette as tall and the field as wide as the window allows.
    void layOut();

  private:
    void wireParts();
    // Remembers the design layout of the parts that keep to an edge.
    void anchorParts();
    // Where the program as text opens: at the right, above the settings bar.
    engine::Rect programPanelRect() const;
    void addMouseListener();
    void addKeyboardListener();
    void addCustomEventListener();
    // Scrolling by the wheel: one row of the field or one card of the palette per notch.
    void scrollByWheel(engine::EventMouse* event);
    // Goes one step back or forward in the history, when nothing is under way.
    bool takeStep(const program::ProgramState* (program::UndoHistory::*step)());
    // Puts the program back as `state` has it, zoom and scroll untouched, and stores it.
    void applyState(const program::ProgramState& state);
    // The scene shown after the thumbnail of a return has been written.
    static void showBrowser();

    EdgeAnchors anchors;
    // The room the window adds to the design size, as last laid out.
    engine::Size grown;
};
