/*
 * Creates sprites from image files or textures and draws each as one textured quad. The file and
 * texture factories go through make, which autoreleases a sprite whose init succeeds and deletes
 * it otherwise, so a failed load yields null. The texture rectangle is given in design units and
 * also sets the content size. draw converts that rectangle to pixels using the texture's
 * pixel-to-design ratio, then lays the quad over the content box, swapping its ends to flip.
 */
#include "engine/Sprite.h"

#include "engine/Director.h"
#include "engine/Renderer.h"
#include "engine/TextureCache.h"

namespace engine {

namespace {
// `init` decides ownership: on success the sprite goes to the autorelease pool, and on failure it
// is deleted and null is returned.
template <typename Init> Sprite* make(Init init) {
    auto* sprite = new Sprite();
    if (init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}
} // namespace

Sprite* Sprite::create() {
    return createRef<Sprite>();
}

Sprite* Sprite::create(const std::string& filename) {
    return make([&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    return make([&](Sprite* s) {
        Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
        // A null texture short-circuits, so initWithTexture is not reached and make deletes the
        // sprite.
        return texture && s->initWithTexture(texture, rect);
    });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return make([&](Sprite* s) {
        return texture && s->initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
    });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
    return make([&](Sprite* s) { return texture && s->initWithTexture(texture, rect); });
}

Sprite::Sprite() {
    anchorPoint_ = Vec2::ANCHOR_MIDDLE;
}

bool Sprite::init() {
    // A blank sprite with no texture and a zero rectangle has zero content size, and draw returns
    // early for it.
    return initWithTexture(nullptr, Rect::ZERO);
}

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (!texture) return false;
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    // Accepts a null texture and always succeeds; the factories do their null checks before
    // calling this.
    texture_ = texture;
    setTextureRect(rect);
    return true;
}

void Sprite::setTexture(const std::string& filename) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (!texture) return;
    setTexture(texture);
    // The rectangle is set after the texture so the content size matches the new image's full
    // design size.
    setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()));
}

void Sprite::setTexture(Texture2D* texture) {
    texture_ = texture;
}

void Sprite::setTextureRect(const Rect& rect) {
    rect_ = rect;
    setContentSize(rect.size);
}

void Sprite::draw(Renderer* renderer, const AffineTransform& transform, std::uint32_t flags) {
    (void)flags;
    // Draws nothing without a texture, with an empty or negative rectangle, or when fully
    // transparent.
    if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0 || displayedOpacity_ == 0) return;
    const Size content = texture_->getContentSize();
    // Pixels per design unit. For example, a texture 200 px wide with content width 100 gives sx =
    // 2, so a rect at x 10 with width 50 reads pixels 20 to 120.
    const float sx = content.width > 0 ? texture_->getPixelsWide() / content.width : 1.0f;
    const float sy = content.height > 0 ? texture_->getPixelsHigh() / content.height : 1.0f;
    const Rect source(rect_.origin.x * sx, rect_.origin.y * sy, rect_.size.width * sx,
                      rect_.size.height * sy);
    const float w = rect_.size.width;
    const float h = rect_.size.height;
    // The quad spans the content box from (0, 0) to (w, h). Swapping the ends on an axis mirrors
    // the image while covering the same area.
    float x0 = 0, x1 = w, y0 = 0, y1 = h;
    if (flippedX_) std::swap(x0, x1);
    if (flippedY_) std::swap(y0, y1);
    renderer->drawQuad(texture_.get(), source,
                       {transform.apply(Vec2(x0, y0)), transform.apply(Vec2(x1, y0)),
                        transform.apply(Vec2(x1, y1)), transform.apply(Vec2(x0, y1))},
                       Color4B(displayedColor_, displayedOpacity_));
}

} // namespace engine
