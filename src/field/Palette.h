#pragma once

#include "engine/LabelAtlas.h"
#include "engine/Sprite.h"
#include "engine/Types.h"
#include "engine/Vector.h"
#include "program/Change.h"
#include "widgets/CardSprite.h"

#include <array>
#include <functional>

namespace engine {
class LayerColor;
class Node;
class Touch;
} // namespace engine

namespace program {
class Program;
}
class FieldScrollView;
class FieldView;

// The palette on the left: three card-set tabs, the cards of the chosen set with how many of each
// lie on the field, arrows to scroll it. A card is taken by a drag to the right or a long press:
// a translucent copy follows the finger and, past the palette's edge, becomes a card on the field
// that the field view drags on.
class Palette {
  public:
    // A panel `width` wide on the left; `host` carries the copy that follows the finger.
    Palette(engine::Node& host, const program::Program& program, FieldView& field, float width);
    Palette(const Palette&) = delete;
    Palette& operator=(const Palette&) = delete;

    // The cards of the current set, at the offset the set was last shown at.
    void fillPalette();
    // A tab: the palette shows that set, and the set becomes the current one.
    void selectTab(int set);
    // The count shown for a card of the shown set.
    void updatePaletteCount(int index, int tab);
    // The counts follow cards laid and taken off.
    void follow(const program::Change& change);
    void scrollPaletteUp();
    void scrollPaletteDown();
    // One card per notch, eased.
    void scrollByWheel(float notches);
    // The end of a palette card's touch, however it ended: a card brought to the field is put down.
    void touchEnded(CardSprite* card);

    // A touch on a palette card ended.
    std::function<void(CardSprite*)> cardTouched;

    engine::LayerColor* palettePanel = nullptr;
    FieldScrollView* paletteView = nullptr;
    engine::Sprite* upArrow = nullptr;
    engine::Sprite* downArrow = nullptr;
    engine::Vector<engine::Sprite*> cardSetTabs;
    engine::Vector<CardSprite*> paletteItems;
    engine::Vector<engine::LabelAtlas*> paletteCountLabels;
    // The badge behind each count, shown with it.
    engine::Vector<engine::Sprite*> paletteCountBadges;
    // Per card set, the palette's offset when it was last shown; 9999 for a set not shown yet.
    std::array<float, 3> paletteOffsets{9999.0f, 9999.0f, 9999.0f};
    CardSprite* paletteGhost = nullptr;
    bool paletteDragStarted = false;
    engine::Vec2 paletteTouchStart;
    // The copy's place relative to the finger, kept for the whole drag.
    engine::Vec2 paletteGrip;

  private:
    // The count of the k-th card shows only while such cards lie on the field.
    void showCount(std::size_t k);
    bool touchBegan(CardSprite* card, engine::Touch* touch);
    void touchMoved(CardSprite* card, engine::Touch* touch);
    // The copy of a palette card, `lift` off the card, moved on by as far as the finger has gone.
    void showGhost(CardSprite* card, const engine::Vec2& lift, const engine::Vec2& finger);

    engine::Node& host_;
    const program::Program& program_;
    FieldView& field_;
    float width_;
};
