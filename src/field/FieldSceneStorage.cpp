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
#include <optional>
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
    // The row each card holds and the cards it is linked to, so that a reopen gives back these
    // very connections rather than guessing them from the places.
    FieldState state = captureFieldState();
    ValueVector cards;
    cards.reserve(placedCards.size());
    for (std::size_t i = 0; i < placedCards.size(); ++i) {
        CardSprite* card = placedCards.at(i);
        const CardState& kept = state.cards[i];
        ValueMap map;
        map["tab"] = Value(card->tab);
        map["index"] = Value(card->index);
        map["x"] = Value(truncated(card->getPositionX()));
        map["y"] = Value(truncated(card->getPositionY()));
        map["zorder"] = Value(card->getLocalZOrder());
        map["value"] = Value(card->value);
        map["row"] = Value(kept.row);
        ValueVector links;
        for (const int linked : kept.links)
            links.emplace_back(linked);
        map["links"] = Value(std::move(links));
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
    // The first save of a new program gives it its title.
    if (!known) {
        refreshTitle();
        captureThumbnail([] {});
    }
    // Every finished edit comes through here.
    refreshInsertButtons();
    // Every store ends an edit: it is one undo step.
    recordEdit(std::move(state));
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
    // By their places in the file; null where an entry was left out.
    std::vector<CardSprite*> restored(cards.size(), nullptr);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const ValueMap& map = cards[i].asValueMap();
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
        restored[i] = card;
    }

    // The row a card held, when its entry says: -1 for a loose card, nothing for an entry that
    // does not say (written before rows were kept, or damaged).
    const auto storedRow = [&](std::size_t i) -> std::optional<int> {
        const Value& row = entry(cards[i].asValueMap(), "row");
        if (row.getType() != Value::Type::INTEGER) return std::nullopt;
        const long long r = row.asInt64();
        if (r < -1 || r >= static_cast<long long>(fieldRows.size())) return std::nullopt;
        return static_cast<int>(r);
    };
    // First the rows the file names; a second card naming a row already held stays loose.
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const std::optional<int> row = storedRow(i);
        if (!restored[i] || !row || *row < 0) continue;
        const Vector<CardSprite*>& heads = fieldRows[static_cast<std::size_t>(*row)];
        if (!heads.empty() && !heads.at(0)->connectors[0].partner) connectToRowHead(restored[i], heads.at(0));
    }
    // Then the entries that do not say. A card that held a row was stored right on its row head's
    // point (but for the truncation of its place); a loose card almost never lies there, and one
    // merely within reach of a free row stays loose, as it was.
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (restored[i] && !storedRow(i)) connectToRowHead(restored[i], freeRowHeadUnder(restored[i]));
    }
    // The links of cards moved together, loose ones too, as the file has them.
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const Value& links = entry(cards[i].asValueMap(), "links");
        if (!restored[i] || links.getType() != Value::Type::VECTOR) continue;
        const ValueVector& stored = links.asValueVector();
        for (std::size_t k = 0; k < restored[i]->links.size(); ++k) {
            const long long linked =
                k < stored.size() && stored[k].getType() == Value::Type::INTEGER ? stored[k].asInt64() : -1;
            const bool valid = linked >= 0 && linked < static_cast<long long>(restored.size()) &&
                               static_cast<std::size_t>(linked) != i;
            restored[i]->links[k] = valid ? restored[static_cast<std::size_t>(linked)] : nullptr;
        }
    }
    refreshInsertButtons();
}
