#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "engine/Value.h"
#include "field/FieldScene.h"
#include "field/FieldSimulator.h"
#include "save/SaveDataManager.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace engine;

namespace {

constexpr float kThumbnailSide = 285;
// The thumbnail's square is centred this far right of the screen's centre: on the field, not the
// palette.
constexpr float kThumbnailShift = 137;

// Toward zero, and inside the range of an int whatever the coordinate.
int truncated(float v) {
    if (!std::isfinite(v)) return 0;
    const double t = std::trunc(static_cast<double>(v));
    if (t <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (t >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(t);
}

const Value& entry(const ValueMap& map, const char* key) {
    const auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

} // namespace

void FieldScene::saveField() {
    if (!currentData) return;
    ValueVector cards;
    cards.reserve(placedCards.size());
    for (CardSprite* card : placedCards) {
        ValueMap map;
        map["tab"] = Value(card->tab);
        map["index"] = Value(card->index);
        map["x"] = Value(truncated(card->getPositionX()));
        map["y"] = Value(truncated(card->getPositionY()));
        map["zorder"] = Value(card->getLocalZOrder());
        map["value"] = Value(card->value);
        cards.emplace_back(std::move(map));
    }
    bool written = false;
    const bool known = SaveDataManager::getInstance()->saveProgram(currentData, cards, &written);
    // The child's work is not on disk until a save succeeds: say so meanwhile, without stopping
    // the editing, since the next save may well go through.
    if (saveNotice && saveNotice->isVisible() == written) {
        saveNotice->setVisible(!written);
        placeNotices();
    }
    if (simulator) simulator->fieldChanged();
    if (!known) captureThumbnail([] {});
    // Every finished edit comes through here.
    refreshInsertButtons();
    // Every store ends an edit: it is one undo step.
    recordEdit();
}

void FieldScene::captureThumbnail(std::function<void()> done) {
    const Size visible = Director::getInstance()->getVisibleSize();
    const int width = static_cast<int>(visible.width);
    const int height = static_cast<int>(visible.height);
    SaveDataManager* manager = SaveDataManager::getInstance();

    RefPtr<RenderTexture> screen = RenderTexture::create(width, height, Texture2D::PixelFormat::RGB888);
    RefPtr<RenderTexture> thumbnail =
        RenderTexture::create(static_cast<int>(kThumbnailSide), static_cast<int>(kThumbnailSide));
    if (!screen || !thumbnail || !fieldView || height <= 0) {
        // No picture, but whoever waits for it (the return to the browser) goes on.
        manager->saveImage(currentData, nullptr, std::move(done));
        return;
    }

    // The content node alone, at its own offset and zoom; the rows centred even while they make
    // room for the program view, and without the mark of the running row.
    Node* content = fieldView->container;
    const float sideways = content->getPositionX();
    content->setPositionX(fieldView->getViewSize().width / 2 * (1 - fieldView->getZoom()));
    {
        const FieldSimulator::RowMarkHidden hidden(simulator.get());
        screen->begin();
        content->visit();
        screen->end();
    }
    content->setPositionX(sideways);

    const float scale = kThumbnailSide / static_cast<float>(height);
    thumbnail->begin();
    Sprite* picture = screen->getSprite();
    picture->setPosition(kThumbnailSide * 0.5f - scale * kThumbnailShift, kThumbnailSide * 0.5f);
    picture->setScale(scale);
    picture->visit();
    thumbnail->end();

    // The screen's texture lives until the thumbnail has been written.
    manager->saveImage(currentData, thumbnail.get(), [screen, done = std::move(done)] {
        if (done) done();
    });
}

void FieldScene::restoreField() {
    const ValueVector cards = SaveDataManager::getInstance()->loadProgram(currentData);
    std::vector<CardSprite*> restored;
    for (const Value& item : cards) {
        const ValueMap& map = item.asValueMap();
        const float y = static_cast<float>(entry(map, "y").asInt());
        const float x = static_cast<float>(entry(map, "x").asInt());
        const int tab = entry(map, "tab").asInt();
        const int index = entry(map, "index").asInt();
        // A card the catalogue does not know is left out rather than shown as nothing.
        CardSprite* card = placeCard(index, tab, Vec2(x, y), 255);
        if (!card) continue;
        card->setLocalZOrder(entry(map, "zorder").asInt());
        card->setValue(entry(map, "value").asString());
        // Back inside the field, as a drag would have left it: a card stored out of reach (written
        // by hand, or beside a zoomed-out field) can still be taken.
        Vector<CardSprite*> alone;
        alone.pushBack(card);
        card->setPosition(card->getPosition() + clampDelta(card, alone, Vec2::ZERO));
        restored.push_back(card);
    }

    // The file does not say which card held a row. A card that did was stored right on its row
    // head's point (but for the truncation of its place), so those connect first; in file order an
    // older loose card within reach of the row would take it. The others then connect, where they
    // lie, to a free row head within reach.
    std::vector<CardSprite*> others;
    for (CardSprite* card : restored) {
        if (liesOnFreeRowHead(card)) {
            moveCards(card, Vec2::ZERO);
            snapTarget = nullptr;
        } else {
            others.push_back(card);
        }
    }
    for (CardSprite* card : others) {
        moveCards(card, Vec2::ZERO);
        snapTarget = nullptr;
    }
    refreshInsertButtons();
}
