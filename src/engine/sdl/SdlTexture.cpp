/*
 * Holds an SDL texture, or a maker for one that runs on first full-size use, and frees it only
 * while the owning renderer's alive flag is true, since SDL frees a renderer's textures with it.
 */
#include "engine/sdl/SdlTexture.h"

#include <SDL.h>
#include <utility>

namespace engine {

SdlTexture::SdlTexture(SDL_Texture* texture, int pixelsWide, int pixelsHigh, bool renderTarget,
                       std::shared_ptr<const bool> rendererAlive)
    : Texture2D(pixelsWide, pixelsHigh, renderTarget), texture_(texture),
      rendererAlive_(std::move(rendererAlive)) {}

SdlTexture::SdlTexture(Maker makeFull, int pixelsWide, int pixelsHigh,
                       std::shared_ptr<const bool> rendererAlive)
    : Texture2D(pixelsWide, pixelsHigh, false), texture_(nullptr), makeFull_(std::move(makeFull)),
      rendererAlive_(std::move(rendererAlive)) {}

SDL_Texture* SdlTexture::handle() {
    // Made at most once, and only while the renderer lives.
    if (texture_ == nullptr && makeFull_ && rendererAlive_ && *rendererAlive_) {
        texture_ = makeFull_();
        makeFull_ = nullptr; // made or failed: once
    }
    return texture_;
}

SdlTexture::~SdlTexture() {
    // After the renderer is gone SDL has already freed both pictures, so they are not destroyed
    // twice.
    if (rendererAlive_ && *rendererAlive_) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        if (half_ != nullptr) SDL_DestroyTexture(half_);
    }
}

void SdlTexture::setHalf(SDL_Texture* half) {
    // Replacing frees the old half-size picture; null just drops it.
    if (half_ != nullptr && rendererAlive_ && *rendererAlive_) SDL_DestroyTexture(half_);
    half_ = half;
}

} // namespace engine
