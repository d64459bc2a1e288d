#include "cards/DeviceManager.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "field/FieldScene.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace engine;

namespace {

constexpr float kFrameWidth = 5;
constexpr float kSnapReach = 60;
constexpr float kPickUpDelay = 0.05f;
constexpr float kChainDelay = 0.4f;
constexpr float kTapTravel = 10;
constexpr auto kTapDuration = std::chrono::milliseconds(400);
constexpr std::uint8_t kPickedUpOpacity = 150;
constexpr std::uint8_t kChainOpacity = 100;
const Color3B kOccupiedHead{32, 32, 32};
constexpr const char* kCleanImage = "res/r_card_clean.png";
// The palette drag unschedules the auto-scroll under the same key.
constexpr const char* kAutoScrollKey = "autoScrollStep";

// The end of every card touch, however it ended.
void forgetCardTouch(FieldScene& scene) {
    if (scene.touchedCard) scene.touchedCard->release();
    scene.touchedCard = nullptr;
    scene.tapPending = true;
    scene.cardDragActive = false;
    scene.touchGeneration = (scene.touchGeneration + 1) % 10;
    scene.snapTarget = nullptr;
    scene.snapOffset = Vec2::ZERO;
    scene.overCardClean = false;
    scene.movingCards.clear();
}

} // namespace

float FieldScene::snapDistance() const {
    const float zoom = fieldView ? fieldView->getZoom() : 1.0f;
    return std::trunc(kSnapReach / zoom);
}

Vec2 FieldScene::fieldPoint(const CardSprite* card, const Vec2& point) const {
    return fieldView->container->convertToNodeSpace(card->convertToWorldSpace(point));
}

int FieldScene::connectorAngle(const Connector& a, const Connector& b) const {
    if (!a.owner || !b.owner) return -1;
    const Vec2 da = fieldPoint(a.owner, a.tip) - fieldPoint(a.owner, a.anchor);
    const Vec2 db = fieldPoint(b.owner, b.tip) - fieldPoint(b.owner, b.anchor);
    const float la = da.length();
    const float lb = db.length();
    // A connector without a direction has no angle.
    if (la == 0 || lb == 0) return -1;
    const float cosine = std::clamp(da.dot(db) / (la * lb), -1.0f, 1.0f);
    return static_cast<int>(std::lround(std::acos(cosine) * 180.0f / std::numbers::pi_v<float>));
}

CardSprite* FieldScene::placeCard(int index, int tab, const Vec2& position, std::uint8_t opacity) {
    if (tab < 0 || tab >= static_cast<int>(cardCounts.size())) return nullptr;
    std::vector<int>& counts = cardCounts[static_cast<std::size_t>(tab)];
    if (index < 0 || index >= static_cast<int>(counts.size())) return nullptr;

    auto* devices = DeviceManager::getInstance();
    const CardCode code = devices->getCardCode(index, tab);
    const std::string front = devices->getCardPicture(index, tab);
    const std::string back = devices->getCodePicture(index, tab);
    CardSprite* card = nullptr;
    if (code.kind == 1) {
        std::vector<Rect> boxes;
        for (const InputRect& r : devices->getInputRects(index, tab))
            boxes.emplace_back(r.x, r.y, r.width, r.height);
        card = InputCardSprite::create(front, back, boxes, code.scale);
    } else {
        card = CardSprite::create(front, back);
    }
    if (!card) return nullptr;

    card->setPosition(position);
    card->setOpacity(opacity);
    card->setLocalZOrder(INT_MAX);
    fieldView->addChild(card);

    card->index = index;
    card->tab = tab;
    placedCards.pushBack(card);
    counts[static_cast<std::size_t>(index)] += 1;
    updatePaletteCount(index, tab);

    Connector& left = card->connectors[0];
    left.anchor = Vec2(0, card->getContentSize().height * 0.5f);
    left.tip = left.anchor + Vec2(1, 0);

    // Not swallowing until the card is picked up: a quick swipe over a card scrolls the field.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this, card](Touch* touch, Event* event) {
        return fieldCardTouchBegan(card, touch, event);
    };
    listener->onTouchMoved = [this, card](Touch* touch, Event* event) {
        fieldCardTouchMoved(card, touch, event);
    };
    listener->onTouchEnded = [this, card](Touch* touch, Event* event) {
        fieldCardTouchEnded(card, touch, event);
    };
    // Without it a touch the system takes away would leave the card held and every other refused.
    listener->onTouchCancelled = [this, card](Touch* touch, Event* event) {
        fieldCardTouchCancelled(card, touch, event);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, card);
    listener->retain();
    if (card->touchListener) card->touchListener->release();
    card->touchListener = listener;
    return card;
}

EventListenerTouchOneByOne* FieldScene::cardListener(CardSprite* card) const {
    return card ? card->touchListener : nullptr;
}

FieldScene::SnapPair FieldScene::findSnap(CardSprite* card) const {
    SnapPair best;
    const float reach = snapDistance();
    float bestDistance = std::numeric_limits<float>::max();
    // Connectors without a direction can never pair; left in the search, the card's bottom-left
    // corner and a row head's would win against the real pair whenever the card lies a little left
    // of or below the row head's point, and the card would not snap at all.
    const auto unset = [](const Connector& c) { return c.anchor == c.tip; };
    for (int own = 0; own < 2; ++own) {
        const Connector& mine = card->connectors[static_cast<std::size_t>(own)];
        if (unset(mine)) continue;
        const Vec2 p = fieldPoint(card, mine.anchor);
        for (const auto& row : fieldRows) {
            for (CardSprite* head : row) {
                if (head == card) continue;
                for (int j = 0; j < 2; ++j) {
                    const Connector& slot = head->connectors[static_cast<std::size_t>(j)];
                    if (unset(slot) || (slot.partner && slot.partner != card)) continue;
                    const float d = fieldPoint(head, slot.anchor).distance(p);
                    if (d < reach && d < bestDistance) {
                        bestDistance = d;
                        best = SnapPair{own, j, head};
                    }
                }
            }
        }
    }
    return best;
}

bool FieldScene::liesOnRowHead(const CardSprite* card, const CardSprite* rowHead) const {
    // A stored place is truncated toward zero, less than a unit off on each axis; a card within two
    // units of the point looks connected to anyone who sees it.
    constexpr float kStoredPrecision = 2.0f;
    return fieldPoint(card, card->connectors[0].anchor)
               .distance(fieldPoint(rowHead, rowHead->connectors[0].anchor)) < kStoredPrecision;
}

CardSprite* FieldScene::freeRowHeadUnder(CardSprite* card) const {
    const SnapPair pair = findSnap(card);
    if (!pair.rowHead || pair.own != 0 || pair.head != 0 || !liesOnRowHead(card, pair.rowHead))
        return nullptr;
    return pair.rowHead;
}

void FieldScene::connectToRowHead(CardSprite* card, CardSprite* rowHead) {
    if (!card || !rowHead) return;
    Connector& own = card->connectors[0];
    Connector& slot = rowHead->connectors[0];
    if (!liesOnRowHead(card, rowHead))
        card->setPosition(card->getPosition() + fieldPoint(rowHead, slot.anchor) -
                          fieldPoint(card, own.anchor));
    own.partner = rowHead;
    slot.partner = card;
    takeRowNeighbours(card, rowHead);
    rowHead->setColor(kOccupiedHead);
}

void FieldScene::takeRowNeighbours(CardSprite* card, CardSprite* rowHead) {
    for (std::size_t i = 0; i < 4; ++i) {
        CardSprite* neighbourHead = rowHead->links[i];
        CardSprite* neighbour = nullptr;
        if (neighbourHead && neighbourHead != card) {
            const bool isHead = std::any_of(fieldRows.begin(), fieldRows.end(),
                                            [&](const auto& row) { return row.contains(neighbourHead); });
            if (isHead) neighbour = neighbourHead->connectors[0].partner;
        }
        card->links[i] = neighbour;
        if (neighbour) neighbour->links[(i + 2) % 4] = card;
    }
}

Vec2 FieldScene::clampDelta(CardSprite* card, const Vector<CardSprite*>& group, Vec2 delta) const {
    CardSprite* top = card;
    CardSprite* bottom = card;
    CardSprite* left = card;
    CardSprite* right = card;
    for (CardSprite* m : group) {
        if (m == card) continue;
        if (m->getPositionY() > top->getPositionY()) top = m;
        if (m->getPositionY() < bottom->getPositionY()) bottom = m;
        if (m->getPositionX() < left->getPositionX()) left = m;
        if (m->getPositionX() > right->getPositionX()) right = m;
    }

    // While snapped the group is held away from where the finger would have it.
    const Vec2 pending = snapTarget ? snapOffset - snapShift : Vec2::ZERO;
    Node* content = fieldView->container;
    const float zoom = fieldView->getZoom();
    const float worldLeft =
        content->convertToWorldSpace(left->getPosition()).x - left->getContentSize().width * 0.5f * zoom;
    const float worldRight =
        content->convertToWorldSpace(right->getPosition()).x + right->getContentSize().width * 0.5f * zoom;
    if (pending.x + worldLeft + delta.x < kPaletteWidth) {
        delta.x = kPaletteWidth - pending.x - worldLeft;
    } else if (pending.x + worldRight + delta.x > designSize.width - kFrameWidth) {
        delta.x = designSize.width - kFrameWidth - pending.x - worldRight;
    }

    const float height = fieldView->getContentSize().height;
    const float lowest = bottom->getContentSize().height * 0.5f;
    const float highest = height - top->getContentSize().height * 0.5f;
    if (bottom->getPositionY() + delta.y + pending.y < lowest) {
        delta.y = lowest - bottom->getPositionY() - pending.y;
    } else if (top->getPositionY() + delta.y + pending.y > highest) {
        delta.y = highest - top->getPositionY() - pending.y;
    }
    return delta;
}

void FieldScene::moveCards(CardSprite* card, Vec2 delta) {
    if (!card) return;
    delta = clampDelta(card, movingCards, delta);

    if (snapTarget) {
        snapOffset += delta;
        if (snapOffset.length() <= snapDistance()) return;
        // Pulled far enough: the group comes loose and is back under the finger. The snap's own
        // shift is taken back, and this step's delta follows in the free move below.
        const Vec2 catchUp = snapOffset - snapShift - delta;
        for (CardSprite* m : movingCards) {
            m->setPosition(m->getPosition() + catchUp);
            detachConnector(m->connectors[0]);
            detachConnector(m->connectors[1]);
        }
        snapTarget = nullptr;
        snapOffset = Vec2::ZERO;
        snapShift = Vec2::ZERO;
    }

    for (CardSprite* m : movingCards) {
        for (std::size_t i = 0; i < 4; ++i) {
            CardSprite* linked = m->links[i];
            if (linked && !movingCards.contains(linked)) {
                linked->links[(i + 2) % 4] = nullptr;
                m->links[i] = nullptr;
            }
        }
        m->setPosition(m->getPosition() + delta);
    }

    const SnapPair pair = findSnap(card);
    if (!pair.rowHead) return;
    Connector& own = card->connectors[static_cast<std::size_t>(pair.own)];
    Connector& slot = pair.rowHead->connectors[static_cast<std::size_t>(pair.head)];
    if (connectorAngle(own, slot) != 180) return;

    own.partner = pair.rowHead;
    slot.partner = card;
    snapTarget = pair.rowHead;
    takeRowNeighbours(card, pair.rowHead);
    pair.rowHead->setColor(kOccupiedHead);
    const Vec2 shift = fieldPoint(pair.rowHead, slot.anchor) - fieldPoint(card, own.anchor);
    snapShift = movingCards.contains(card) ? shift : Vec2::ZERO;
    for (CardSprite* m : movingCards)
        m->setPosition(m->getPosition() + shift);
    for (CardSprite* m : movingCards) {
        if (m != card) linkToNearestSlot(m);
    }
}

void FieldScene::linkToNearestSlot(CardSprite* card) {
    if (!card) return;
    const SnapPair pair = findSnap(card);
    if (!pair.rowHead) return;
    Connector& own = card->connectors[static_cast<std::size_t>(pair.own)];
    Connector& slot = pair.rowHead->connectors[static_cast<std::size_t>(pair.head)];
    if (connectorAngle(own, slot) != 180) return;
    own.partner = pair.rowHead;
    slot.partner = card;
    takeRowNeighbours(card, pair.rowHead);
    pair.rowHead->setColor(kOccupiedHead);
}

void FieldScene::detachConnector(Connector& connector) {
    CardSprite* partner = connector.partner;
    if (!partner) return;
    if (partner->connectors[0].partner == connector.owner) {
        partner->connectors[0].partner = nullptr;
        partner->setColor(Color3B::WHITE);
    } else if (partner->connectors[1].partner == connector.owner) {
        partner->connectors[1].partner = nullptr;
        partner->setColor(Color3B::WHITE);
    }
    connector.partner = nullptr;
}

void FieldScene::setMovingCards(CardSprite* card) {
    movingCards.clear();
    if (card) movingCards.pushBack(card);
}

void FieldScene::clearMovingCards() {
    movingCards.clear();
}

void FieldScene::pickUpChain(CardSprite* card) {
    movingCards.clear();
    // Depth first, as the cards hang below one another; the list guards against cycles.
    std::vector<CardSprite*> pending{card};
    while (!pending.empty()) {
        CardSprite* x = pending.back();
        pending.pop_back();
        if (!x || movingCards.contains(x)) continue;
        movingCards.pushBack(x);
        std::vector<CardSprite*> next;
        if (CardSprite* head = x->connectors[0].partner) {
            for (std::size_t i = 1; i < 4; ++i) {
                if (head->links[i]) next.push_back(head->links[i]->connectors[0].partner);
            }
        } else {
            for (std::size_t i = 1; i < 4; ++i)
                next.push_back(x->links[i]);
        }
        // Reversed onto the stack so that links 1, 2, 3 are visited in that order.
        pending.insert(pending.end(), next.rbegin(), next.rend());
    }
}

void FieldScene::raiseMovingCards() {
    const int top = static_cast<int>(placedCards.size());
    for (std::size_t k = movingCards.size(); k-- > 0;) {
        CardSprite* m = movingCards.at(k);
        const int z = m->getLocalZOrder();
        for (CardSprite* other : placedCards) {
            if (other->getLocalZOrder() > z) other->setLocalZOrder(other->getLocalZOrder() - 1);
        }
        m->setLocalZOrder(top);
    }
}

// ---- the touch of a field card ------------------------------------------------------------------

bool FieldScene::fieldCardTouchBegan(CardSprite* card, Touch* touch, Event*) {
    // A card taken away while held (a row deleted by another finger) never ends its touch;
    // it must not block every later one.
    if (touchedCard && !placedCards.contains(touchedCard)) {
        unschedule(kAutoScrollKey);
        forgetCardTouch(*this);
    }

    const float zoom = fieldView->getZoom();
    const Vec2 p = (touch->getLocation() - fieldView->getOffset()) / zoom;
    touchTravel = 0;
    if (!card->getBoundingBox().containsPoint(p) || touchedCard) return false;

    touchedCard = card;
    touchedCard->retain();
    touchStartTime = steadyNow();
    // A card is over the bin only once it is dragged there, never where it lies.
    overCardClean = false;
    const int generation = touchGeneration;
    runAction(Sequence::create(DelayTime::create(kPickUpDelay),
                               CallFunc::create([this, generation] { pickUpStep(generation); })));
    return true;
}

void FieldScene::pickUpStep(int generation) {
    if (!touchedCard || !tapPending || generation != touchGeneration) return;
    CardSprite* card = touchedCard;
    if (CardSprite* head = card->connectors[0].partner) snapTarget = head;
    snapShift = Vec2::ZERO;
    setMovingCards(card);
    raiseMovingCards();
    card->setOpacity(kPickedUpOpacity);
    cardDragActive = true;
    // From now on the field does not scroll with this touch.
    if (auto* listener = cardListener(card)) listener->setSwallowTouches(true);
    startAutoScroll(card);
    if (cardCleanSprite) {
        // A deletion's fade-out may still run; it must not hide the bin for this whole drag.
        cardCleanSprite->stopAllActions();
        cardCleanSprite->setTexture(kCleanImage);
        cardCleanSprite->runAction(FadeIn::create(0.2f));
    }
    runAction(Sequence::create(DelayTime::create(kChainDelay),
                               CallFunc::create([this, generation] { chainStep(generation); })));
}

void FieldScene::chainStep(int generation) {
    if (!touchedCard || !tapPending || generation != touchGeneration) return;
    pickUpChain(touchedCard);
    raiseMovingCards();
    for (CardSprite* m : movingCards)
        m->setOpacity(kChainOpacity);
}

void FieldScene::fieldCardTouchMoved(CardSprite* card, Touch* touch, Event*) {
    if (card != touchedCard) return;
    // A pinch zooms the field; the card stays.
    if (fieldView->getTrackedTouchCount() > 1) return;
    const Vec2 d = touch->getDelta() / fieldView->getZoom();
    touchTravel += d.length();
    if (d.length() == 0) return;
    if (cardDragActive) {
        moveCards(touchedCard, d);
        overCardClean = false;
        if (isCardDragged()) {
            const Vector<CardSprite*> group = movingCards;
            for (CardSprite* m : group) {
                if (hoverCardClean(m, touch->getLocation())) overCardClean = true;
            }
        }
    }
    tapPending = false;
}

bool FieldScene::isCardDragged() const {
    return cardDragActive && touchTravel >= kTapTravel;
}

void FieldScene::fieldCardTouchEnded(CardSprite* card, Touch* touch, Event*) {
    if (card != touchedCard) return;
    unschedule(kAutoScrollKey);
    // Kept alive until the end of this function, whatever the drop does to it.
    const RefPtr<CardSprite> keep(card);

    // A tap: little travel, a short press (timed on a steady clock, so a second boundary
    // between press and release does not matter) and not the flip button's own tap.
    touchTravel += touch->getDelta().length();
    if (cardDragActive) {
        if (auto* listener = cardListener(card)) listener->setSwallowTouches(false);
        // Only cards brought to the bin go: one lying under it is merely put down again.
        const bool dragged = isCardDragged();
        bool deleted = false;
        const Vector<CardSprite*> dropped = movingCards;
        for (CardSprite* m : dropped) {
            m->setOpacity(255);
            if (dragged && dropOnCardClean(m, touch->getLocation())) deleted = true;
        }
        saveField();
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
    if (touchTravel < kTapTravel && quick && !card->flipping && placedCards.contains(card)) {
        if (auto* numberCard = dynamic_cast<InputCardSprite*>(card)) openNumberEditor(numberCard);
    }

    forgetCardTouch(*this);
}

void FieldScene::fieldCardTouchCancelled(CardSprite* card, Touch*, Event*) {
    if (card != touchedCard) return;
    unschedule(kAutoScrollKey);
    const RefPtr<CardSprite> keep(card);
    if (cardDragActive) {
        if (auto* listener = cardListener(card)) listener->setSwallowTouches(false);
        // Put down where they are: no bin and no tap, only what a drop keeps.
        for (CardSprite* m : movingCards) {
            m->setOpacity(255);
            m->setColor(Color3B::WHITE);
        }
        saveField();
        if (cardCleanSprite) {
            cardCleanSprite->stopAllActions();
            cardCleanSprite->setTexture(kCleanImage);
            cardCleanSprite->runAction(FadeOut::create(0.2f));
        }
    }
    forgetCardTouch(*this);
}

// ---- scrolling while a card is dragged near an edge ----------------------------------------------

void FieldScene::startAutoScroll(CardSprite* card) {
    if (!card || !card->getParent()) return;
    const float zoom = fieldView->getZoom();
    const float q = card->getContentSize().height * 0.25f * zoom;
    const float y = worldPosition(card).y;
    autoScrollStartBottom = y - q;
    autoScrollStartTop = y + q;
    autoScrollArmed = autoScrollStartBottom >= q + 5 && autoScrollStartTop <= designSize.height - 5 - q;
    unschedule(kAutoScrollKey);
    schedule([this](float dt) { autoScrollStep(dt); }, kAutoScrollKey);
}

void FieldScene::autoScrollStep(float) {
    if (overCardClean) return;
    CardSprite* card = paletteDropCard ? paletteDropCard : touchedCard;
    if (!card || !card->getParent()) return;

    const float zoom = fieldView->getZoom();
    const float height = designSize.height;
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

    const bool loose = card->connectors[0].partner == nullptr;
    Vec2 offset = fieldView->getOffset();
    if (bottom < 5 && offset.y < 0) {
        float s = (bottom - 5) / 5 - 5;
        Vec2 next = offset - Vec2(0, s);
        if (next.y > 0) {
            next.y = 0;
            s = offset.y;
        }
        fieldView->setOffset(next, false);
        if (loose) moveCards(card, Vec2(0, s / zoom));
        offset = fieldView->getOffset();
    }
    const float lowest = fieldView->minOffset().y;
    if (top > height - 5 && offset.y > lowest) {
        float s = (top - (height - 5)) / 5 + 5;
        Vec2 next = offset - Vec2(0, s);
        if (next.y < lowest) {
            next.y = lowest;
            s = offset.y - lowest;
        }
        fieldView->setOffset(next, false);
        if (loose) moveCards(card, Vec2(0, s / zoom));
    }
}
