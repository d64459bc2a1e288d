#include "engine/sdl/SdlTexture.h"

#include <SDL.h>
#include <utility>

namespace engine {

SdlTexture::SdlTexture(SDL_Texture* texture, int pixelsWide, int pixelsHigh, bool renderTarget,
                       std::shared_ptr<const bool> rendererAlive)
    : Texture2D(pixelsWide, pixelsHigh, renderTarget), texture_(texture),
      rendererAlive_(std::move(rendererAlive)) {}

SdlTexture::~SdlTexture() {
    if (texture_ != nullptr && rendererAlive_ && *rendererAlive_) SDL_DestroyTexture(texture_);
}

} // namespace engine
