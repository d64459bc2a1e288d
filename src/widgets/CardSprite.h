#pragma once

#include "engine/Node.h"
#include "engine/Types.h"

#include <array>
#include <string>
#include <vector>

namespace engine {
class EventListenerTouchOneByOne;
class LabelAtlas;
class Sprite;
} // namespace engine

class CardSprite;

// A snap point of a card: `tip - anchor` is its direction, both in the owner's node space.
struct Connector {
    engine::Vec2 anchor;
    engine::Vec2 tip;
    CardSprite* owner = nullptr;
    CardSprite* partner = nullptr; // the card connected here, null when free
};

// One picture card: a face sprite, optionally a back image revealed by the flip button in the
// bottom-right corner, and the state the field editor needs to snap it into a program. Also used
// as a plain image node (row plates and row heads).
class CardSprite : public engine::Node {
  public:
    static CardSprite* create(const std::string& imageName);
    static CardSprite* create(const std::string& imageName, const std::string& backImageName);
    // The card of the catalogue's set `tab`, number `index`, with its code on the back: a number
    // card with the boxes its number is shown in.
    static CardSprite* createCard(int index, int tab);

    CardSprite();
    ~CardSprite() override;
    virtual bool init(const std::string& imageName, const std::string& backImageName);

    // Applied to the face only; the face cascades them to its children (the number labels).
    void setOpacity(std::uint8_t opacity) override;
    void setColor(const engine::Color3B& color) override;

    // When the back is shown the face changes at once.
    virtual void setBackImage(const std::string& name);
    virtual void setValue(std::string text);
    // Called at the middle of a flip, right after the face texture was swapped.
    virtual void onFaceChanged();

    // Turns the card over in 0.4 s; the texture changes when it is seen edge-on.
    void flip();
    engine::Sprite* getFlipButton() const { return flipButton; }

    engine::EventListenerTouchOneByOne* touchListener = nullptr; // retained
    std::string value;
    int index = 0;
    int tab = 0;
    engine::Sprite* face = nullptr;
    bool showingBack = false;
    bool flipping = false;
    std::string imageName;
    std::string backImageName;
    std::array<Connector, 2> connectors;
    // 0: the card in the line above, 2: the card in the line below; 1 pairs with 3.
    std::array<CardSprite*, 4> links{};

  protected:
    // Whether a touch at `worldPoint` falls on the flip button's touch area.
    bool flipButtonContains(const engine::Vec2& worldPoint) const;

    engine::Sprite* flipButton = nullptr;
};

// The number card: shows the typed number large and small on the front and, converted for the
// current target, mirrored on the back.
class InputCardSprite : public CardSprite {
  public:
    static InputCardSprite* create(const std::string& imageName, const std::string& backImageName,
                                   const std::vector<engine::Rect>& labelBoxes, float valueScale);

    ~InputCardSprite() override;
    bool initWithBoxes(const std::string& imageName, const std::string& backImageName,
                       const std::vector<engine::Rect>& labelBoxes, float valueScale);

    void setBackImage(const std::string& name) override;
    void setValue(std::string text) override;
    void onFaceChanged() override;

    // Scales each label into its box; the back label is mirrored.
    void fitLabels();
    // The back label's text for `text` at `scale`: rounded half away from zero, six significant
    // digits in general format ("" for an empty text).
    static std::string backText(const std::string& text, float scale);

    float valueScale = 1.0f;
    engine::LabelAtlas* largeLabel = nullptr;
    engine::LabelAtlas* smallLabel = nullptr;
    engine::LabelAtlas* backLabel = nullptr;
    std::vector<engine::Rect> labelBoxes;
};
