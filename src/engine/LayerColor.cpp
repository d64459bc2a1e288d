/*
 * A layer that fills its content rectangle with one solid colour. The factories delete the object
 * when init fails, and the colour's alpha becomes the node's real and displayed opacity.
 */
#include "engine/LayerColor.h"

#include "engine/Director.h"
#include "engine/Renderer.h"

namespace engine {

LayerColor* LayerColor::create() {
    return createRef<LayerColor>();
}

LayerColor* LayerColor::create(const Color4B& color) {
    auto* layer = new LayerColor();
    if (layer->initWithColor(color)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new LayerColor();
    if (layer->initWithColor(color, width, height)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool LayerColor::init() {
    // Transparent black at the window size, which draw skips because the opacity is zero.
    return initWithColor(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size win = Director::getInstance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // Layer::init sizes the layer to the window first, and setContentSize below then replaces that
    // with the given size.
    if (!Layer::init()) return false;
    realColor_ = displayedColor_ = Color3B(color.r, color.g, color.b);
    realOpacity_ = displayedOpacity_ = color.a;
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::draw(Renderer* renderer, const AffineTransform& transform, std::uint32_t flags) {
    (void)flags;
    const Size& size = getContentSize();
    if (size.width <= 0 || size.height <= 0 || displayedOpacity_ == 0) return;
    // A null texture with an empty source rectangle asks for a solid quad in the tint colour.
    renderer->drawQuad(nullptr, Rect(),
                       {transform.apply(Vec2(0, 0)), transform.apply(Vec2(size.width, 0)),
                        transform.apply(Vec2(size.width, size.height)),
                        transform.apply(Vec2(0, size.height))},
                       Color4B(displayedColor_, displayedOpacity_));
}

} // namespace engine
