#pragma once

#include "engine/Ref.h"
#include "engine/Types.h"
#include "engine/Vector.h"
#include "program/Card.h"
#include "program/Change.h"
#include "program/Drag.h"
#include "program/DragFrame.h"
#include "program/Layout.h"
#include "widgets/CardSprite.h"
#include "widgets/FieldScrollView.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace engine {
class Event;
class Label;
class EventListenerTouchOneByOne;
class Node;
class Sprite;
class Touch;
} // namespace engine

namespace program {
class Program;
}

// The field: 40 numbered rows in a scrolling, zooming view, and a sprite for every card of the
// program, where the program has it. Touches become the program's operations: a card held is
// picked up (with the rows below it when held longer) and dragged, snapping onto rows; a tap on a
// number card asks for its number; a card dragged onto the bin is taken off; the rows' buttons
// insert and delete rows. The view follows every change, sliding cards to their new rows and
// sending removed ones into the bin; it scrolls by itself while a card is dragged near its edges,
// and moves aside for the program as text.
class FieldView : public FieldScrollViewDelegate {
  public:
    static constexpr int kRowCount = 40;
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

    // Builds the view and its rows; `host` runs the view's delayed steps and per-frame work, and
    // is where the scene's own layout (the palette's width, the design size) applies.
    // The view reaches from the foot of the screen to `topInset` below its top.
    FieldView(engine::Node& host, const engine::Size& designSize, float paletteWidth, float topInset = 0);
    ~FieldView() override;
    FieldView(const FieldView&) = delete;
    FieldView& operator=(const FieldView&) = delete;

    // What the program needs of the field's geometry: the rows' connection points, the content's
    // height and the cards' sizes.
    program::Layout layout() const;
    // The program the view shows; set once, before any card.
    void show(program::Program& program);
    // How the field is shown now, for the drags.
    program::DragFrame frame() const;

    // ---- following the program ------------------------------------------------------------------
    // The sprites follow a change of the program, whoever made it.
    void follow(const program::Change& change);
    CardSprite* sprite(program::CardId id) const;
    program::CardId cardOf(const CardSprite* sprite) const;
    // The sprites of the program's cards, in its order.
    engine::Vector<CardSprite*> placedCards() const;
    CardSprite* rowHead(int row) const;
    // The card a row holds, null for none.
    CardSprite* cardOn(int row) const;
    // The row a card holds, -1 when it lies loose.
    int rowOf(const CardSprite* card) const;
    // The card it is linked to (0 above, 2 below, 1 and 3 aside), null for none.
    CardSprite* linked(const CardSprite* card, int link) const;
    // A card's connection point (the middle of its left edge) and a row's, in content units.
    engine::Vec2 connectionPoint(const CardSprite* card) const;
    engine::Vec2 rowPoint(int row) const;

    // ---- edits of the field ------------------------------------------------------------------
    // Lays a card of (index, tab) at a content point; null for no such card.
    CardSprite* placeCard(int index, int tab, const engine::Vec2& position, std::uint8_t opacity);
    // Connects a card to the nearest free row within reach, where it lies.
    void connectWhereItLies(CardSprite* card);
    // Puts a card down where it lies, as a drop does: snapped onto a free row within reach.
    void dropWhereItLies(CardSprite* card);
    // Raises the cards over all the others, the first uppermost.
    void raise(const std::vector<CardSprite*>& cards);
    // Takes a card off the field; it flies into the bin.
    void deleteCard(CardSprite* card);
    // Refused while the last row holds a card: the last row, its card and the tapped button shake,
    // and `insertRefused` says why. Neither edit is made under a finger that holds a card.
    void insertRow(int row);
    void deleteRow(int row);
    bool lastRowHoldsCard() const;
    // Dims the add buttons while an insert would be refused. Called after every edit.
    void refreshInsertButtons();
    // Turns every card's back to the current target's code picture.
    void refreshBackImages();
    // A loop card without its partner carries a badge; the others none.
    void markUnpairedLoops();
    bool showsLoopBadge(const CardSprite* card) const;

    // ---- the bin --------------------------------------------------------------------------------
    // Whether a card dragged to `location` is over the bin (which opens, the card tinted).
    bool hoverCardClean(CardSprite* card, const engine::Vec2& location);
    // Takes the card off when `location` is on the bin.
    bool dropOnCardClean(CardSprite* card, const engine::Vec2& location);

    // ---- a card brought from the palette -------------------------------------------------------
    // A card laid under the palette's copy at a screen point, translucent, dragged from there on.
    CardSprite* beginPaletteDrop(int index, int tab, const engine::Vec2& worldPoint);
    // The finger moved by a screen delta.
    void movePaletteDrop(const engine::Vec2& delta);
    // Put down where it is, and stored.
    void endPaletteDrop();

    // ---- touches -------------------------------------------------------------------------------
    // A finger holds a card of the field or brings one from the palette.
    bool isHoldingCard() const { return touchedCard || paletteDropCard; }
    // The cards moving under the finger, the touched one first.
    engine::Vector<CardSprite*> movingCards() const;
    // The drag under way, for what its group is held at.
    const program::Drag* currentDrag() const { return drag_ ? &*drag_ : nullptr; }

    // ---- scrolling, zooming and the program view's room ----------------------------------------
    // One row per notch, eased.
    void scrollByWheel(float notches);
    // Zooms one step in (+1) or out (-1) about the view centre, within its limits.
    void zoomStep(int direction);
    // The rows move aside, centred in the room left of `room`'s left edge, or back.
    void moveAside(bool aside, const engine::Rect& room);
    // The row whose band lies under `worldPoint`, or -1 (none under the palette, nor right of
    // `room`, nor over it while the rows are aside).
    int rowAt(const engine::Vec2& worldPoint, const engine::Rect& room) const;
    // The content's x with the rows centred, as for a picture of the field; and at a zoom.
    float centredX() const;
    float centredX(float zoom) const;
    // The window's visible size changed: the view fills it, the rows centred across the field.
    void fitView(const engine::Size& size);
    // The screen y of the view's upper edge.
    float viewTop() const;
    // Runs `draw` with the content posed for a picture `height` high: at full size, the rows
    // centred, the top of the content at the top, whatever the field shows now; then puts it back.
    void drawFromTheTop(float height, const std::function<void()>& draw);

    // FieldScrollViewDelegate: the rows keep their place aside while the field scrolls or zooms.
    void onFieldScrolled(FieldScrollView* view) override;

    // ---- wiring ---------------------------------------------------------------------------------
    // Every change the view made of the program, after it has followed it.
    std::function<void(const program::Change&)> changed;
    // A finished edit: the field should be stored.
    std::function<void()> edited;
    // A tap on a number card lying on the field.
    std::function<void(InputCardSprite*, program::CardId)> numberTapped;
    // A touch on a card ended: the card, or null when it went into the bin.
    std::function<void(CardSprite*)> cardTouched;
    // An insert was refused; and the last row is empty again.
    std::function<void()> insertRefused;
    std::function<void()> insertPossible;
    // A card from the palette was refused: the field holds as many cards as it can.
    std::function<void()> fieldFull;
    // The screen x from which a panel covers the field, if one does: cards put down come to rest
    // left of it.
    std::function<float()> coveredFrom;
    // Tap timing; the editor's clock, which tests replace.
    SteadyClock steadyNow;

    // ---- nodes and state ----------------------------------------------------------------------
    FieldScrollView* scrollView = nullptr;
    // The bin, for the editor to place above the field: invisible until a card is picked up.
    engine::Sprite* cardCleanSprite = nullptr;
    std::vector<CardSprite*> rowHeads;
    // The add button of each row, top row first.
    std::vector<engine::Sprite*> insertButtons;
    // The last row's plate, number and buttons.
    std::vector<engine::Node*> lastRowNodes;
    // Says where the first card goes while the program has none.
    engine::Label* firstRowHint = nullptr;

    CardSprite* touchedCard = nullptr; // retained while set
    CardSprite* paletteDropCard = nullptr;
    bool tapPending = true;
    bool cardDragActive = false;
    std::chrono::steady_clock::time_point touchStartTime;
    float touchTravel = 0;
    int touchGeneration = 0;
    bool overCardClean = false;
    bool autoScrollArmed = false;
    float autoScrollStartBottom = 0;
    float autoScrollStartTop = 0;
    // 0 with the rows centred, 1 with them aside for the program view.
    float fieldShiftProgress = 0;

  private:
    void buildRows(float paletteWidth);
    CardSprite* makeSprite(const program::Card& card, std::uint8_t opacity);
    // Takes the sprite's listeners and tint; the sprite itself stays for its last animation.
    void forgetSprite(CardSprite* sprite);
    void flyIntoBin(CardSprite* sprite);
    void showRows(const program::Change& change);
    void settle(CardSprite* sprite, const program::Card& card);
    // Applies a change the view made, then tells the others.
    void apply(const program::Change& change);

    bool touchBegan(CardSprite* card, engine::Touch* touch);
    void touchMoved(CardSprite* card, engine::Touch* touch);
    void touchEnded(CardSprite* card, engine::Touch* touch);
    // A touch the system took away (the window lost the focus): the cards stay where they are.
    void touchCancelled(CardSprite* card);
    void pickUpStep(int generation);
    void chainStep(int generation);
    // Picked up and moved past the tap's travel: only such a card can reach the bin.
    bool isCardDragged() const;
    void moveDrag(const engine::Vec2& delta);
    void endTouch();
    void startAutoScroll(CardSprite* card);
    void autoScrollStep(float dt);
    // The finger's sprite whose slide a row edit started is put at its end: picked up, it is
    // where the program has it.
    void endSlides(const std::vector<program::CardId>& cards);

    // Row buttons.
    // The row buttons lie under the cards: a touch that a card has taken is never theirs.
    void yieldToCards(engine::EventListenerTouchOneByOne* listener);
    bool cardHoldsTouch(const engine::Touch* touch) const;
    // A dimmed add button shows no press.
    void keepInsertLook(engine::EventListenerTouchOneByOne* listener);
    // The refused insert's answer: the last row, its card and the tapped button shake.
    void shakeLastRow(int tappedRow);
    // A row edit that took a card away flashes the bin.
    void flashCardClean();

    void placeSideways();
    void shiftStep(float dt);
    // The rows' reach across, in content units: from the add buttons to the row heads' right.
    struct Across {
        float left = 0;
        float right = 0;
    };
    Across rowsAcross() const;
    // The content's screen x with the rows moved aside as far as they ever go, at a zoom.
    float furthestAside(float zoom) const;

    engine::Node& host_;
    engine::Size designSize_;
    float paletteWidth_;
    float topInset_;
    program::Program* program_ = nullptr;
    std::map<program::CardId, engine::RefPtr<CardSprite>> sprites_;
    std::map<const CardSprite*, program::CardId> ids_;
    std::optional<program::Drag> drag_;
    bool aside_ = false;
    engine::Rect asideRoom_;
    // Where the finger has the card brought from the palette, on the screen, wherever the field
    // keeps the card itself.
    engine::Vec2 paletteDropAt_;
    bool paletteDropRefused_ = false;
};
