#pragma once

// The editor with a few cards on its rows, and ways to reach what the undo, the program view and
// the shortcuts act on: the stored file, the generated text, the buttons by their pictures.
#include "FieldFixture.h"
#include "cards/ProgramGenerator.h"
#include "engine/Event.h"
#include "engine/Texture2D.h"

#include <string>
#include <vector>

namespace field_test {

class UndoFixture : public FieldFixture {
  protected:
    using KeyCode = engine::EventKeyboard::KeyCode;

    // A card snapped onto a row as a drop leaves it.
    CardSprite* layOnRow(int index, int tab, int row, const std::string& value = {}) {
        const program::Point at = field->program->snappedPosition(program::CardKind{tab, index}, row);
        CardSprite* card = field->fieldView->placeCard(index, tab, engine::Vec2(at.x, at.y), 255);
        EXPECT_NE(card, nullptr);
        if (!card) return nullptr;
        if (!value.empty())
            field->showChange(field->program->setValue(field->fieldView->cardOf(card), value));
        field->fieldView->connectWhereItLies(card);
        EXPECT_EQ(cardOn(row), card);
        return card;
    }

    // A point of the card to press: left of the middle, away from the flip button.
    static engine::Vec2 grip(const CardSprite* card) { return world(card) + engine::Vec2(-40, 20); }

    engine::ValueVector storedCards() const {
        return engine::FileUtils::getInstance()->getValueVectorFromFile(
            saved(field->currentData->path).string());
    }

    // Everything the board would be told.
    std::string programText() const {
        ProgramGenerator generator(*field->program);
        std::string text;
        while (auto chunk = generator.next())
            text += chunk->text;
        return text;
    }

    void ctrlKey(KeyCode key, bool shift = false) {
        harness.pressKey(key, engine::KeyModifiers{shift, true, false});
        pass(0.05f);
    }

    // A sprite of the field's content by its picture and tag (the rows' add and delete buttons).
    engine::Sprite* rowButton(const std::string& image, int row) const {
        for (engine::Node* node : field->fieldView->scrollView->container->getChildren()) {
            auto* sprite = dynamic_cast<engine::Sprite*>(node);
            if (sprite && sprite->getTag() == row && sprite->getTexture()->getPath().ends_with(image))
                return sprite;
        }
        return nullptr;
    }

    static std::string picture(const engine::Sprite* sprite) {
        return sprite && sprite->getTexture() ? sprite->getTexture()->getPath() : std::string();
    }

    // A palette card dragged to the right and dropped with its left edge on a row head.
    void dragFromPalette(int index, int row) {
        CardSprite* item = field->palette->paletteItems.at(static_cast<std::size_t>(index));
        engine::Vec2 finger = world(item);
        harness.touchBegan(finger);
        pass(testing_support::Harness::kFrame);
        moveFinger(finger, engine::Vec2(480, finger.y));
        ASSERT_NE(field->fieldView->paletteDropCard, nullptr);
        const engine::Vec2 target = headAnchor(head(row)) + engine::Vec2(100, 0);
        moveFinger(finger, finger + (target - world(field->fieldView->paletteDropCard)));
        harness.touchEnded(finger);
        pass(0.1f);
    }

    // Moves a finger that is down in steps of at most 8 units, a frame each.
    void moveFinger(engine::Vec2& finger, const engine::Vec2& to) {
        const engine::Vec2 way = to - finger;
        const int steps = std::max(1, static_cast<int>(std::ceil(way.length() / 8)));
        const engine::Vec2 from = finger;
        for (int i = 1; i <= steps; ++i) {
            finger = from + way * (static_cast<float>(i) / static_cast<float>(steps));
            harness.touchMoved(finger);
            pass(testing_support::Harness::kFrame);
        }
    }
};

} // namespace field_test
