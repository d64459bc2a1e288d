// Undo and redo of finished edits, their buttons beside the return button, and the program's
// title at the top of the field.
#include "cards/DeviceManager.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "field/FieldScene.h"
#include "save/SaveData.h"

#include <map>
#include <string>

using namespace engine;

namespace {

constexpr Color3B kOccupiedHead{32, 32, 32};
constexpr Color4B kThemeBlue{105, 208, 238, 255};
constexpr float kTitleSize = 15;
constexpr float kTitleY = 748;
// The title sits over the rows, clear of the palette and of the buttons at the top right.
constexpr float kTitleCentreX = 522;
constexpr float kTitleWidth = 440;

std::uintptr_t nodeHint(const CardSprite* card) {
    return reinterpret_cast<std::uintptr_t>(card);
}

} // namespace

// ---- the state of the field ------------------------------------------------------------------

FieldState FieldScene::captureFieldState() const {
    FieldState state;
    state.target = DeviceManager::getInstance()->target.load();
    std::map<const CardSprite*, int> heads;
    for (std::size_t row = 0; row < fieldRows.size(); ++row) {
        if (!fieldRows[row].empty()) heads[fieldRows[row].at(0)] = static_cast<int>(row);
    }
    std::map<const CardSprite*, int> order;
    for (std::size_t i = 0; i < placedCards.size(); ++i)
        order[placedCards.at(i)] = static_cast<int>(i);

    state.cards.reserve(placedCards.size());
    for (CardSprite* card : placedCards) {
        CardState c;
        c.node = nodeHint(card);
        c.tab = card->tab;
        c.index = card->index;
        c.position = settledPosition(card);
        c.zOrder = card->getLocalZOrder();
        c.value = card->value;
        // In the program only when the row head holds it too.
        const CardSprite* head = card->connectors[0].partner;
        const auto row = heads.find(head);
        if (row != heads.end() && head->connectors[0].partner == card) c.row = row->second;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto linked = order.find(card->links[i]);
            if (linked != order.end()) c.links[i] = linked->second;
        }
        state.cards.push_back(std::move(c));
    }
    return state;
}

void FieldScene::applyFieldState(const FieldState& state) {
    restoringState = true;
    // First the target: the cards made below take their code pictures from it.
    DeviceManager* devices = DeviceManager::getInstance();
    const bool newTarget = devices->target.load() != state.target;
    if (newTarget) devices->target = state.target;

    // The cards still on the field are used again where the state has them, so that a card the
    // step did not touch stays the very same (turned over or not); the others are made anew.
    const Vector<CardSprite*> before = placedCards;
    std::vector<CardSprite*> cards;
    std::vector<bool> reused(before.size(), false);
    for (const CardState& c : state.cards) {
        CardSprite* card = nullptr;
        for (std::size_t i = 0; i < before.size(); ++i) {
            CardSprite* old = before.at(i);
            if (!reused[i] && nodeHint(old) == c.node && old->tab == c.tab && old->index == c.index) {
                reused[i] = true;
                card = old;
                break;
            }
        }
        if (!card) {
            card = placeCard(c.index, c.tab, c.position, 255);
            // Every step that had the old card now names this one, so that it is used again too.
            if (card) undoHistory.renameNode(c.node, nodeHint(card));
        }
        cards.push_back(card);
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (reused[i]) continue;
        CardSprite* gone = before.at(i);
        forgetCard(gone);
        gone->removeFromParent();
    }

    // The order of the program file, then every card where and as the state has it.
    placedCards.clear();
    for (CardSprite* card : cards) {
        if (card) placedCards.pushBack(card);
    }
    for (const auto& row : fieldRows) {
        for (CardSprite* head : row) {
            head->connectors[0].partner = nullptr;
            head->setColor(Color3B::WHITE);
        }
    }
    for (std::size_t k = 0; k < cards.size(); ++k) {
        CardSprite* card = cards[k];
        if (!card) continue;
        const CardState& c = state.cards[k];
        card->stopAllActions();
        card->setScale(1.0f);
        card->setPosition(c.position);
        card->setLocalZOrder(c.zOrder);
        card->setOpacity(255);
        card->setColor(Color3B::WHITE);
        if (card->value != c.value) card->setValue(c.value);
        card->connectors[0].partner = nullptr;
        card->connectors[1].partner = nullptr;
        for (std::size_t i = 0; i < 4; ++i) {
            const int linked = c.links[i];
            card->links[i] = linked >= 0 && linked < static_cast<int>(cards.size())
                                 ? cards[static_cast<std::size_t>(linked)]
                                 : nullptr;
        }
        if (c.row >= 0 && c.row < static_cast<int>(fieldRows.size()) &&
            !fieldRows[static_cast<std::size_t>(c.row)].empty()) {
            CardSprite* head = fieldRows[static_cast<std::size_t>(c.row)].at(0);
            card->connectors[0].partner = head;
            head->connectors[0].partner = card;
            head->setColor(kOccupiedHead);
        }
    }
    if (newTarget) refreshTargetVisuals();

    saveField();
    restoringState = false;
    refreshUndoButtons();
}

// ---- steps ------------------------------------------------------------------------------------

void FieldScene::recordEdit(FieldState state) {
    if (restoringState) return;
    undoHistory.record(std::move(state));
    refreshUndoButtons();
}

bool FieldScene::canEditNow() const {
    return !touchedCard && !paletteDropCard && !paletteGhost && !isOverlayOpen();
}

bool FieldScene::isOverlayOpen() const {
    return numberEditOverlay || targetPopup || portPanel || sendingOverlay || loadingOverlay;
}

bool FieldScene::undo() {
    return takeStep(&UndoHistory::undo);
}

bool FieldScene::redo() {
    return takeStep(&UndoHistory::redo);
}

bool FieldScene::takeStep(const FieldState* (UndoHistory::*step)()) {
    if (!canEditNow()) return false;
    const FieldState* state = (undoHistory.*step)();
    if (!state) return false;
    applyFieldState(*state);
    return true;
}

void FieldScene::refreshUndoButtons() {
    if (undoButton) undoButton->setTexture(undoHistory.canUndo() ? "res/r_undo.png" : "res/r_undo_off.png");
    if (redoButton) redoButton->setTexture(undoHistory.canRedo() ? "res/r_redo.png" : "res/r_redo_off.png");
}

// ---- the top of the field ------------------------------------------------------------------------

void FieldScene::addTopBar() {
    // A plate beside the return button's, reaching under it, with the two round buttons on it.
    auto* plate = undoPlate = Sprite::create("res/r_undo_back.png");
    undoButton = Sprite::create("res/r_undo_off.png");
    redoButton = Sprite::create("res/r_redo_off.png");
    if (plate && undoButton && redoButton) {
        const Size p = plate->getContentSize();
        // Its right end lies under the return button's plate, which starts 120 from the edge.
        const float returnPlate = designSize.width - 120;
        plate->setPosition(returnPlate + 36 - p.width / 2, designSize.height - p.height / 2);
        addChild(plate);
        const float y = designSize.height - 35; // level with the return button
        const float w = undoButton->getContentSize().width;
        redoButton->setPosition(returnPlate - 8 - w / 2, y);
        undoButton->setPosition(redoButton->getPositionX() - w - 8, y);
        addChild(undoButton);
        addChild(redoButton);
        for (Sprite* button : {undoButton, redoButton}) {
            const bool isUndo = button == undoButton;
            auto* listener = addButtonListener(button, [this, isUndo] {
                if (isUndo) {
                    undo();
                } else {
                    redo();
                }
            });
            // Greyed out, the button takes the touch but neither dims nor acts.
            const auto standardBegan = listener->onTouchBegan;
            listener->onTouchBegan = [this, isUndo, button, standardBegan](Touch* touch, Event* event) {
                const bool possible = isUndo ? undoHistory.canUndo() : undoHistory.canRedo();
                if (possible) return standardBegan(touch, event);
                return worldRect(button).containsPoint(touch->getLocation());
            };
        }
    }

    titleBacking = LayerColor::create(Color4B(255, 255, 255, 220));
    titleLabel = Label::createWithSystemFont("", "Helvetica", kTitleSize);
    titleLabel->setColor(Color3B(kThemeBlue.r, kThemeBlue.g, kThemeBlue.b));
    titleLabel->setPosition(kTitleCentreX, kTitleY);
    addChild(titleBacking);
    addChild(titleLabel);
    refreshTitle();
}

void FieldScene::refreshTitle() {
    if (!titleLabel || !titleBacking) return;
    std::string title = currentData ? currentData->shownTitle() : std::string();
    titleLabel->setString(title);
    // A long title is cut, whole characters at a time, and ends in an ellipsis.
    while (!title.empty() && titleLabel->getContentSize().width > kTitleWidth) {
        while (!title.empty()) {
            const auto c = static_cast<unsigned char>(title.back());
            title.pop_back();
            if ((c & 0xC0) != 0x80) break;
        }
        titleLabel->setString(title + "…");
    }
    const Size text = titleLabel->getContentSize();
    titleBacking->setVisible(!titleLabel->getString().empty());
    titleBacking->setContentSize(Size(text.width + 16, text.height + 4));
    titleBacking->setPosition(kTitleCentreX - text.width / 2 - 8, kTitleY - text.height / 2 - 2);
}
