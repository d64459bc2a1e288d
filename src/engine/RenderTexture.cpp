/*
 * Manages an off-screen render target as a node. Initialisation makes a backend target at
 * content-scale pixel size, plus a sprite that shows it. begin and beginWithClear save the view's
 * scissor state and redirect the renderer; end switches back and restores that state. saveToFile
 * queues a post-draw job that reads the pixels back and writes a PNG. A second begin before end is
 * ignored, and the destructor ends an active capture.
 */
#include "engine/RenderTexture.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/GraphicsBackend.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"

#include <cmath>

namespace engine {

// On failure, for example with no backend or a size of zero or less, the object is deleted and
// null is returned.
RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format) {
    auto* rt = new RenderTexture();
    if (rt->initWithWidthAndHeight(width, height, format)) {
        rt->autorelease();
        return rt;
    }
    delete rt;
    return nullptr;
}

RenderTexture::RenderTexture() = default;

RenderTexture::~RenderTexture() {
    if (active_) end();
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format) {
    GraphicsBackend* backend = getGraphicsBackend();
    if (!backend || width <= 0 || height <= 0) return false;
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Pixel size is design size times scale, rounded: 101 by 50 at scale 1.5 gives 152 by 75
    // pixels.
    texture_ = backend->createRenderTarget(static_cast<int>(std::lround(width * scale)),
                                           static_cast<int>(std::lround(height * scale)));
    if (!texture_) return false;
    format_ = format;
    sprite_ = Sprite::createWithTexture(texture_.get());
    if (!sprite_) return false;
    // The content size stays in design units, so the target covers the design rectangle from the
    // origin to this size.
    setContentSize(Size(static_cast<float>(width), static_cast<float>(height)));
    return true;
}

void RenderTexture::begin() {
    // An RGB texture has no alpha: it starts opaque black; an RGBA one transparent.
    const Color4B initial =
        format_ == Texture2D::PixelFormat::RGB888 ? Color4B(0, 0, 0, 255) : Color4B(0, 0, 0, 0);
    beginWith(initial, false);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    Color4B color{Color4F(r, g, b, a)};
    // Alpha is forced to 255 for RGB888, as begin() does, because that format has no alpha to
    // clear to.
    if (format_ == Texture2D::PixelFormat::RGB888) color.a = 255;
    beginWith(color, true);
}

void RenderTexture::beginWith(const Color4B& clear, bool forceClear) {
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    // Ignored without a renderer or while already active, since render targets do not nest.
    if (!renderer || active_) return;
    if (GLView* view = director->getOpenGLView()) {
        savedScissorEnabled_ = view->isScissorEnabled();
        savedScissor_ = view->getScissorRect();
        view->resetScissorState();
    }
    // The first begin always clears, even through begin(), so a new target starts from its
    // format's initial colour; later begin() calls keep what was drawn before.
    renderer->beginRenderTarget(texture_.get(), clear, forceClear || !cleared_);
    cleared_ = true;
    active_ = true;
}

void RenderTexture::end() {
    if (!active_) return;
    // Cleared first, so a repeated end, including the destructor's, does nothing.
    active_ = false;
    Director* director = Director::getInstance();
    if (Renderer* renderer = director->getRenderer()) renderer->endRenderTarget();
    if (GLView* view = director->getOpenGLView()) {
        view->resetScissorState();
        // The renderer restores its own clip; only the view's record comes back here.
        if (savedScissorEnabled_) view->restoreScissorState(savedScissor_);
    }
    director->setNeedsRedraw();
}

bool RenderTexture::readPixels(std::vector<std::uint8_t>& rgba) const {
    Renderer* renderer = Director::getInstance()->getRenderer();
    return renderer && renderer->readRenderTarget(texture_.get(), rgba);
}

bool RenderTexture::saveToFile(const std::string& fileName, Image::Format format, bool isRGBA,
                               SaveCallback callback) {
    if (format != Image::Format::PNG) return false;
    const std::string fullPath = FileUtils::getInstance()->getWritablePath() + fileName;
    // The job keeps its own reference, so the texture outlives the queued job even if released
    // before the next frame.
    RefPtr<RenderTexture> self(this);
    Director::getInstance()->addPostDrawJob([self, fullPath, isRGBA, callback]() {
        std::vector<std::uint8_t> pixels;
        GraphicsBackend* backend = getGraphicsBackend();
        if (backend && self->readPixels(pixels)) {
            // Sets every fourth byte, the alpha of each RGBA pixel, to 255; the callback below
            // runs even when reading or writing failed.
            if (!isRGBA)
                for (std::size_t i = 3; i < pixels.size(); i += 4)
                    pixels[i] = 255;
            backend->savePNG(fullPath, self->texture_->getPixelsWide(), self->texture_->getPixelsHigh(),
                             pixels);
        }
        if (callback) callback(self.get(), fullPath);
    });
    return true;
}

void RenderTexture::visit(Renderer* renderer, const AffineTransform& parentTransform,
                          std::uint32_t parentFlags) {
    if (!visible_) return;
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // The texture is drawn before Node::visit runs, so whatever that call draws lands on top of
    // it.
    sprite_->visit(renderer, modelViewTransform_, flags);
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace engine
