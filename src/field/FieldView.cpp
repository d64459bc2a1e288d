#include "field/FieldView.h"

#include "cards/CardCatalogue.h"
#include "cards/DeviceManager.h"
#include "cards/UnpairedLoops.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "field/EditorButton.h"
#include "locale/LanguageManager.h"
#include "program/Program.h"
#include "widgets/Theme.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>

using namespace engine;
using program::CardId;
using program::kNoCard;

namespace {

constexpr float kFrameWidth = 5;
constexpr float kPickUpDelay = 0.05f;
constexpr float kChainDelay = 0.4f;
constexpr float kTapTravel = 10;
constexpr auto kTapDuration = std::chrono::milliseconds(400);
constexpr std::uint8_t kPickedUpOpacity = 150;
constexpr std::uint8_t kChainOpacity = 100;
// A row head that holds a card turns the theme's blue: the ring round the card becomes a frame
// that joins the row's plate. A free one stays white, with the dashed place of a card.
constexpr Color3B kOccupiedHead = theme::kBlue;
constexpr float kHintSize = 20;
// How far into the margin over the first row the field opens.
constexpr float kOpeningScroll = 30;
constexpr Color3B kOverCleanTint{0, 30, 70};
constexpr const char* kCleanImage = "res/r_card_clean.png";
constexpr const char* kCleanOpenImage = "res/r_card_clean_on.png";
// The palette's copy ends its drag under the same key.
constexpr const char* kAutoScrollKey = "autoScrollStep";
constexpr const char* kShiftKey = "fieldShiftStep";
constexpr float kRowSlide = 0.1f;
// Tags the slide of a card to another row, so that a second row edit replaces the first.
constexpr int kRowSlideTag = 0x5e1d;
// An add button that would push the last row's card out.
constexpr std::uint8_t kRefusedOpacity = 90;
constexpr int kShakeTag = 0x5a4e;
constexpr float kShakeStep = 0.02f;
constexpr float kShakeWidth = 10;
constexpr float kShiftTime = 0.2f;
constexpr float kGap = 8;
// A turn of the wheel eases over twice this.
constexpr float kWheelDuration = 0.08f;
constexpr float kZoomStep = 0.1f;

Vec2 toVec2(const program::Point& p) {
    return Vec2(p.x, p.y);
}

program::Point toPoint(const Vec2& v) {
    return program::Point{v.x, v.y};
}

// The icon's rectangle on the screen, doubled about its centre: a card dropped near the bin
// still lands in it.
Rect cardCleanBox(const Sprite* icon) {
    const Rect r = worldRect(icon);
    return Rect(r.origin.x - r.size.width / 2, r.origin.y - r.size.height / 2, r.size.width * 2,
                r.size.height * 2);
}

// Three quick swings about where the node rests; a node already swinging finishes its own.
void shake(Node* node) {
    if (!node || node->getActionByTag(kShakeTag)) return;
    const Vec2 rest = node->getPosition();
    auto* swing = Sequence::create(
        MoveTo::create(kShakeStep, rest - Vec2(kShakeWidth, 0)), MoveTo::create(kShakeStep, rest),
        MoveTo::create(kShakeStep, rest + Vec2(kShakeWidth, 0)), MoveTo::create(kShakeStep, rest));
    Action* action = Repeat::create(swing, 3);
    action->setTag(kShakeTag);
    node->runAction(action);
}

} // namespace

FieldView::FieldView(Node& host, const Size& designSize, float paletteWidth, float topInset)
    : steadyNow([] { return std::chrono::steady_clock::now(); }), host_(host), designSize_(designSize),
      paletteWidth_(paletteWidth), topInset_(topInset) {
    // Built for the design size; the editor fits the view to the window (fitView).
    const float W = designSize_.width;
    const float H = designSize_.height;

    cardCleanSprite = Sprite::create(kCleanImage);
    if (cardCleanSprite) {
        const Size s = cardCleanSprite->getContentSize();
        cardCleanSprite->setPosition(W - s.width / 2 - 50, H - s.height / 2 - 70);
        cardCleanSprite->setOpacity(0);
    }

    // The field: 1.5 screens wide, 7.33 screens high, shown below what the top of the screen holds
    // for itself (the title).
    const float viewHeight = H - topInset;
    scrollView = FieldScrollView::create(Size(W, viewHeight));
    scrollView->delegate = this;
    const float contentHeight = static_cast<float>(static_cast<double>(H) * 7.33);
    scrollView->setContentSize(Size(W * 1.5f, contentHeight));
    // It opens with all but 20 of the margin above the first row scrolled past: the first row's add
    // button whole, and six rows in reach, so a first program's six cards need no scrolling.
    scrollView->setOffset(Vec2(0, static_cast<float>(static_cast<double>(viewHeight) -
                                                     static_cast<double>(H) * 7.33 + kOpeningScroll)),
                          false);
    scrollView->setZoom(1.0f);
    scrollView->minZoom = 0.5f;
    scrollView->maxZoom = 1.0f;
    scrollView->setScrollAxis(ScrollAxis::Vertical);
    // Paper wherever a card can lie, at any zoom, in the widest window, with the rows moved aside.
    auto* paper = LayerColor::create(Color4B(255, 255, 255, 255), W * 8, contentHeight);
    paper->setPosition(-W * 3.5f, 0);
    scrollView->addChild(paper);

    buildRows(paletteWidth);
}

FieldView::~FieldView() {
    if (touchedCard) touchedCard->release();
}

void FieldView::buildRows(float paletteWidth) {
    const float H = designSize_.height;
    for (int i = 0; i < kRowCount; ++i) {
        const int number = 10 * (i + 1);
        auto* plate = CardSprite::create("res/r_field_no.png");
        const Size plateSize = plate->getContentSize();
        const float plateX = (designSize_.width - paletteWidth) * 0.5f + paletteWidth - 142;
        const float plateY = static_cast<float>(static_cast<double>(H) * 7.33 - 50.0 -
                                                plateSize.height * (static_cast<double>(i) + 0.5));
        plate->setPosition(plateX, plateY);
        scrollView->addChild(plate);

        auto* head = CardSprite::create("res/r_field.png");
        const Size headSize = head->getContentSize();
        head->setPosition(plateX + plateSize.width / 2 + headSize.width / 2, plateY);
        scrollView->addChild(head);

        auto* label = LabelAtlas::create(std::to_string(number), "res/r_field_num.png", 9, 11, '0');
        label->setAnchorPoint(Vec2(1, 0.5f));
        label->setPosition(plateX + plateSize.width / 2 - 5, plateY);
        label->setScale(1.5f);
        scrollView->addChild(label);

        auto* add = Sprite::create("res/r_btn_add.png");
        add->setTag(i);
        add->setPosition(plateX - plateSize.width / 2 - add->getContentSize().width / 2,
                         plateY + plateSize.height / 2);
        scrollView->addChild(add);
        auto* addListener = EditorButton::listen(
            add, [this, add] { insertRow(add->getTag()); }, EditorButton::Area::widenedFingertip);
        yieldToCards(addListener);
        keepInsertLook(addListener);
        insertButtons.push_back(add);

        auto* remove = Sprite::create("res/r_btn_delete.png");
        remove->setTag(i);
        remove->setPosition(plateX - plateSize.width / 2 - remove->getContentSize().width / 2, plateY);
        scrollView->addChild(remove);
        yieldToCards(EditorButton::listen(
            remove, [this, remove] { deleteRow(remove->getTag()); }, EditorButton::Area::widenedFingertip));

        if (i == kRowCount - 1) lastRowNodes = {plate, label, add, remove};
        rowHeads.push_back(head);
    }

    // A new program's first row says what to do with it. Added before any card: every card lies
    // over it, and it has no listener, so a touch goes to whatever is beneath.
    const CardSprite* first = rowHeads.front();
    // Lines as wide as the place of a card, with room to spare.
    firstRowHint = Label::createWithSystemFont(
        LanguageManager::getInstance()->getText("カードを ここへ もってきてね", "Drag a card here"),
        "Helvetica", kHintSize, Size(first->getContentSize().width - 50, 0), TextHAlignment::CENTER);
    firstRowHint->setColor(theme::kDeepBlue);
    // In the middle of the place where the card goes, 5 in from the head's left edge.
    firstRowHint->setPosition(first->getPosition());
    scrollView->addChild(firstRowHint);
}

program::Layout FieldView::layout() const {
    program::Layout layout;
    for (const CardSprite* head : rowHeads) {
        // Where a snapped card's connection point lies: 5 right of the head's left edge, halfway up.
        layout.rowPoints.push_back(program::Point{
            head->getPositionX() - head->getContentSize().width * 0.5f + 5, head->getPositionY()});
    }
    layout.contentHeight = scrollView->getContentSize().height;
    // Across, what the field can show: at the smallest zoom, centred (on the left) and moved aside
    // as far as it ever goes (on the right).
    const float zoom = scrollView->minZoom;
    layout.contentLeft = (paletteWidth_ - centredX(zoom)) / zoom;
    layout.contentRight = (scrollView->getViewSize().width - kFrameWidth - furthestAside(zoom)) / zoom;
    layout.cardSize = [](program::CardKind kind) {
        // A card is as large as its picture; one without a picture is no card.
        Sprite* picture = Sprite::create(DeviceManager::getInstance()->getCardPicture(kind.index, kind.tab));
        if (!picture) return program::Extent{};
        const Size s = picture->getContentSize();
        return program::Extent{s.width, s.height};
    };
    for (const auto& set : CardCatalogue::get().pictures)
        layout.cardsPerSet.push_back(static_cast<int>(set.size()));
    return layout;
}

void FieldView::show(program::Program& program) {
    program_ = &program;
}

program::DragFrame FieldView::frame() const {
    program::DragFrame frame;
    frame.zoom = scrollView->getZoom();
    frame.originX = scrollView->container->convertToWorldSpace(Vec2::ZERO).x;
    frame.left = paletteWidth_;
    const float width = scrollView->getViewSize().width;
    frame.right = width - kFrameWidth;
    frame.restRight = frame.right;
    if (const float covered = coveredFrom ? coveredFrom() : width; covered < width)
        frame.restRight = std::min(frame.right, covered - kGap);
    return frame;
}

// ---- following the program ------------------------------------------------------------------------

CardSprite* FieldView::makeSprite(const program::Card& card, std::uint8_t opacity) {
    CardSprite* sprite = CardSprite::createCard(card.kind.index, card.kind.tab);
    if (!sprite) return nullptr;

    sprite->setPosition(toVec2(card.position));
    sprite->setOpacity(opacity);
    sprite->setLocalZOrder(card.zOrder);
    scrollView->addChild(sprite);
    if (!card.value.empty()) sprite->setValue(card.value);

    // Not swallowing until the card is picked up: a quick swipe over a card scrolls the field.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this, sprite](Touch* touch, Event*) { return touchBegan(sprite, touch); };
    listener->onTouchMoved = [this, sprite](Touch* touch, Event*) { touchMoved(sprite, touch); };
    listener->onTouchEnded = [this, sprite](Touch* touch, Event*) { touchEnded(sprite, touch); };
    // Without it a touch the system takes away would leave the card held and every other refused.
    listener->onTouchCancelled = [this, sprite](Touch*, Event*) { touchCancelled(sprite); };
    sprite->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, sprite);
    listener->retain();
    if (sprite->touchListener) sprite->touchListener->release();
    sprite->touchListener = listener;

    sprites_[card.id] = sprite;
    ids_[sprite] = card.id;
    return sprite;
}

void FieldView::forgetSprite(CardSprite* sprite) {
    const RefPtr<CardSprite> keep(sprite);
    const auto id = ids_.find(sprite);
    if (id != ids_.end()) {
        sprites_.erase(id->second);
        ids_.erase(id);
    }
    sprite->setColor(Color3B::WHITE);
    sprite->getEventDispatcher()->removeEventListenersForTarget(sprite);
}

void FieldView::flyIntoBin(CardSprite* sprite) {
    // The node tree keeps the card alive for its last animation.
    const RefPtr<CardSprite> keep(sprite);
    forgetSprite(sprite);
    Vec2 target = sprite->getPosition();
    if (cardCleanSprite && cardCleanSprite->getParent() && sprite->getParent())
        target = sprite->getParent()->convertToNodeSpace(worldPosition(cardCleanSprite));
    sprite->stopAllActions();
    if (sprite->face) {
        sprite->face->stopAllActions();
        sprite->face->runAction(Sequence::create(DelayTime::create(0.2f), FadeOut::create(0.1f)));
    }
    sprite->runAction(
        Sequence::create(Spawn::create(MoveTo::create(0.2f, target), ScaleTo::create(0.2f, 0.1f)),
                         DelayTime::create(0.1f), RemoveSelf::create(true)));
}

void FieldView::settle(CardSprite* sprite, const program::Card& card) {
    sprite->stopAllActions();
    sprite->setScale(1.0f);
    sprite->setPosition(toVec2(card.position));
    sprite->setLocalZOrder(card.zOrder);
    sprite->setOpacity(255);
    sprite->setColor(Color3B::WHITE);
    if (sprite->value != card.value) sprite->setValue(card.value);
}

void FieldView::showRows(const program::Change& change) {
    const auto tint = [this](int row) {
        if (row < 0 || row >= static_cast<int>(rowHeads.size())) return;
        rowHeads[static_cast<std::size_t>(row)]->setColor(program_->rowCard(row) != kNoCard ? kOccupiedHead
                                                                                            : Color3B::WHITE);
    };
    // Any edit can part a loop from its partner or bring them together.
    markUnpairedLoops();
    if (firstRowHint) firstRowHint->setVisible(program_->cards().empty());
    if (change.whole) {
        for (int row = 0; row < static_cast<int>(rowHeads.size()); ++row)
            tint(row);
        return;
    }
    for (const int row : change.rowsTaken)
        tint(row);
    for (const int row : change.rowsFreed)
        tint(row);
}

void FieldView::follow(const program::Change& change) {
    if (!program_) return;
    if (change.whole) {
        // Put in place whole (opened, or an undo step): cards gone go at once, the others take
        // their places as they are.
        for (const CardId id : change.removed) {
            if (CardSprite* gone = sprite(id)) {
                const RefPtr<CardSprite> keep(gone);
                forgetSprite(gone);
                gone->removeFromParent();
            }
        }
        for (const program::Card& card : program_->cards()) {
            if (CardSprite* shown = sprite(card.id)) {
                settle(shown, card);
            } else {
                makeSprite(card, 255);
            }
        }
        showRows(change);
        return;
    }

    for (const CardId id : change.removed) {
        if (CardSprite* gone = sprite(id)) flyIntoBin(gone);
    }
    for (const CardId id : change.added) {
        if (const program::Card* card = program_->find(id); card && !sprite(id)) makeSprite(*card, 255);
    }
    for (const program::Change::Move& move : change.moved) {
        CardSprite* shown = sprite(move.card);
        if (!shown) continue;
        shown->stopActionByTag(kRowSlideTag);
        if (move.slide) {
            Action* slide = MoveTo::create(kRowSlide, toVec2(move.to));
            slide->setTag(kRowSlideTag);
            shown->runAction(slide);
        } else {
            shown->setPosition(toVec2(move.to));
        }
    }
    for (const CardId id : change.restacked) {
        const program::Card* card = program_->find(id);
        if (CardSprite* shown = sprite(id); shown && card) shown->setLocalZOrder(card->zOrder);
    }
    for (const CardId id : change.values) {
        const program::Card* card = program_->find(id);
        if (CardSprite* shown = sprite(id); shown && card) shown->setValue(card->value);
    }
    showRows(change);
}

void FieldView::apply(const program::Change& change) {
    follow(change);
    if (changed) changed(change);
}

CardSprite* FieldView::sprite(CardId id) const {
    const auto it = sprites_.find(id);
    return it == sprites_.end() ? nullptr : it->second.get();
}

CardId FieldView::cardOf(const CardSprite* sprite) const {
    const auto it = ids_.find(sprite);
    return it == ids_.end() ? kNoCard : it->second;
}

Vector<CardSprite*> FieldView::placedCards() const {
    Vector<CardSprite*> cards;
    if (!program_) return cards;
    for (const program::Card& card : program_->cards()) {
        if (CardSprite* shown = sprite(card.id)) cards.pushBack(shown);
    }
    return cards;
}

CardSprite* FieldView::rowHead(int row) const {
    if (row < 0 || row >= static_cast<int>(rowHeads.size())) return nullptr;
    return rowHeads[static_cast<std::size_t>(row)];
}

CardSprite* FieldView::cardOn(int row) const {
    return program_ ? sprite(program_->rowCard(row)) : nullptr;
}

int FieldView::rowOf(const CardSprite* card) const {
    return program_ ? program_->heldRow(cardOf(card)) : -1;
}

CardSprite* FieldView::linked(const CardSprite* card, int link) const {
    const program::Card* c = program_ ? program_->find(cardOf(card)) : nullptr;
    if (!c || link < 0 || link >= 4) return nullptr;
    return sprite(c->links[static_cast<std::size_t>(link)]);
}

Vec2 FieldView::connectionPoint(const CardSprite* card) const {
    const program::Card* c = program_ ? program_->find(cardOf(card)) : nullptr;
    return c ? toVec2(program_->connectionPoint(*c)) : Vec2::ZERO;
}

Vec2 FieldView::rowPoint(int row) const {
    return program_ ? toVec2(program_->rowPoint(row)) : Vec2::ZERO;
}

// ---- edits of the field ---------------------------------------------------------------------------

CardSprite* FieldView::placeCard(int index, int tab, const Vec2& position, std::uint8_t opacity) {
    if (!program_) return nullptr;
    const program::Change change = program_->place(program::CardKind{tab, index}, toPoint(position));
    if (change.added.empty()) return nullptr;
    apply(change);
    CardSprite* placed = sprite(change.added.front());
    if (placed) placed->setOpacity(opacity);
    return placed;
}

void FieldView::connectWhereItLies(CardSprite* card) {
    if (!program_ || !card) return;
    apply(program_->connectWhereItLies(cardOf(card), frame().snapReach()));
}

void FieldView::dropWhereItLies(CardSprite* card) {
    if (!program_ || !card) return;
    program::Drag put(*program_, cardOf(card));
    apply(put.putDown(frame()));
}

void FieldView::raise(const std::vector<CardSprite*>& cards) {
    if (!program_) return;
    std::vector<CardId> ids;
    for (const CardSprite* card : cards)
        ids.push_back(cardOf(card));
    apply(program_->raise(ids));
}

void FieldView::deleteCard(CardSprite* card) {
    // Only a card lying on the field can go, and only once.
    if (!program_ || !card) return;
    const CardId id = cardOf(card);
    if (id == kNoCard) return;
    apply(program_->remove(id));
}

bool FieldView::lastRowHoldsCard() const {
    return program_ && program_->lastRowHoldsCard();
}

void FieldView::refreshInsertButtons() {
    const bool refused = lastRowHoldsCard();
    // With the last row emptied the notice of why no longer holds.
    if (!refused && insertPossible) insertPossible();
    const std::uint8_t opacity = refused ? kRefusedOpacity : 255;
    for (Sprite* button : insertButtons)
        button->setOpacity(opacity);
}

void FieldView::refreshBackImages() {
    DeviceManager* devices = DeviceManager::getInstance();
    for (const auto& [id, shown] : sprites_)
        shown->setBackImage(devices->getCodePicture(shown->index, shown->tab));
}

void FieldView::insertRow(int row) {
    if (!program_ || row < 0 || row >= kRowCount) return;
    // A card under a finger is not moved from beneath it.
    if (isHoldingCard()) return;
    const program::Change change = program_->insertRow(row);
    // Nothing is ever pushed out of the field: the last row must be empty to make room.
    if (change.refused) {
        shakeLastRow(row);
        if (insertRefused) insertRefused();
        refreshInsertButtons();
        return;
    }
    apply(change);
    // Stored as it will be once the slides have ended: a row edit left for the browser at once
    // must not come back with the cards in their old rows.
    if ((!change.moved.empty() || !change.removed.empty()) && edited) edited();
    refreshInsertButtons();
}

void FieldView::deleteRow(int row) {
    if (!program_ || row < 0 || row >= kRowCount) return;
    if (isHoldingCard()) return;
    const program::Change change = program_->deleteRow(row);
    apply(change);
    if (!change.removed.empty()) flashCardClean();
    if ((!change.moved.empty() || !change.removed.empty()) && edited) edited();
    refreshInsertButtons();
}

void FieldView::flashCardClean() {
    Sprite* icon = cardCleanSprite;
    if (!icon) return;
    icon->stopAllActions();
    icon->runAction(Sequence::create(
        FadeIn::create(0.05f), CallFunc::create([icon] { icon->setTexture(kCleanOpenImage); }),
        DelayTime::create(0.2f), CallFunc::create([icon] { icon->setTexture(kCleanImage); }),
        DelayTime::create(0.1f), FadeOut::create(0.2f)));
}

void FieldView::shakeLastRow(int tappedRow) {
    if (rowHeads.empty()) return;
    // Cards and row heads swing their faces, so that their own places, which the program follows,
    // never move.
    for (Node* node : lastRowNodes) {
        auto* card = dynamic_cast<CardSprite*>(node);
        shake(card ? card->face : node);
    }
    shake(rowHeads.back()->face);
    if (CardSprite* card = cardOn(kRowCount - 1)) shake(card->face);
    if (tappedRow >= 0 && tappedRow < static_cast<int>(insertButtons.size()))
        shake(insertButtons[static_cast<std::size_t>(tappedRow)]);
}

void FieldView::yieldToCards(EventListenerTouchOneByOne* listener) {
    const auto began = listener->onTouchBegan;
    listener->onTouchBegan = [this, began](Touch* touch, Event* event) {
        return !cardHoldsTouch(touch) && began(touch, event);
    };
}

bool FieldView::cardHoldsTouch(const Touch* touch) const {
    // Cards lie above the row buttons and are asked first; the one that took the touch has it.
    const EventListenerTouchOneByOne* listener = touchedCard ? touchedCard->touchListener : nullptr;
    return listener && std::find(listener->claimedTouches.begin(), listener->claimedTouches.end(), touch) !=
                           listener->claimedTouches.end();
}

void FieldView::keepInsertLook(EventListenerTouchOneByOne* listener) {
    const auto began = listener->onTouchBegan;
    listener->onTouchBegan = [this, began](Touch* touch, Event* event) {
        const bool claimed = began(touch, event);
        if (claimed && lastRowHoldsCard()) refreshInsertButtons();
        return claimed;
    };
    for (auto* phase : {&listener->onTouchEnded, &listener->onTouchCancelled}) {
        const auto standard = *phase;
        *phase = [this, standard](Touch* touch, Event* event) {
            if (standard) standard(touch, event);
            refreshInsertButtons();
        };
    }
}

// ---- the bin ---------------------------------------------------------------------------------------

bool FieldView::hoverCardClean(CardSprite* card, const Vec2& location) {
    if (!cardCleanSprite) return false;
    const bool over = cardCleanBox(cardCleanSprite).containsPoint(location);
    cardCleanSprite->setTexture(over ? kCleanOpenImage : kCleanImage);
    if (card) card->setColor(over ? kOverCleanTint : Color3B::WHITE);
    return over;
}

bool FieldView::dropOnCardClean(CardSprite* card, const Vec2& location) {
    if (!cardCleanSprite || !cardCleanBox(cardCleanSprite).containsPoint(location)) return false;
    deleteCard(card);
    return true;
}

// ---- a card brought from the palette ----------------------------------------------------------------

CardSprite* FieldView::beginPaletteDrop(int index, int tab, const Vec2& worldPoint) {
    if (!program_) return nullptr;
    if (program_->isFull()) {
        // Said once a drag, however often the copy crosses the edge.
        if (!paletteDropRefused_ && fieldFull) fieldFull();
        paletteDropRefused_ = true;
        return nullptr;
    }
    const Vec2 at = (worldPoint - scrollView->getOffset()) / scrollView->getZoom();
    CardSprite* placed = placeCard(index, tab, at, 150);
    if (!placed) return nullptr;
    paletteDropCard = placed;
    paletteDropAt_ = worldPoint;
    drag_.emplace(*program_, cardOf(placed));
    apply(drag_->raise());
    startAutoScroll(placed);
    return placed;
}

void FieldView::movePaletteDrop(const Vec2& delta) {
    if (!paletteDropCard || !program_) return;
    if (!drag_ || drag_->grabbed() != cardOf(paletteDropCard))
        drag_.emplace(*program_, cardOf(paletteDropCard));
    paletteDropAt_ += delta;
    moveDrag(delta / scrollView->getZoom());
}

void FieldView::endPaletteDrop() {
    if (paletteDropCard) {
        paletteDropCard->setOpacity(255);
        if (paletteDropAt_.x < paletteWidth_) {
            // Brought back over the palette: put back, as on the bin.
            deleteCard(paletteDropCard);
            flashCardClean();
        } else if (drag_ && program_) {
            // Where it comes to rest decides, however few moves brought it there.
            apply(drag_->putDown(frame()));
        }
        if (edited) edited();
    }
    paletteDropCard = nullptr;
    paletteDropRefused_ = false;
    drag_.reset();
    overCardClean = false;
    host_.unschedule(kAutoScrollKey);
}

// ---- the touch of a field card ------------------------------------------------------------------------

Vector<CardSprite*> FieldView::movingCards() const {
    Vector<CardSprite*> cards;
    if (!drag_) return cards;
    for (const CardId id : drag_->cards()) {
        if (CardSprite* shown = sprite(id)) cards.pushBack(shown);
    }
    return cards;
}

void FieldView::endTouch() {
    if (touchedCard) touchedCard->release();
    touchedCard = nullptr;
    tapPending = true;
    cardDragActive = false;
    touchGeneration = (touchGeneration + 1) % 10;
    drag_.reset();
    overCardClean = false;
}

bool FieldView::touchBegan(CardSprite* card, Touch* touch) {
    // A card taken away while held (a row deleted by another finger) never ends its touch;
    // it must not block every later one.
    if (touchedCard && cardOf(touchedCard) == kNoCard) {
        host_.unschedule(kAutoScrollKey);
        endTouch();
    }

    const float zoom = scrollView->getZoom();
    const Vec2 p = (touch->getLocation() - scrollView->getOffset()) / zoom;
    touchTravel = 0;
    if (!card->getBoundingBox().containsPoint(p) || touchedCard) return false;

    touchedCard = card;
    touchedCard->retain();
    touchStartTime = steadyNow();
    // A card is over the bin only once it is dragged there, never where it lies.
    overCardClean = false;
    const int generation = touchGeneration;
    host_.runAction(Sequence::create(DelayTime::create(kPickUpDelay),
                                     CallFunc::create([this, generation] { pickUpStep(generation); })));
    return true;
}

void FieldView::endSlides(const std::vector<CardId>& cards) {
    for (const CardId id : cards) {
        CardSprite* shown = sprite(id);
        const program::Card* card = program_->find(id);
        if (!shown || !card || !shown->getActionByTag(kRowSlideTag)) continue;
        shown->stopActionByTag(kRowSlideTag);
        shown->setPosition(toVec2(card->position));
    }
}

void FieldView::pickUpStep(int generation) {
    if (!touchedCard || !tapPending || generation != touchGeneration || !program_) return;
    CardSprite* card = touchedCard;
    const CardId id = cardOf(card);
    if (id == kNoCard) return;
    endSlides({id});
    // Held at its row, when it is on one, until pulled past the snap distance.
    drag_.emplace(*program_, id);
    apply(drag_->raise());
    card->setOpacity(kPickedUpOpacity);
    cardDragActive = true;
    // From now on the field does not scroll with this touch.
    if (card->touchListener) card->touchListener->setSwallowTouches(true);
    startAutoScroll(card);
    if (cardCleanSprite) {
        // A deletion's fade-out may still run; it must not hide the bin for this whole drag.
        cardCleanSprite->stopAllActions();
        cardCleanSprite->setTexture(kCleanImage);
        cardCleanSprite->runAction(FadeIn::create(0.2f));
    }
    host_.runAction(Sequence::create(DelayTime::create(kChainDelay),
                                     CallFunc::create([this, generation] { chainStep(generation); })));
}

void FieldView::chainStep(int generation) {
    if (!touchedCard || !tapPending || generation != touchGeneration || !drag_) return;
    const program::Change change = drag_->takeChain();
    endSlides(drag_->cards());
    apply(change);
    for (CardSprite* m : movingCards())
        m->setOpacity(kChainOpacity);
}

void FieldView::moveDrag(const Vec2& delta) {
    if (!drag_) return;
    apply(drag_->move(toPoint(delta), frame()));
}

void FieldView::touchMoved(CardSprite* card, Touch* touch) {
    if (card != touchedCard) return;
    // A pinch zooms the field; the card stays.
    if (scrollView->getTrackedTouchCount() > 1) return;
    const Vec2 d = touch->getDelta() / scrollView->getZoom();
    touchTravel += d.length();
    if (d.length() == 0) return;
    if (cardDragActive) {
        moveDrag(d);
        overCardClean = false;
        if (isCardDragged()) {
            for (CardSprite* m : movingCards()) {
                if (hoverCardClean(m, touch->getLocation())) overCardClean = true;
            }
        }
    }
    tapPending = false;
}

bool FieldView::isCardDragged() const {
    return cardDragActive && touchTravel >= kTapTravel;
}

void FieldView::touchEnded(CardSprite* card, Touch* touch) {
    if (card != touchedCard) return;
    host_.unschedule(kAutoScrollKey);
    // Kept alive until the end of this function, whatever the drop does to it.
    const RefPtr<CardSprite> keep(card);

    // A tap: little travel, a short press (timed on a steady clock, so a second boundary
    // between press and release does not matter) and not the flip button's own tap.
    touchTravel += touch->getDelta().length();
    if (cardDragActive) {
        if (card->touchListener) card->touchListener->setSwallowTouches(false);
        // Only cards brought to the bin go: one lying under it is merely put down again.
        const bool dragged = isCardDragged();
        bool deleted = false;
        for (CardSprite* m : movingCards()) {
            m->setOpacity(255);
            if (dragged && dropOnCardClean(m, touch->getLocation())) deleted = true;
        }
        // Where the cards come to rest decides.
        if (!deleted && drag_) apply(drag_->putDown(frame()));
        if (edited) edited();
        if (cardCleanSprite) {
            cardCleanSprite->stopAllActions();
            if (deleted) {
                Sprite* icon = cardCleanSprite;
                icon->runAction(Sequence::create(FadeIn::create(0), DelayTime::create(0.2f),
                                                 CallFunc::create([icon] { icon->setTexture(kCleanImage); }),
                                                 DelayTime::create(0.1f), FadeOut::create(0.2f)));
            } else {
                cardCleanSprite->runAction(FadeOut::create(0.2f));
            }
        }
    }

    const bool quick = steadyNow() - touchStartTime < kTapDuration;
    // A card the drop has just thrown away takes no number.
    const CardId id = cardOf(card);
    if (touchTravel < kTapTravel && quick && !card->flipping && id != kNoCard) {
        if (auto* numberCard = dynamic_cast<InputCardSprite*>(card); numberCard && numberTapped)
            numberTapped(numberCard, id);
    }
    if (cardTouched) cardTouched(id != kNoCard ? card : nullptr);

    endTouch();
}

void FieldView::touchCancelled(CardSprite* card) {
    if (card != touchedCard) return;
    host_.unschedule(kAutoScrollKey);
    const RefPtr<CardSprite> keep(card);
    if (cardDragActive) {
        if (card->touchListener) card->touchListener->setSwallowTouches(false);
        // Put down where they are: no bin and no tap, only what a drop keeps.
        for (CardSprite* m : movingCards()) {
            m->setOpacity(255);
            m->setColor(Color3B::WHITE);
        }
        if (drag_) apply(drag_->putDown(frame()));
        if (edited) edited();
        if (cardCleanSprite) {
            cardCleanSprite->stopAllActions();
            cardCleanSprite->setTexture(kCleanImage);
            cardCleanSprite->runAction(FadeOut::create(0.2f));
        }
    }
    endTouch();
}

// ---- scrolling while a card is dragged near an edge ----------------------------------------------

void FieldView::startAutoScroll(CardSprite* card) {
    if (!card || !card->getParent()) return;
    const float zoom = scrollView->getZoom();
    const float q = card->getContentSize().height * 0.25f * zoom;
    const float y = worldPosition(card).y;
    autoScrollStartBottom = y - q;
    autoScrollStartTop = y + q;
    autoScrollArmed = autoScrollStartBottom >= q + 5 && autoScrollStartTop <= viewTop() - 5 - q;
    host_.unschedule(kAutoScrollKey);
    host_.schedule([this](float dt) { autoScrollStep(dt); }, kAutoScrollKey);
}

void FieldView::autoScrollStep(float) {
    if (overCardClean) return;
    CardSprite* card = paletteDropCard ? paletteDropCard : touchedCard;
    if (!card || !card->getParent() || !program_) return;

    const float zoom = scrollView->getZoom();
    const float height = viewTop();
    const float q = card->getContentSize().height * 0.25f * zoom;
    const float y = worldPosition(card).y;
    const float bottom = y - q;
    const float top = y + q;

    // A drag that starts at an edge scrolls only once the card has been moved away from it.
    if (!autoScrollArmed) {
        if (autoScrollStartBottom < 5 && bottom > autoScrollStartBottom - 5 && bottom < q + 5) return;
        if (autoScrollStartTop > height - 5 && top > height - 5 - q && top < autoScrollStartTop + 5) return;
        autoScrollArmed = true;
    }

    const program::Card* held = program_->find(cardOf(card));
    const bool loose = !held || held->head < 0;
    Vec2 offset = scrollView->getOffset();
    if (bottom < 5 && offset.y < 0) {
        float s = (bottom - 5) / 5 - 5;
        Vec2 next = offset - Vec2(0, s);
        if (next.y > 0) {
            next.y = 0;
            s = offset.y;
        }
        scrollView->setOffset(next, false);
        if (loose) moveDrag(Vec2(0, s / zoom));
        offset = scrollView->getOffset();
    }
    const float lowest = scrollView->minOffset().y;
    if (top > height - 5 && offset.y > lowest) {
        float s = (top - (height - 5)) / 5 + 5;
        Vec2 next = offset - Vec2(0, s);
        if (next.y < lowest) {
            next.y = lowest;
            s = offset.y - lowest;
        }
        scrollView->setOffset(next, false);
        if (loose) moveDrag(Vec2(0, s / zoom));
    }
}

// ---- scrolling, zooming and the room of the program view --------------------------------------------

void FieldView::scrollByWheel(float notches) {
    if (rowHeads.empty() || notches == 0) return;
    const float row = rowHeads.front()->getContentSize().height * scrollView->getZoom();
    scrollView->scrollBySmoothly(Vec2(0, row * notches), kWheelDuration);
}

void FieldView::zoomStep(int direction) {
    // In tenths, so that steps from a zoom in between land on the same values as from 1.
    const float zoom = scrollView->getZoom();
    const float tenths =
        direction > 0 ? std::floor(zoom / kZoomStep + 1e-3f) + 1 : std::ceil(zoom / kZoomStep - 1e-3f) - 1;
    scrollView->setZoom(std::clamp(tenths * kZoomStep, scrollView->minZoom, scrollView->maxZoom));
}

void FieldView::moveAside(bool aside, const Rect& room) {
    aside_ = aside;
    asideRoom_ = room;
    host_.schedule([this](float dt) { shiftStep(dt); }, kShiftKey);
}

void FieldView::shiftStep(float dt) {
    const float target = aside_ ? 1.0f : 0.0f;
    const float step = dt / kShiftTime;
    fieldShiftProgress = fieldShiftProgress < target ? std::min(target, fieldShiftProgress + step)
                                                     : std::max(target, fieldShiftProgress - step);
    placeSideways();
    if (fieldShiftProgress == target) host_.unschedule(kShiftKey);
}

float FieldView::centredX() const {
    return centredX(scrollView->getZoom());
}

float FieldView::centredX(float zoom) const {
    // About the view centre, and in a window wider than the design half its added width along.
    const float width = scrollView->getViewSize().width;
    return width / 2 * (1 - zoom) + (width - designSize_.width) / 2 * zoom;
}

void FieldView::fitView(const Size& size) {
    // Below the title's bar, as when it was built.
    scrollView->setViewSize(Size(size.width, size.height - topInset_));
    placeSideways();
}

FieldView::Across FieldView::rowsAcross() const {
    if (rowHeads.empty()) return {};
    // The rows reach from the add buttons, left of the number plates, to the row heads' right.
    const CardSprite* head = rowHeads.front();
    static const float reachLeft = [] {
        Sprite* plate = Sprite::create("res/r_field_no.png");
        Sprite* button = Sprite::create("res/r_btn_add.png");
        return (plate ? plate->getContentSize().width : 0) + (button ? button->getContentSize().width : 0);
    }();
    return {head->getPositionX() - head->getContentSize().width / 2 - reachLeft,
            head->getPositionX() + head->getContentSize().width / 2};
}

float FieldView::furthestAside(float zoom) const {
    // Never left of the palette.
    return std::min(centredX(zoom), paletteWidth_ + 2 - rowsAcross().left * zoom);
}

float FieldView::viewTop() const {
    return scrollView->viewRectInWorld().getMaxY();
}

void FieldView::drawFromTheTop(float height, const std::function<void()>& draw) {
    Node* content = scrollView->container;
    const Vec2 position = content->getPosition();
    const float zoom = content->getScale();
    const bool hinted = firstRowHint && firstRowHint->isVisible();
    // At full size, where the rows are centred (x 0), with the top of the content at the top.
    content->setScale(1.0f);
    content->setPosition(0, height - scrollView->getContentSize().height);
    if (firstRowHint) firstRowHint->setVisible(false);
    draw();
    if (firstRowHint) firstRowHint->setVisible(hinted);
    content->setScale(zoom);
    content->setPosition(position);
}

void FieldView::placeSideways() {
    if (rowHeads.empty()) return;
    Node* content = scrollView->container;
    const float zoom = scrollView->getZoom();
    // Centred: where zooming about the view centre keeps the rows.
    const float centred = centredX();
    float shift = 0;
    if (fieldShiftProgress > 0) {
        const Across rows = rowsAcross();
        // Centred in the room between the palette and the panel, never left of the palette.
        const float roomLeft = paletteWidth_ + 2;
        const float roomRight = asideRoom_.getMinX() - kGap;
        const float middle = (roomLeft + roomRight) / 2 - (rows.left + rows.right) / 2 * zoom;
        const float aside = std::max(middle, roomLeft - rows.left * zoom);
        const float eased = fieldShiftProgress * fieldShiftProgress * (3 - 2 * fieldShiftProgress);
        shift = std::max(0.0f, centred - aside) * eased;
    }
    content->setPositionX(centred - shift);
}

void FieldView::onFieldScrolled(FieldScrollView*) {
    // Scrolled, zoomed or flung: the rows keep clear of the program view while it is open.
    if (fieldShiftProgress > 0) placeSideways();
}

int FieldView::rowAt(const Vec2& worldPoint, const Rect& room) const {
    if (worldPoint.x < paletteWidth_) return -1;
    if (aside_ && worldPoint.x >= room.getMinX()) return -1;
    // Not over the run controls at the right.
    if (worldPoint.x > room.getMaxX()) return -1;
    const Vec2 p = scrollView->container->convertToNodeSpace(worldPoint);
    for (std::size_t i = 0; i < rowHeads.size(); ++i) {
        const CardSprite* head = rowHeads[i];
        if (std::fabs(p.y - head->getPositionY()) <= head->getContentSize().height / 2)
            return static_cast<int>(i);
    }
    return -1;
}

// ---- loops without their partner ------------------------------------------------------------------

namespace {

constexpr const char* kLoopBadge = "loopBadge";
constexpr float kLoopBadgeSide = 30;

// A red square with "!" at the card's top right corner: seen at any zoom, on either face.
Node* makeLoopBadge(const Size& card) {
    LayerColor* badge = LayerColor::create(Color4B(210, 40, 30, 255), kLoopBadgeSide, kLoopBadgeSide);
    badge->setName(kLoopBadge);
    badge->setPosition(card.width - kLoopBadgeSide * 0.75f, card.height - kLoopBadgeSide * 0.75f);
    badge->setLocalZOrder(10);
    Label* mark = Label::createWithSystemFont("!", "", 24, Size::ZERO, TextHAlignment::CENTER);
    mark->setTextColor(Color4B::WHITE);
    mark->setPosition(kLoopBadgeSide / 2, kLoopBadgeSide / 2);
    badge->addChild(mark);
    return badge;
}

} // namespace

void FieldView::markUnpairedLoops() {
    if (!program_) return;
    std::unordered_set<const CardSprite*> unpaired;
    for (const UnpairedLoopCard& loop : findUnpairedLoops(*program_))
        if (const CardSprite* card = cardOn(loop.row)) unpaired.insert(card);
    for (CardSprite* card : placedCards()) {
        Node* badge = card->getChildByName(kLoopBadge);
        const bool wanted = unpaired.count(card) > 0;
        if (wanted && !badge) card->addChild(makeLoopBadge(card->getContentSize()));
        if (!wanted && badge) badge->removeFromParent();
    }
}

bool FieldView::showsLoopBadge(const CardSprite* card) const {
    return card && card->getChildByName(kLoopBadge) != nullptr;
}
