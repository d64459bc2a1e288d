/*
 * Draws text as a row of fixed-size cells cut from a character-map image, one cell per byte of the
 * string. setString only sets the content size (cell width times byte count by cell height), and
 * draw maps each byte to a grid position in the texture. Cell sizes are design units, turned into
 * texture pixels by the texture's pixels-per-content-unit ratio.
 */
#include "engine/LabelAtlas.h"

#include "engine/Director.h"
#include "engine/Renderer.h"
#include "engine/TextureCache.h"

namespace engine {

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startCharMap) {
    auto* label = new LabelAtlas();
    if (label->initWithString(text, charMapFile, itemWidth, itemHeight, startCharMap)) {
        label->autorelease();
        return label;
    }
    // The label never reached autorelease, so a failed init deletes it here directly.
    delete label;
    return nullptr;
}

LabelAtlas::LabelAtlas() = default;

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
    // Non-positive cell sizes are refused, since draw divides by them to count grid columns and
    // rows.
    if (!texture || itemWidth <= 0 || itemHeight <= 0) return false;
    texture_ = texture;
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    startChar_ = startCharMap;
    setString(text);
    return true;
}

void LabelAtlas::setString(const std::string& text) {
    text_ = text;
    // Width counts bytes, not characters, so a multi-byte UTF-8 character takes several cells. For
    // example "123" with 16-wide cells gives 48×itemHeight.
    setContentSize(Size(static_cast<float>(itemWidth_ * static_cast<int>(text_.size())),
                        static_cast<float>(itemHeight_)));
}

void LabelAtlas::draw(Renderer* renderer, const AffineTransform& transform, std::uint32_t flags) {
    (void)flags;
    if (!texture_ || displayedOpacity_ == 0) return;
    const Size content = texture_->getContentSize();
    // Pixels per design unit, e.g. a texture 512 pixels wide with a 256-unit content width gives
    // 2, so a 16-unit cell is 32 pixels.
    const float scale = content.width > 0 ? texture_->getPixelsWide() / content.width : 1.0f;
    const float cellW = itemWidth_ * scale;
    const float cellH = itemHeight_ * scale;
    const int columns = static_cast<int>(texture_->getPixelsWide() / cellW);
    const int rows = static_cast<int>(texture_->getPixelsHigh() / cellH);
    if (columns <= 0 || rows <= 0) return;
    const Color4B color(displayedColor_, displayedOpacity_);
    const float w = static_cast<float>(itemWidth_);
    const float h = static_cast<float>(itemHeight_);
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const int index = static_cast<unsigned char>(text_[i]) - startChar_;
        // Bytes outside the grid draw nothing but still use their cell, because x comes from the
        // byte's position.
        if (index < 0 || index >= columns * rows) continue;
        // Cells are counted across and then down; with 16 columns, index 17 is column 1 of row 1.
        const Rect source((index % columns) * cellW, (index / columns) * cellH, cellW, cellH);
        const float x = w * static_cast<float>(i);
        renderer->drawQuad(texture_.get(), source,
                           {transform.apply(Vec2(x, 0)), transform.apply(Vec2(x + w, 0)),
                            transform.apply(Vec2(x + w, h)), transform.apply(Vec2(x, h))},
                           color);
    }
}

} // namespace engine
