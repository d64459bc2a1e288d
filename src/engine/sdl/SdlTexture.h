#pragma once

#include "engine/Texture2D.h"

#include <memory>

struct SDL_Texture;

namespace engine {

// A texture owned by one SDL renderer. The renderer may be destroyed before the texture (a
// texture cache outliving the window): `rendererAlive` then tells the texture that SDL has
// already freed it.
class SdlTexture : public Texture2D {
  public:
    SdlTexture(SDL_Texture* texture, int pixelsWide, int pixelsHigh, bool renderTarget,
               std::shared_ptr<const bool> rendererAlive);
    ~SdlTexture() override;

    SDL_Texture* handle() const { return texture_; }

  private:
    SDL_Texture* texture_;
    std::shared_ptr<const bool> rendererAlive_;
};

} // namespace engine
