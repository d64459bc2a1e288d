#pragma once

#include "engine/Texture2D.h"

#include <functional>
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
    // A picture made at its full size only when first drawn so: the software renderer mostly
    // draws the half-size one, and a full-size one nobody draws is memory cleared for nothing.
    using Maker = std::function<SDL_Texture*()>;
    SdlTexture(Maker makeFull, int pixelsWide, int pixelsHigh, std::shared_ptr<const bool> rendererAlive);
    ~SdlTexture() override;

    // The full-size picture, made now if it is not yet; null when it cannot be.
    SDL_Texture* handle();
    bool hasFullSize() const { return texture_ != nullptr; }
    // Something to draw: the full-size picture, the half-size one, or the means to make one.
    bool isDrawable() const { return texture_ != nullptr || half_ != nullptr || makeFull_ != nullptr; }
    // The picture at half its size, averaged: the software renderer draws from it wherever the
    // texture lands at exactly half size (content scale 2 on a 1:1 screen), which is faster than
    // its scaled copy and smoother than its nearest-pixel sampling. Null when there is none.
    SDL_Texture* halfHandle() const { return half_; }
    void setHalf(SDL_Texture* half);

  private:
    SDL_Texture* texture_;
    SDL_Texture* half_ = nullptr;
    Maker makeFull_;
    std::shared_ptr<const bool> rendererAlive_;
};

} // namespace engine
