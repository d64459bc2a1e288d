#pragma once

#include "cards/ProgramGenerator.h"
#include "engine/EditBox.h"
#include "engine/Layer.h"
#include "engine/Types.h"
#include "engine/Vector.h"
#include "field/UndoHistory.h"
#include "field/WorkerLifeline.h"
#include "widgets/CardSprite.h"
#include "widgets/FieldScrollView.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Event;
class EventListener;
class EventListenerTouchOneByOne;
class EventMouse;
class Label;
class LabelAtlas;
class LayerColor;
class Node;
class Scene;
class Sprite;
class Touch;
} // namespace engine

class FieldSimulator;
class InputCardSprite;
class KestrelCardSerialManager;
class ProgramView;
class SaveData;
struct KestrelAppsError;

// The editor in which a child builds a program out of cards: the palette on the left, the field of
// 40 numbered rows, the run controls on the right and the settings bar at the bottom.
//
// One class holds every editor operation; the sources are split by concern (structure, placement,
// palette, rows, number entry, storage, board selection, run and target). The field is also the
// generator's view of the program: one slot per row, the card snapped onto the row head.
class FieldScene : public engine::Layer,
                   public FieldScrollViewDelegate,
                   public engine::ui::EditBoxDelegate,
                   public CardField {
  public:
    // The palette takes the left of the screen, the settings bar the foot (design points).
    static constexpr float kPaletteWidth = 275;
    static constexpr float kBarHeight = 96;

    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

    // Null when init fails. A null record starts a new program.
    static FieldScene* create(SaveData* data);

    FieldScene();
    ~FieldScene() override;
    virtual bool init(SaveData* data);

    // FieldScrollViewDelegate: the field keeps clear of the program view while it is open.
    void onFieldScrolled(FieldScrollView* view) override;
    void onFieldZoomed(FieldScrollView* view) override;
    // EditBoxDelegate: the return key ends the number entry; Escape closes it keeping the number.
    void editBoxReturn(engine::ui::EditBox* editBox) override;
    void editBoxEditingDidCancel(engine::ui::EditBox* editBox) override;

    // CardField: row i is line 10 * (i + 1); its one slot is the card snapped onto the row head.
    int rowCount() const override;
    int slotCount(int row) const override;
    std::optional<PlacedCard> placedCard(int row, int slot) const override;

    // ---- structure -------------------------------------------------------------------------
    void showSettingsBar();
    void hideSettingsBar();
    void requestReturnToBrowser();
    // What a return shows: the browser lives above the field library and registers itself here.
    // Without it a return opens a fresh editor.
    static void setBrowserFactory(std::function<engine::Scene*()> factory);
    void scrollPaletteUp();
    void scrollPaletteDown();

    // ---- cards on the field ----------------------------------------------------------------
    CardSprite* placeCard(int index, int tab, const engine::Vec2& position, std::uint8_t opacity);
    void moveCards(CardSprite* card, engine::Vec2 delta);
    void linkToNearestSlot(CardSprite* card);
    void detachConnector(Connector& connector);
    void pickUpChain(CardSprite* card);
    void raiseMovingCards();
    void startAutoScroll(CardSprite* card);
    void autoScrollStep(float dt);
    engine::Vec2 fieldPoint(const CardSprite* card, const engine::Vec2& point) const;
    int connectorAngle(const Connector& a, const Connector& b) const;
    // 60 / zoom, whole units.
    float snapDistance() const;

    // ---- board selection -------------------------------------------------------------------
    // The board registry of editors from now on; it must outlive their workers. Null puts back the
    // system's. Tests offer their own ports through it.
    static void setBoardRegistry(KestrelCardSerialManager* registry);
    static KestrelCardSerialManager* boardRegistry();
    void startPortStartup();
    void startPortScan();
    void startPortConnect();
    void refreshPortLabel();
    void openPortPanel();
    void closePortPanelLater();
    void closePortPanel();

    // ---- run and stop ----------------------------------------------------------------------
    void runProgram();
    void stopProgram();
    void showLoadingOverlay();
    void removeLoadingOverlay();
    void showSendingOverlay();
    void appendConsoleChar(char c);
    void finishSendingOverlay();
    // The transfer has ended and its console waits for a tap.
    bool isTransferFinished() const;
    void closeSendingOverlay();
    void showTransferError(const KestrelAppsError& error);

    // ---- target and card set ---------------------------------------------------------------
    void openTargetPopup();
    void closeTargetPopupLater();
    void closeTargetPopup();
    void refreshTargetVisuals();
    void selectTab(int set);

    // ---- palette ---------------------------------------------------------------------------
    void fillPalette();
    void updatePaletteCount(int index, int tab);
    void paletteTouchEnded(engine::Touch* touch, engine::Event* event);

    // ---- removal and rows ------------------------------------------------------------------
    bool hoverCardClean(CardSprite* card, const engine::Vec2& location);
    bool dropOnCardClean(CardSprite* card, const engine::Vec2& location);
    void deleteCard(CardSprite* card);
    // Refused while the last row holds a card: the add buttons are dimmed then, and a tap on one
    // shakes the last row and shows a notice of why, for the last row may well be off screen.
    void insertRow(int row);
    void deleteRow(int row);
    bool lastRowHoldsCard() const;
    // Dims the add buttons while an insert would be refused. Called after every edit.
    void refreshInsertButtons();
    // Where a card comes to rest: the end of the slide a row edit started, or where it is.
    engine::Vec2 settledPosition(const CardSprite* card) const;

    // ---- number entry ----------------------------------------------------------------------
    void openNumberEditor(InputCardSprite* card);
    void applyNumber(engine::ui::EditBox* editBox);
    // Ends the entry and leaves the card's number as it is (Escape).
    void closeNumberEditor(engine::ui::EditBox* editBox);

    // ---- saving and restoring --------------------------------------------------------------
    void saveField();
    void captureThumbnail(std::function<void()> done);
    void restoreField();

    // ---- notices ---------------------------------------------------------------------------
    // Cards of text over the top of the field that take no touch: that a save failed, shown from a
    // failed save until one succeeds, and why an insert was refused, shown for a few seconds.
    void buildNotices();
    // Stacks the shown notices under the title, the save notice first.
    void placeNotices();
    void showInsertNotice();
    void hideInsertNotice();

    // ---- undo and redo ---------------------------------------------------------------------
    // The field as an undo step keeps it: the cards where they come to rest, and the target.
    FieldState captureFieldState() const;
    // Puts the field back as `state` has it, zoom and scroll untouched, and stores it.
    void applyFieldState(const FieldState& state);
    // A finished edit: a new undo step when it changed the field.
    void recordEdit(FieldState state);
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

    // ---- the program as text ---------------------------------------------------------------
    void openProgramView();
    void closeProgramView();
    bool isProgramViewOpen() const { return programViewOpen; }
    // The row whose band lies under `worldPoint` on the field, or -1.
    int rowAt(const engine::Vec2& worldPoint) const;
    // The row a simulated board runs now, highlighted in the program view; -1 for none.
    void setRunningRow(int row);

    // ---- keyboard and mouse ----------------------------------------------------------------
    // Zooms the field one step in (+1) or out (-1) about the view centre, within its limits.
    void zoomFieldStep(int direction);
    // Escape: closes the topmost thing that is open. False when nothing was.
    bool closeTopmost();
    // Closes the number entry; the card keeps its number.
    void cancelNumberEntry();

    // ---- members ---------------------------------------------------------------------------
    SaveData* currentData = nullptr; // retained
    FieldScrollView* fieldView = nullptr;
    FieldScrollView* paletteView = nullptr;
    engine::LayerColor* palettePanel = nullptr;
    engine::Sprite* cardCleanSprite = nullptr;
    CardSprite* playButton = nullptr;
    engine::Sprite* stopButton = nullptr;
    engine::Sprite* targetButton = nullptr;
    engine::LayerColor* saveNotice = nullptr;
    // Says why an add button did nothing; fades by itself.
    engine::LayerColor* insertNotice = nullptr;
    engine::Vector<CardSprite*> placedCards;
    engine::Vector<engine::Sprite*> cardSetTabs;
    std::vector<std::vector<int>> cardCounts;
    std::array<float, 3> paletteOffsets{9999.0f, 9999.0f, 9999.0f};
    engine::Size designSize{1024, 768};
    std::vector<engine::Vector<CardSprite*>> fieldRows;
    // The add button of each row, top row first.
    std::vector<engine::Sprite*> insertButtons;
    // The last row's plate, number and buttons (its row head is in fieldRows).
    std::vector<engine::Node*> lastRowNodes;
    engine::Layer* settingsBar = nullptr;
    bool settingsBarOpen = false;

    engine::Sprite* portIcon = nullptr;
    engine::Sprite* portBox = nullptr;
    engine::Label* portLabel = nullptr;
    engine::Sprite* reloadButton = nullptr;
    engine::Layer* portPanel = nullptr;
    engine::Vector<engine::EventListener*> portPanelListeners;
    engine::Layer* targetPopup = nullptr;
    engine::Vector<engine::EventListener*> targetPopupListeners;
    engine::LayerColor* loadingOverlay = nullptr;
    engine::LayerColor* sendingOverlay = nullptr;
    engine::Sprite* sendingSpinner = nullptr;
    engine::Label* consoleLabel = nullptr;
    engine::Sprite* overlayStopButton = nullptr;
    std::atomic<bool> cancelRequested{false};

    // Cards on the field.
    engine::Vector<CardSprite*> movingCards;
    CardSprite* snapTarget = nullptr;
    engine::Vec2 snapOffset;
    // How far the last snap moved the group; undone when it comes loose, so that the group is
    // back under the finger instead of running ahead of it by a snap per row crossed.
    engine::Vec2 snapShift;
    CardSprite* touchedCard = nullptr;
    CardSprite* paletteDropCard = nullptr;
    bool tapPending = true;
    bool cardDragActive = false;
    // A tap is timed with a steady clock: whole seconds of the wall clock lose taps that cross a
    // second boundary. Tests replace the clock.
    std::chrono::steady_clock::time_point touchStartTime;
    SteadyClock steadyNow;
    float touchTravel = 0;
    int touchGeneration = 0;
    bool overCardClean = false;
    bool autoScrollArmed = false;
    float autoScrollStartBottom = 0;
    float autoScrollStartTop = 0;

    // Palette.
    engine::Vector<CardSprite*> paletteItems;
    engine::Vector<engine::LabelAtlas*> paletteCountLabels;
    CardSprite* paletteGhost = nullptr;
    bool paletteDragStarted = false;
    engine::Vec2 paletteTouchStart;
    // The copy's place relative to the finger, kept for the whole drag.
    engine::Vec2 paletteGrip;

    // Number entry.
    InputCardSprite* numberEditCard = nullptr;
    engine::Layer* numberEditOverlay = nullptr;

    // Undo and redo, the buttons beside the return button, and the title.
    UndoHistory undoHistory;
    engine::Sprite* undoPlate = nullptr;
    engine::Sprite* undoButton = nullptr;
    engine::Sprite* redoButton = nullptr;
    engine::Label* titleLabel = nullptr;
    engine::LayerColor* titleBacking = nullptr;
    // Set while an undo or redo puts the field back: its own store is no new step.
    bool restoringState = false;

    // The program as text.
    ProgramView* programView = nullptr;
    engine::Sprite* programViewPlate = nullptr;
    engine::Sprite* programViewButton = nullptr;
    bool programViewOpen = false;
    // 0 with the view closed, 1 with it open: how far the rows have moved aside for it.
    float fieldShiftProgress = 0;
    int runningRow = -1;

    // Board and transfer workers: what they post runs only while this scene lives.
    WorkerLifeline lifeline;

    // The board on screen, its panel and the mark of the running row.
    std::unique_ptr<FieldSimulator> simulator;

  private:
    // Structure.
    void buildFieldRows();
    // Where a button takes touches: on its picture, or, for a small one, over a child's fingertip
    // around it (TouchArea); the row buttons' picture is widened by half first.
    enum class ButtonArea { picture, fingertip, widenedFingertip };
    // The standard button: dimmed while pressed, acts when released on it.
    engine::EventListenerTouchOneByOne* addButtonListener(engine::Node* button, std::function<void()> action,
                                                          ButtonArea area = ButtonArea::picture);
    // The row buttons lie under the cards: a touch that a card has taken is never theirs.
    void yieldToCards(engine::EventListenerTouchOneByOne* listener);
    bool cardHoldsTouch(const engine::Touch* touch) const;
    void addMouseListener();
    void addKeyboardListener();
    void addCustomEventListener();
    // Undo, redo and the title at the top of the field.
    void addTopBar();
    // Goes one step back or forward in the history, when nothing is under way.
    bool takeStep(const FieldState* (UndoHistory::*step)());
    void addProgramViewButton();
    // The rows' sideways place: centred, or moved aside for the program view by `progress`.
    void placeFieldSideways();
    void fieldShiftStep(float dt);
    // Scrolling by the wheel: one row of the field or one card of the palette per notch.
    void scrollByWheel(engine::EventMouse* event);
    // The scene shown after the thumbnail of a return has been written.
    static void showBrowser();

    // Cards on the field.
    struct SnapPair {
        int own = -1;  // connector of the moved card
        int head = -1; // connector of the row head
        CardSprite* rowHead = nullptr;
    };
    SnapPair findSnap(CardSprite* card) const;
    // The card's point is on the row head's point, as a snapped card's is (but for the truncation
    // of a stored place).
    bool liesOnRowHead(const CardSprite* card, const CardSprite* rowHead) const;
    // The free row head on whose point the card lies; null when there is none.
    CardSprite* freeRowHeadUnder(CardSprite* card) const;
    // Connects the card to the row head, where it lies when that is on the head's point and moved
    // onto that point otherwise.
    void connectToRowHead(CardSprite* card, CardSprite* rowHead);
    void takeRowNeighbours(CardSprite* card, CardSprite* rowHead);
    bool fieldCardTouchBegan(CardSprite* card, engine::Touch* touch, engine::Event* event);
    void fieldCardTouchMoved(CardSprite* card, engine::Touch* touch, engine::Event* event);
    void fieldCardTouchEnded(CardSprite* card, engine::Touch* touch, engine::Event* event);
    // A touch the system took away (the window lost the focus): the cards stay where they are.
    void fieldCardTouchCancelled(CardSprite* card, engine::Touch* touch, engine::Event* event);
    // Picked up and moved past the tap's travel: only such a card can reach the bin.
    bool isCardDragged() const;
    void pickUpStep(int generation);
    void chainStep(int generation);
    void setMovingCards(CardSprite* card);
    void clearMovingCards();
    // The delta that keeps `group` inside the field: right of the palette, left of the frame,
    // within the content's height.
    engine::Vec2 clampDelta(CardSprite* card, const engine::Vector<CardSprite*>& group,
                            engine::Vec2 delta) const;
    engine::EventListenerTouchOneByOne* cardListener(CardSprite* card) const;

    // Notices: a hidden card of `text`, centred between the palette and `noticeRight`, the undo
    // plate's left edge.
    engine::LayerColor* buildNotice(const std::string& text);
    float noticeRight() const;

    // Removal and rows: moves the card of one row head to the row head of another row.
    void moveRowCard(CardSprite* from, CardSprite* to);
    // The refused insert's answer: the last row, its card and the tapped button shake.
    void shakeLastRow(int tappedRow);
    // A dimmed add button shows no press.
    void keepInsertLook(engine::EventListenerTouchOneByOne* listener);
    // Takes a card out of the field's lists, counts and links, and drops its listeners; the node
    // itself stays where it is.
    void forgetCard(CardSprite* card);
};
