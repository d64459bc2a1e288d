#include "engine/sdl/SdlRenderer.h"

#include "engine/GLView.h"
#include "engine/sdl/SdlTexture.h"

#include <SDL.h>
#include <cmath>

namespace engine {
namespace {

SDL_Color toSdl(const Color4B& c) {
    return SDL_Color{c.r, c.g, c.b, c.a};
}

// A rectangle given by float edges, rounded to whole pixels.
SDL_Rect pixelRect(float left, float top, float right, float bottom) {
    const int x0 = static_cast<int>(std::lround(left));
    const int y0 = static_cast<int>(std::lround(top));
    const int x1 = static_cast<int>(std::lround(right));
    const int y1 = static_cast<int>(std::lround(bottom));
    return SDL_Rect{x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
}

SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out{0, 0, 0, 0};
    if (SDL_IntersectRect(&a, &b, &out) == SDL_FALSE) return SDL_Rect{a.x, a.y, 0, 0};
    return out;
}

} // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, const GLView* view)
    : renderer_(renderer), view_(view), alive_(std::make_shared<bool>(true)) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlRenderer::~SdlRenderer() {
    *alive_ = false;
    SDL_DestroyRenderer(renderer_);
}

Vec2 SdlRenderer::toPixels(const Vec2& design) const {
    if (target_ == nullptr) return view_->designToFrame(design);
    const Size content = target_->getContentSize();
    const float sx = content.width > 0 ? target_->getPixelsWide() / content.width : 1.0f;
    const float sy = content.height > 0 ? target_->getPixelsHigh() / content.height : 1.0f;
    return Vec2(design.x * sx, (content.height - design.y) * sy);
}

void SdlRenderer::applyClip() {
    SDL_Rect clip;
    if (target_ == nullptr) {
        // The letter-box bars stay empty: nothing draws outside the design area.
        const Rect vp = view_->getViewPortRect();
        clip = pixelRect(vp.getMinX(), vp.getMinY(), vp.getMaxX(), vp.getMaxY());
    } else {
        clip = SDL_Rect{0, 0, target_->getPixelsWide(), target_->getPixelsHigh()};
    }
    if (scissorOn_) {
        const Vec2 topLeft = toPixels(Vec2(scissor_.getMinX(), scissor_.getMaxY()));
        const Vec2 bottomRight = toPixels(Vec2(scissor_.getMaxX(), scissor_.getMinY()));
        clip = intersect(clip, pixelRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y));
    }
    // An empty clip rectangle would turn clipping off in SDL; give it one pixel off-target
    // instead, so nothing draws.
    if (clip.w <= 0 || clip.h <= 0) clip = SDL_Rect{-2, -2, 1, 1};
    clip_ = clip;
    SDL_RenderSetClipRect(renderer_, &clip);
}

void SdlRenderer::beginFrame(const Color4B& clear) {
    target_ = nullptr;
    SDL_SetRenderTarget(renderer_, nullptr);
    scissorOn_ = false;
    SDL_RenderSetClipRect(renderer_, nullptr);
    // The bars are black whatever the clear colour; the design area gets the clear colour. Each
    // fill of the window is a pass over all its pixels: none for bars that are not there.
    const Rect vp = view_->getViewPortRect();
    const SDL_Rect area = pixelRect(vp.getMinX(), vp.getMinY(), vp.getMaxX(), vp.getMaxY());
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    if (area.x > 0 || area.y > 0 || area.w < outputWidth || area.h < outputHeight) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderFillRect(renderer_, &area);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    applyClip();
}

void SdlRenderer::endFrame() {
    SDL_RenderPresent(renderer_);
    ++framesPresented_;
}

void SdlRenderer::drawQuad(Texture2D* texture, const Rect& source, const std::array<Vec2, 4>& corners,
                           const Color4B& color) {
    if (color.a == 0) return; // invisible under source-over
    SdlTexture* sdlTexture = nullptr;
    if (texture != nullptr) {
        sdlTexture = dynamic_cast<SdlTexture*>(texture);
        if (sdlTexture == nullptr || !sdlTexture->isDrawable()) return;
        if (texture == target_) return; // a target cannot draw into itself
        if (texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) return;
    }
    std::array<Vec2, 4> p;
    for (std::size_t i = 0; i < 4; ++i)
        p[i] = toPixels(corners[i]);
    // Most cards of a long field lie outside the view; the software renderer would still pay
    // for setting up each copy.
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (std::size_t i = 1; i < 4; ++i) {
        minX = std::fmin(minX, p[i].x);
        maxX = std::fmax(maxX, p[i].x);
        minY = std::fmin(minY, p[i].y);
        maxY = std::fmax(maxY, p[i].y);
    }
    if (maxX <= static_cast<float>(clip_.x) || minX >= static_cast<float>(clip_.x + clip_.w) ||
        maxY <= static_cast<float>(clip_.y) || minY >= static_cast<float>(clip_.y + clip_.h)) {
        return;
    }
    if (drawRectangle(sdlTexture, source, p, color)) return;
    SDL_Texture* handle = sdlTexture != nullptr ? sdlTexture->handle() : nullptr;
    if (sdlTexture != nullptr && handle == nullptr) return;

    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    if (texture != nullptr) {
        const float w = static_cast<float>(texture->getPixelsWide());
        const float h = static_cast<float>(texture->getPixelsHigh());
        u0 = source.getMinX() / w;
        u1 = source.getMaxX() / w;
        v0 = source.getMinY() / h;
        v1 = source.getMaxY() / h;
    }
    const SDL_Color c = toSdl(color);
    // Corners: bottom-left, bottom-right, top-right, top-left; the source's top row is the top.
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v1, v1, v0, v0};
    SDL_Vertex vertices[4];
    for (std::size_t i = 0; i < 4; ++i) {
        vertices[i].position = SDL_FPoint{p[i].x, p[i].y};
        vertices[i].color = c;
        vertices[i].tex_coord = SDL_FPoint{us[i], vs[i]};
    }
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, handle, vertices, 4, indices, 6);
}

bool SdlRenderer::drawRectangle(SdlTexture* picture, const Rect& source, const std::array<Vec2, 4>& p,
                                const Color4B& color) {
    // Quads are rectangles, maybe turned or mirrored (nodes have no skew). A rectangle copy maps
    // texels to pixels exactly and is faster; the software renderer's triangles sample a texel
    // off and lose the turn of a quarter-turned quad.
    const Vec2 across = p[1] - p[0]; // bottom-left to bottom-right
    const Vec2 up = p[3] - p[0];     // bottom-left to top-left
    const float w = across.length();
    const float h = up.length();
    if (w < 1e-3f || h < 1e-3f) return true; // edge-on: nothing to draw
    if (std::fabs(across.dot(up)) > 1e-3f * w * h) return false;
    const bool aligned = std::fabs(across.y) < 1e-3f && std::fabs(up.x) < 1e-3f;
    if (picture == nullptr) {
        if (!aligned) return false;
        const SDL_FRect dst{std::fmin(p[0].x, p[1].x), std::fmin(p[0].y, p[3].y), w, h};
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
        // An opaque fill replaces what is below: no blending needed.
        if (color.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRectF(renderer_, &dst);
        if (color.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        return true;
    }
    const float sx = std::round(source.getMinX());
    const float sy = std::round(source.getMinY());
    const float sw = std::round(source.size.width);
    const float sh = std::round(source.size.height);
    constexpr float eps = 1e-3f;
    if (std::fabs(sx - source.getMinX()) > eps || std::fabs(sy - source.getMinY()) > eps ||
        std::fabs(sw - source.size.width) > eps || std::fabs(sh - source.size.height) > eps || sw <= 0 ||
        sh <= 0) {
        return false; // a fractional source rectangle needs texture coordinates
    }
    SDL_Rect src{static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(sw), static_cast<int>(sh)};
    // Drawn at half its size or smaller (a window at most the design's size), the half-size picture
    // does, and the full-size one need not be made.
    SDL_Texture* texture = picture->halfHandle();
    if (texture != nullptr && src.x % 2 == 0 && src.y % 2 == 0 && src.w % 2 == 0 && src.h % 2 == 0 &&
        w < sw / 2 + 0.01f && h < sh / 2 + 0.01f) {
        src = SDL_Rect{src.x / 2, src.y / 2, src.w / 2, src.h / 2};
    } else {
        texture = picture->handle();
        if (texture == nullptr) return true; // nothing that can be drawn
    }
    // Pixels are y down: an unmirrored quad has `up` a quarter turn anticlockwise from `across`.
    const bool mirrored = across.x * up.y - across.y * up.x > 0;
    double angle = std::atan2(across.y, across.x) * 180.0 / M_PI;
    const double quarter = std::round(angle / 90.0) * 90.0;
    if (std::fabs(angle - quarter) < 1e-3) angle = quarter; // exact turns stay exact copies
    if (angle < 0) angle += 360.0;
    const Vec2 centre = (p[0] + p[2]) * 0.5f;
    const SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    SDL_RenderCopyExF(renderer_, texture, &src, &dst, angle >= 360.0 ? 0.0 : angle, nullptr,
                      mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    return true;
}

void SdlRenderer::setScissor(const Rect& rect) {
    scissorOn_ = true;
    scissor_ = rect;
    applyClip();
}

void SdlRenderer::clearScissor() {
    scissorOn_ = false;
    applyClip();
}

void SdlRenderer::beginRenderTarget(Texture2D* target, const Color4B& clear, bool clearFirst) {
    auto* sdlTarget = dynamic_cast<SdlTexture*>(target);
    if (sdlTarget == nullptr || !target->isRenderTarget()) return;
    if (target_ == nullptr) {
        windowScissorOn_ = scissorOn_;
        windowScissor_ = scissor_;
    }
    target_ = target;
    scissorOn_ = false;
    SDL_SetRenderTarget(renderer_, sdlTarget->handle());
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (clearFirst) {
        SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
        SDL_RenderClear(renderer_);
    }
    applyClip();
}

void SdlRenderer::endRenderTarget() {
    if (target_ == nullptr) return;
    target_ = nullptr;
    SDL_SetRenderTarget(renderer_, nullptr);
    scissorOn_ = windowScissorOn_;
    scissor_ = windowScissor_;
    applyClip();
}

bool SdlRenderer::readRenderTarget(Texture2D* target, std::vector<std::uint8_t>& rgba) {
    auto* sdlTarget = dynamic_cast<SdlTexture*>(target);
    if (sdlTarget == nullptr || !target->isRenderTarget()) return false;
    const int w = target->getPixelsWide();
    const int h = target->getPixelsHigh();
    rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, sdlTarget->handle());
    SDL_RenderSetClipRect(renderer_, nullptr);
    const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) == 0;
    SDL_SetRenderTarget(renderer_, previous);
    applyClip();
    if (!ok) rgba.clear();
    return ok;
}

void SdlRenderer::clearTexture(SDL_Texture* texture) {
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, texture);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    SDL_SetRenderTarget(renderer_, previous);
    applyClip();
}

bool SdlRenderer::readFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    bool ok = SDL_GetRendererOutputSize(renderer_, &width, &height) == 0;
    if (ok) {
        rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) == 0;
    }
    SDL_SetRenderTarget(renderer_, previous);
    applyClip();
    if (!ok) rgba.clear();
    return ok;
}

} // namespace engine
