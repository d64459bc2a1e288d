#pragma once

#include "engine/Ref.h"
#include "engine/Types.h"

#include <string>

namespace engine {

// A picture the renderer can draw, made by the graphics backend (which subclasses it to hold
// its own handle). Pixel size is the real size; content size is the design size, pixel size
// divided by the director's content scale factor.
class Texture2D : public Ref {
  public:
    // RGB888 render textures are opaque: they start black instead of transparent.
    enum class PixelFormat { RGBA8888, RGB888 };

    int getPixelsWide() const { return pixelsWide_; }
    int getPixelsHigh() const { return pixelsHigh_; }
    Size getContentSizeInPixels() const {
        return Size(static_cast<float>(pixelsWide_), static_cast<float>(pixelsHigh_));
    }
    // Pixel size / content scale factor.
    Size getContentSize() const;
    // True for a texture made by createRenderTarget.
    bool isRenderTarget() const { return renderTarget_; }
    // The cache key or file it came from; empty for made ones.
    const std::string& getPath() const { return path_; }
    void setPath(const std::string& path) { path_ = path; }

  protected:
    Texture2D(int pixelsWide, int pixelsHigh, bool renderTarget = false)
        : pixelsWide_(pixelsWide), pixelsHigh_(pixelsHigh), renderTarget_(renderTarget) {}

  private:
    int pixelsWide_;
    int pixelsHigh_;
    bool renderTarget_;
    std::string path_;
};

} // namespace engine
