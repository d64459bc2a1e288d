#pragma once

#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Texture2D.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Sprite;

// An off-screen picture: nodes visited between begin() and end() are drawn into it. Its
// texture has content-scale-factor times its design size in pixels.
class RenderTexture : public Node {
  public:
    // Null without a graphics backend.
    static RenderTexture* create(int width, int height,
                                 Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888);
    RenderTexture();
    ~RenderTexture() override;
    bool initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format);

    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void end();

    // Shows the texture; anchored at its centre, as any sprite (the RenderTexture draws it too
    // when visited).
    Sprite* getSprite() const { return sprite_.get(); }
    Texture2D* getTexture() const { return texture_.get(); }

    using SaveCallback = std::function<void(RenderTexture*, const std::string&)>;
    // Writes the picture as a PNG file at `fileName` under the writable folder while the next
    // frame is drawn, then calls `callback` with the full path (also when writing failed, so
    // that the caller's flow goes on). Without `isRGBA` the file is opaque. Returns false, and
    // calls nothing, for a format other than PNG.
    bool saveToFile(const std::string& fileName, Image::Format format = Image::Format::PNG,
                    bool isRGBA = true, SaveCallback callback = nullptr);
    // RGBA, rows top first (what saveToFile writes, before alpha is dropped).
    bool readPixels(std::vector<std::uint8_t>& rgba) const;

    void visit(Renderer* renderer, const AffineTransform& parentTransform,
               std::uint32_t parentFlags) override;

  private:
    void beginWith(const Color4B& clear, bool forceClear);

    RefPtr<Texture2D> texture_;
    RefPtr<Sprite> sprite_;
    Texture2D::PixelFormat format_ = Texture2D::PixelFormat::RGBA8888;
    bool cleared_ = false;
    bool active_ = false;
    bool savedScissorEnabled_ = false;
    Rect savedScissor_;
};

} // namespace engine
