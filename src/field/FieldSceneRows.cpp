#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "field/FieldScene.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace engine;

namespace {

constexpr const char* kCleanImage = "res/r_card_clean.png";
constexpr const char* kCleanOpenImage = "res/r_card_clean_on.png";
constexpr Color3B kOverCleanTint{0, 30, 70};
constexpr float kRowSlide = 0.1f;
// An add button that would push the last row's card out.
constexpr std::uint8_t kRefusedOpacity = 90;
constexpr int kShakeTag = 0x5a4e;
constexpr float kShakeStep = 0.02f;
constexpr float kShakeWidth = 10;
// Tags the slide of a card to another row, so that a second row edit replaces the first.
constexpr int kRowSlideTag = 0x5e1d;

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

// The icon lights up once to show that a row edit took a card away.
void flashCardClean(Sprite* icon) {
    icon->stopAllActions();
    icon->runAction(Sequence::create(
        FadeIn::create(0.05f), CallFunc::create([icon] { icon->setTexture(kCleanOpenImage); }),
        DelayTime::create(0.2f), CallFunc::create([icon] { icon->setTexture(kCleanImage); }),
        DelayTime::create(0.1f), FadeOut::create(0.2f)));
}

} // namespace

bool FieldScene::hoverCardClean(CardSprite* card, const Vec2& location) {
    if (!cardCleanSprite) return false;
    const bool over = cardCleanBox(cardCleanSprite).containsPoint(location);
    cardCleanSprite->setTexture(over ? kCleanOpenImage : kCleanImage);
    if (card) card->setColor(over ? kOverCleanTint : Color3B::WHITE);
    return over;
}

bool FieldScene::dropOnCardClean(CardSprite* card, const Vec2& location) {
    if (!cardCleanSprite || !cardCleanBox(cardCleanSprite).containsPoint(location)) return false;
    deleteCard(card);
    return true;
}

void FieldScene::forgetCard(CardSprite* card) {
    detachConnector(card->connectors[0]);
    detachConnector(card->connectors[1]);
    // No card may keep pointing at one that is about to be freed.
    for (int i = 0; i < 4; ++i) {
        CardSprite* other = card->links[static_cast<std::size_t>(i)];
        if (other && other->links[static_cast<std::size_t>((i + 2) % 4)] == card)
            other->links[static_cast<std::size_t>((i + 2) % 4)] = nullptr;
        card->links[static_cast<std::size_t>(i)] = nullptr;
    }
    for (CardSprite* other : placedCards) {
        for (CardSprite*& link : other->links) {
            if (link == card) link = nullptr;
        }
    }

    if (card->tab >= 0 && card->tab < static_cast<int>(cardCounts.size())) {
        std::vector<int>& counts = cardCounts[static_cast<std::size_t>(card->tab)];
        if (card->index >= 0 && card->index < static_cast<int>(counts.size())) {
            int& count = counts[static_cast<std::size_t>(card->index)];
            if (count > 0) --count;
            updatePaletteCount(card->index, card->tab);
        }
    }

    const RefPtr<CardSprite> keep(card);
    placedCards.eraseObject(card);
    card->setColor(Color3B::WHITE);
    getEventDispatcher()->removeEventListenersForTarget(card);
}

void FieldScene::deleteCard(CardSprite* card) {
    // Only a card lying on the field can go, and only once.
    if (!card || !placedCards.contains(card)) return;
    // The node tree keeps the card alive for its last animation.
    card->retain();
    forgetCard(card);

    Vec2 target = card->getPosition();
    if (cardCleanSprite && card->getParent()) {
        const Vec2 world = worldPosition(cardCleanSprite);
        target = card->getParent()->convertToNodeSpace(world);
    }
    card->stopAllActions();
    if (card->face) {
        card->face->stopAllActions();
        card->face->runAction(Sequence::create(DelayTime::create(0.2f), FadeOut::create(0.1f)));
    }
    card->runAction(Sequence::create(Spawn::create(MoveTo::create(0.2f, target), ScaleTo::create(0.2f, 0.1f)),
                                     DelayTime::create(0.1f), RemoveSelf::create(true)));
    card->release();
}

Vec2 FieldScene::settledPosition(const CardSprite* card) const {
    if (!card) return Vec2::ZERO;
    CardSprite* head = card->connectors[0].partner;
    if (!head || !card->getActionByTag(kRowSlideTag)) return card->getPosition();
    return card->getPosition() + fieldPoint(head, head->connectors[0].anchor) -
           fieldPoint(card, card->connectors[0].anchor);
}

void FieldScene::moveRowCard(CardSprite* from, CardSprite* to) {
    if (!from || !to) return;
    if (CardSprite* card = from->connectors[0].partner) {
        const Vec2 shift =
            fieldPoint(to, to->connectors[0].anchor) - fieldPoint(card, card->connectors[0].anchor);
        // From where the card is headed, should an earlier slide still be running.
        Vec2 destination = card->getPosition() + shift;
        card->stopActionByTag(kRowSlideTag);
        Action* slide = MoveTo::create(kRowSlide, destination);
        slide->setTag(kRowSlideTag);
        card->runAction(slide);
        to->connectors[0].partner = card;
        card->connectors[0].partner = to;
    }
    to->setColor(from->face ? from->face->getColor() : Color3B::WHITE);
    from->setColor(Color3B::WHITE);
    from->connectors[0].partner = nullptr;
}

namespace {

// Deletes the cards of one row; true when there was one.
bool clearRow(FieldScene& scene, const Vector<CardSprite*>& row) {
    bool deleted = false;
    for (CardSprite* head : row) {
        if (CardSprite* card = head->connectors[0].partner) {
            scene.deleteCard(card);
            deleted = true;
        }
        head->connectors[0].partner = nullptr;
        head->setColor(Color3B::WHITE);
    }
    return deleted;
}

// Stores the field as it will be once the slides have ended: a row edit left for the browser at
// once must not come back with the cards in their old rows.
void saveRowEdit(FieldScene& scene, bool deleted) {
    std::vector<std::pair<CardSprite*, Vec2>> sliding;
    for (CardSprite* card : scene.placedCards) {
        const Vec2 settled = scene.settledPosition(card);
        if (settled == card->getPosition()) continue;
        sliding.emplace_back(card, card->getPosition());
        card->setPosition(settled);
    }
    if (deleted || !sliding.empty()) scene.saveField();
    for (const auto& [card, position] : sliding)
        card->setPosition(position);
}

} // namespace

bool FieldScene::lastRowHoldsCard() const {
    if (fieldRows.empty()) return false;
    const Vector<CardSprite*>& last = fieldRows.back();
    return std::any_of(last.begin(), last.end(),
                       [](const CardSprite* head) { return head->connectors[0].partner; });
}

void FieldScene::refreshInsertButtons() {
    const bool refused = lastRowHoldsCard();
    // With the last row emptied the notice of why no longer holds.
    if (!refused) hideInsertNotice();
    const std::uint8_t opacity = refused ? kRefusedOpacity : 255;
    for (Sprite* button : insertButtons)
        button->setOpacity(opacity);
}

void FieldScene::keepInsertLook(EventListenerTouchOneByOne* listener) {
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

void FieldScene::shakeLastRow(int tappedRow) {
    if (fieldRows.empty()) return;
    // Cards and row heads swing their faces, so that their own places, which snapping and saving
    // read, never move.
    for (Node* node : lastRowNodes) {
        auto* card = dynamic_cast<CardSprite*>(node);
        shake(card ? card->face : node);
    }
    for (CardSprite* head : fieldRows.back()) {
        shake(head->face);
        if (CardSprite* card = head->connectors[0].partner) shake(card->face);
    }
    if (tappedRow >= 0 && tappedRow < static_cast<int>(insertButtons.size()))
        shake(insertButtons[static_cast<std::size_t>(tappedRow)]);
}

void FieldScene::insertRow(int row) {
    const int last = static_cast<int>(fieldRows.size()) - 1;
    if (row < 0 || row > last) return;
    // A card under a finger is not moved from beneath it.
    if (touchedCard || paletteDropCard) return;
    // Nothing is ever pushed out of the field: the last row must be empty to make room.
    if (lastRowHoldsCard()) {
        shakeLastRow(row);
        showInsertNotice();
        refreshInsertButtons();
        return;
    }

    for (int k = last - 1; k >= row; --k) {
        const Vector<CardSprite*>& rowHeads = fieldRows[static_cast<std::size_t>(k)];
        const Vector<CardSprite*>& below = fieldRows[static_cast<std::size_t>(k + 1)];
        for (std::size_t j = 0; j < rowHeads.size() && j < below.size(); ++j)
            moveRowCard(rowHeads.at(j), below.at(j));
    }
    saveRowEdit(*this, false);
    refreshInsertButtons();
}

void FieldScene::deleteRow(int row) {
    const int last = static_cast<int>(fieldRows.size()) - 1;
    if (row < 0 || row > last) return;
    if (touchedCard || paletteDropCard) return;

    bool deleted = false;
    for (int k = row; k <= last; ++k) {
        const Vector<CardSprite*>& rowHeads = fieldRows[static_cast<std::size_t>(k)];
        if (k == row) {
            deleted = clearRow(*this, rowHeads);
            if (deleted && cardCleanSprite) flashCardClean(cardCleanSprite);
            continue;
        }
        const Vector<CardSprite*>& above = fieldRows[static_cast<std::size_t>(k - 1)];
        for (std::size_t j = 0; j < rowHeads.size() && j < above.size(); ++j)
            moveRowCard(rowHeads.at(j), above.at(j));
    }
    saveRowEdit(*this, deleted);
    refreshInsertButtons();
}
