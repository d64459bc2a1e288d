/*
 * Draws text from a system font or a TTF file. Setters only store the new style and mark the label
 * dirty; the texture is built lazily by updateContent, which getContentSize, getTexture and draw
 * all call first. That means a run of setters costs one rasterisation, done on the next measure or
 * draw. The backend and the Director's content scale are read at that moment, not when the style
 * was set.
 */
#include "engine/Label.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/GraphicsBackend.h"
#include "engine/Renderer.h"

namespace engine {

Label* Label::create() {
    return createRef<Label>();
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment) {
    auto* label = new Label();
    label->initWith(text, font, false, fontSize, dimensions, hAlignment, vAlignment);
    label->autorelease();
    return label;
}

// An empty resolved path means the font file was not found, and this factory then returns null
// before allocating; createWithSystemFont has no such check.
Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fontFilePath);
    if (fullPath.empty()) return nullptr;
    auto* label = new Label();
    label->initWith(text, fullPath, true, fontSize, dimensions, hAlignment, vAlignment);
    label->autorelease();
    return label;
}

Label::Label() {
    anchorPoint_ = Vec2::ANCHOR_MIDDLE;
    cascadeOpacityEnabled_ = true;
    cascadeColorEnabled_ = true;
}

// Empty text with the default style, which rasterises to no texture and a zero content size.
bool Label::init() {
    return initWith("", "Helvetica", false, 12.0f, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
}

bool Label::initWith(const std::string& text, const std::string& font, bool fontIsFile, float fontSize,
                     const Size& dimensions, TextHAlignment h, TextVAlignment v) {
    text_ = text;
    fontName_ = font;
    fontIsFile_ = fontIsFile;
    fontSize_ = fontSize;
    dimensions_ = dimensions;
    hAlignment_ = h;
    vAlignment_ = v;
    markDirty();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    markDirty();
}

void Label::setAlignment(TextHAlignment hAlignment) {
    setHorizontalAlignment(hAlignment);
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    setHorizontalAlignment(hAlignment);
    setVerticalAlignment(vAlignment);
}

void Label::setHorizontalAlignment(TextHAlignment hAlignment) {
    if (hAlignment_ == hAlignment) return;
    hAlignment_ = hAlignment;
    markDirty();
}

void Label::setVerticalAlignment(TextVAlignment vAlignment) {
    if (vAlignment_ == vAlignment) return;
    vAlignment_ = vAlignment;
    markDirty();
}

void Label::setDimensions(float width, float height) {
    if (dimensions_ == Size(width, height)) return;
    dimensions_ = Size(width, height);
    markDirty();
}

void Label::setSystemFontName(const std::string& font) {
    // Switching from a TTF to a system font of the same name still counts as a change, because
    // fontIsFile_ flips.
    if (!fontIsFile_ && fontName_ == font) return;
    fontName_ = font;
    fontIsFile_ = false;
    markDirty();
}

void Label::setSystemFontSize(float size) {
    if (fontSize_ == size) return;
    fontSize_ = size;
    markDirty();
}

void Label::setTextColor(const Color4B& color) {
    if (textColor_ == color) return;
    textColor_ = color;
    markDirty();
}

// Clearing dirty_ and dropping the old texture first means a failed or empty render leaves no
// texture, and it is not retried until the next change.
void Label::updateContent() const {
    if (!dirty_) return;
    dirty_ = false;
    texture_ = nullptr;
    GraphicsBackend* backend = getGraphicsBackend();
    if (backend && !text_.empty()) {
        TextDefinition definition;
        definition.text = text_;
        definition.fontName = fontName_;
        definition.fontIsFile = fontIsFile_;
        definition.fontSize = fontSize_;
        definition.dimensions = dimensions_;
        definition.hAlign = hAlignment_;
        definition.vAlign = vAlignment_;
        definition.color = textColor_;
        // The backend draws at this many pixels per design unit, so the texture's content size
        // stays in design units.
        definition.contentScale = Director::getInstance()->getContentScaleFactor();
        texture_ = backend->renderText(definition);
    }
    // Given dimensions override the rendered extent per axis. With dimensions (200, 0) and a
    // texture of 150×40 content, the size is 200×40.
    Size size = texture_ ? texture_->getContentSize() : Size::ZERO;
    if (dimensions_.width > 0) size.width = dimensions_.width;
    if (dimensions_.height > 0) size.height = dimensions_.height;
    // contentSize_ is a Node member and not mutable, so this const method writes it through a
    // cast.
    const_cast<Label*>(this)->contentSize_ = size;
}

const Size& Label::getContentSize() const {
    updateContent();
    return contentSize_;
}

Texture2D* Label::getTexture() const {
    updateContent();
    return texture_.get();
}

void Label::draw(Renderer* renderer, const AffineTransform& transform, std::uint32_t flags) {
    (void)flags;
    updateContent();
    // With no texture (empty text, no backend, missing font) or full transparency, nothing is
    // drawn.
    if (!texture_ || displayedOpacity_ == 0) return;
    const Size size = texture_->getContentSize();
    // The source covers the whole texture in pixels, and the quad spans its content size, so the
    // texture's pixel density does not change the drawn size.
    const Rect source(0, 0, static_cast<float>(texture_->getPixelsWide()),
                      static_cast<float>(texture_->getPixelsHigh()));
    // The texture fills the dimensions when given; otherwise it is the content.
    renderer->drawQuad(texture_.get(), source,
                       {transform.apply(Vec2(0, 0)), transform.apply(Vec2(size.width, 0)),
                        transform.apply(Vec2(size.width, size.height)),
                        transform.apply(Vec2(0, size.height))},
                       Color4B(displayedColor_, displayedOpacity_));
}

} // namespace engine
