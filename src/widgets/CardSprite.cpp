/*
 * Builds card nodes: a face sprite that can turn to a back picture when its flip button is tapped,
 * and InputCardSprite, which adds three number labels for cards that hold a value. createCard
 * reads a card's pictures, code and input boxes from DeviceManager by index and tab, and builds
 * the subclass when the code's kind is 1. flip() animates a half turn, swaps the texture edge-on
 * and calls the onFaceChanged hook. InputCardSprite overrides that hook to choose which labels
 * show. Its setValue recomputes the front and back text, and fitLabels then scales each label into
 * its box.
 */
#include "widgets/CardSprite.h"

#include "cards/CardNumber.h"
#include "cards/DeviceManager.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/LabelAtlas.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "widgets/TouchArea.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace engine;

namespace {

const std::string kFlipButtonImage = "res/r_card_flick.png";
const std::string kLargeAtlas = "res/r_input_num_jam_l.png";
const std::string kSmallAtlas = "res/r_input_num_jam_s.png";
constexpr int kLargeGlyphWidth = 24;
constexpr int kLargeGlyphHeight = 36;
constexpr int kSmallGlyphWidth = 12;
constexpr int kSmallGlyphHeight = 18;
// Each atlas is a strip of fixed-size glyphs whose first glyph is this character.
constexpr char kFirstGlyph = '.';

// Each half of a flip takes 0.2 s, so the whole turn takes 0.4 s.
constexpr float kHalfFlipSeconds = 0.2f;
constexpr std::uint8_t kPressedOpacity = 192;

// The leading decimal number of `text` (after blanks and a sign), 0 when there is none. Only
// plain decimals count: no hexadecimal, infinities or not-a-numbers.
double leadingNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    // The sign is handled here, and the character after it must be a digit or a point. This keeps
    // out a second sign and the "inf" and "nan" that from_chars would parse.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size()) return 0.0;
    const char c = text[i];
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.')) return 0.0;
    double n = 0.0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    // general accepts fixed and exponent forms but not hexadecimal. " -12.5abc" parses 12.5, stops
    // at 'a' and gives -12.5; "1e3" gives 1000.
    const auto result = std::from_chars(first, last, n, std::chars_format::general);
    // A lone ".", or a value out of range such as "1e999", gives 0.
    if (result.ec != std::errc() || !std::isfinite(n)) return 0.0;
    return negative ? -n : n;
}

Rect toRect(const InputRect& r) {
    return Rect(r.x, r.y, r.width, r.height);
}

} // namespace

// --- CardSprite ------------------------------------------------------------------------------------

CardSprite* CardSprite::create(const std::string& imageName) {
    // With no back picture, init creates no flip button, so the card cannot flip.
    return create(imageName, std::string());
}

CardSprite* CardSprite::create(const std::string& imageName, const std::string& backImageName) {
    auto* card = new CardSprite();
    if (card->init(imageName, backImageName)) {
        card->autorelease();
        return card;
    }
    delete card;
    return nullptr;
}

CardSprite* CardSprite::createCard(int index, int tab) {
    auto* devices = DeviceManager::getInstance();
    const std::string front = devices->getCardPicture(index, tab);
    const std::string back = devices->getCodePicture(index, tab);
    const CardCode code = devices->getCardCode(index, tab);
    CardSprite* sprite = nullptr;
    // Kind 1 marks a card that holds a value: its input rects become the label boxes.
    if (code.kind == 1) {
        std::vector<Rect> boxes;
        for (const InputRect& r : devices->getInputRects(index, tab))
            boxes.emplace_back(r.x, r.y, r.width, r.height);
        sprite = InputCardSprite::create(front, back, boxes, code.scale);
    } else {
        sprite = create(front, back);
    }
    if (sprite) {
        // index and tab are set only after construction, so they are unset while init runs; values
        // set later use them.
        sprite->index = index;
        sprite->tab = tab;
    }
    return sprite;
}

CardSprite::CardSprite() {
    // Every connector starts owned by this card.
    for (auto& connector : connectors)
        connector.owner = this;
}

CardSprite::~CardSprite() {
    if (touchListener) touchListener->release();
}

bool CardSprite::init(const std::string& frontImage, const std::string& backImage) {
    if (!Node::init()) return false;

    face = Sprite::create(frontImage);
    // A missing front picture fails init, so create returns nullptr.
    if (!face) return false;
    const Size faceSize = face->getContentSize();
    // The face is centred in a node of its own size, and the node is anchored at its centre.
    face->setPosition(faceSize.width * 0.5f, faceSize.height * 0.5f);
    face->setCascadeOpacityEnabled(true);
    face->setCascadeColorEnabled(true);
    addChild(face);

    setContentSize(faceSize);
    setAnchorPoint(Vec2(0.5f, 0.5f));

    imageName = frontImage;
    backImageName = backImage;

    if (!backImageName.empty()) {
        flipButton = Sprite::create(kFlipButtonImage);
        if (!flipButton) return false;
        const Size buttonSize = flipButton->getContentSize();
        // The button sits in the face's lower right corner.
        flipButton->setPosition(faceSize.width - buttonSize.width * 0.5f, buttonSize.height * 0.5f);
        // Invisible but still touchable: a press shows it at 192 until it is released.
        flipButton->setOpacity(0);
        addChild(flipButton);

        auto* listener = EventListenerTouchOneByOne::create();
        // Not swallowing, so the touch still reaches other listeners such as the card's own drag.
        listener->setSwallowTouches(false);
        listener->onTouchBegan = [this](Touch* touch, Event*) {
            if (!flipButtonContains(touch->getLocation())) return false;
            flipButton->setOpacity(kPressedOpacity);
            return true;
        };
        listener->onTouchEnded = [this](Touch* touch, Event*) {
            flipButton->setOpacity(0);
            // The card flips only when the touch is released over the button; releasing anywhere
            // hides the button again.
            if (flipButtonContains(touch->getLocation())) flip();
        };
        listener->onTouchCancelled = [this](Touch*, Event*) { flipButton->setOpacity(0); };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, flipButton);
    }
    return true;
}

bool CardSprite::flipButtonContains(const Vec2& worldPoint) const {
    // A child's fingertip, however small the card is shown; the other cards are its neighbours.
    return flipButton != nullptr && TouchArea::contains(flipButton, worldPoint, this);
}

void CardSprite::setOpacity(std::uint8_t opacity) {
    // Only the face changes; the labels are its children and follow through its cascade.
    if (face) face->setOpacity(opacity);
}

void CardSprite::setColor(const Color3B& color) {
    if (face) face->setColor(color);
}

void CardSprite::setBackImage(const std::string& name) {
    backImageName = name;
    // If the back is showing, the new picture is applied now; otherwise it appears on the next
    // flip.
    if (showingBack && face) face->setTexture(backImageName);
}

void CardSprite::setValue(std::string text) {
    value = std::move(text);
}

void CardSprite::onFaceChanged() {}

void CardSprite::flip() {
    // A second flip started mid-turn would race the first for the face's rotation and texture.
    if (!face || backImageName.empty() || flipping) return;
    flipping = true;
    // Toggled at the start, so showingBack already names the new side while the old texture is
    // still shown for the first 0.2 s.
    showingBack = !showingBack;
    const bool toBack = showingBack;
    auto* swapFace = CallFunc::create([this, toBack] {
        face->setTexture(toBack ? backImageName : imageName);
        onFaceChanged();
    });
    auto* done = CallFunc::create([this] { flipping = false; });
    // The face turns edge-on at 90 degrees about y, swaps texture there, then finishes at 180
    // degrees for the back or 0 for the front.
    face->runAction(Sequence::create(RotateTo::create(kHalfFlipSeconds, Vec3(0, 90, 0)), swapFace,
                                     RotateTo::create(kHalfFlipSeconds, Vec3(0, toBack ? 180.0f : 0.0f, 0)),
                                     done));
}

// --- InputCardSprite -------------------------------------------------------------------------------

InputCardSprite* InputCardSprite::create(const std::string& imageName, const std::string& backImageName,
                                         const std::vector<Rect>& labelBoxes, float valueScale) {
    auto* card = new InputCardSprite();
    if (card->initWithBoxes(imageName, backImageName, labelBoxes, valueScale)) {
        card->autorelease();
        return card;
    }
    delete card;
    return nullptr;
}

InputCardSprite::~InputCardSprite() = default;

bool InputCardSprite::initWithBoxes(const std::string& frontImage, const std::string& backImage,
                                    const std::vector<Rect>& boxes, float scale) {
    if (!CardSprite::init(frontImage, backImage)) return false;
    labelBoxes = boxes;
    // With fewer than three boxes, no labels are made; largeLabel stays null, and setValue,
    // fitLabels and onFaceChanged then return early.
    if (labelBoxes.size() < 3) return true;
    valueScale = scale;

    largeLabel = LabelAtlas::create(value, kLargeAtlas, kLargeGlyphWidth, kLargeGlyphHeight, kFirstGlyph);
    smallLabel = LabelAtlas::create(value, kSmallAtlas, kSmallGlyphWidth, kSmallGlyphHeight, kFirstGlyph);
    backLabel = LabelAtlas::create(value, DeviceManager::getInstance()->getNumberAtlas(), kLargeGlyphWidth,
                                   kLargeGlyphHeight, kFirstGlyph);
    if (!largeLabel || !smallLabel || !backLabel) return false;

    const Size faceSize = face->getContentSize();
    // The order large, small, back matches boxes 0, 1 and 2.
    LabelAtlas* labels[] = {largeLabel, smallLabel, backLabel};
    for (std::size_t i = 0; i < 3; ++i) {
        labels[i]->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Box origins are offsets from the face's centre.
        labels[i]->setPosition(faceSize.width * 0.5f + labelBoxes[i].origin.x,
                               faceSize.height * 0.5f + labelBoxes[i].origin.y);
        face->addChild(labels[i]);
    }
    // The back label is hidden until a flip reaches the back.
    backLabel->setVisible(false);
    fitLabels();
    return true;
}

void InputCardSprite::fitLabels() {
    if (!largeLabel || labelBoxes.size() < 3) return;
    LabelAtlas* labels[] = {largeLabel, smallLabel, backLabel};
    for (std::size_t i = 0; i < 3; ++i) {
        const Size content = labels[i]->getContentSize();
        const Size box = labelBoxes[i].size;
        // An empty label has no width; its height alone decides, and with no size at all the
        // scale is left alone rather than made infinite.
        float scale = std::numeric_limits<float>::infinity();
        if (content.width > 0) scale = std::min(scale, box.width / content.width);
        // The tighter axis wins. A 48 by 36 label in a 100 by 30 box gets min(2.08, 0.833) =
        // 0.833.
        if (content.height > 0) scale = std::min(scale, box.height / content.height);
        if (std::isfinite(scale)) labels[i]->setScale(scale);
    }
    // The negative x scale mirrors the back label, so it reads correctly on a face turned 180
    // degrees about y.
    backLabel->setScaleX(-backLabel->getScaleY());
}

std::string InputCardSprite::backText(const std::string& text, float scale) {
    if (text.empty()) return std::string();
    // "12.5" with scale 2 gives 25 and shows "25". %g keeps 6 significant digits, so 1234567 shows
    // as "1.23457e+06".
    double r = std::round(leadingNumber(text) * static_cast<double>(scale));
    if (!std::isfinite(r)) r = 0.0;
    // -0.0 compares equal to 0.0, so this replaces it with positive zero.
    if (r == 0.0) r = 0.0; // no "-0"
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", r);
    return buffer;
}

void InputCardSprite::setValue(std::string text) {
    value = std::move(text);
    if (!largeLabel) return;
    // The card shows the number that will run, whatever text it stores.
    const std::string shown = cardNumberText(index, tab, value);
    largeLabel->setString(shown);
    smallLabel->setString(shown);
    const std::optional<std::string> board = cardBoardNumber(index, tab, value);
    // A board number for this card wins; otherwise the stored text is scaled.
    backLabel->setString(board ? *board : backText(value, valueScale));
    fitLabels();
}

void InputCardSprite::onFaceChanged() {
    if (!largeLabel) return;
    // Called from the flip's swap step, so the labels change exactly when the texture does.
    largeLabel->setVisible(!showingBack);
    smallLabel->setVisible(!showingBack);
    backLabel->setVisible(showingBack);
}

void InputCardSprite::setBackImage(const std::string& name) {
    CardSprite::setBackImage(name);
    DeviceManager* device = DeviceManager::getInstance();
    if (backLabel) {
        if (Texture2D* atlas = Director::getInstance()->getTextureCache()->addImage(device->getNumberAtlas()))
            backLabel->setTexture(atlas);
    }
    // The boxes, atlas and scale are re-read for the card's current index and tab. Then setValue
    // redraws and refits the labels with the new values.
    const InputRects rects = device->getInputRects(index, tab);
    labelBoxes.clear();
    for (const auto& r : rects)
        labelBoxes.push_back(toRect(r));
    // The back label moves to box 2 only when that box exists; with fewer boxes it keeps its old
    // place.
    if (labelBoxes.size() > 2 && backLabel && face) {
        const Size faceSize = face->getContentSize();
        backLabel->setPosition(faceSize.width * 0.5f + labelBoxes[2].origin.x,
                               faceSize.height * 0.5f + labelBoxes[2].origin.y);
    }
    valueScale = device->getCardCode(index, tab).scale;
    setValue(std::string(value));
}
