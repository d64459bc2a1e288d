#pragma once

#include "engine/GraphicsBackend.h"

#include <string>
#include <vector>

namespace testing_support {

// Textures without pixels: images are sized from their PNG header, text from its length (half
// the font size per character, 1.25 font sizes per line). Installs itself for its lifetime.
class FakeGraphicsBackend : public engine::GraphicsBackend {
  public:
    FakeGraphicsBackend();
    ~FakeGraphicsBackend() override;

    engine::RefPtr<engine::Texture2D> loadImage(const std::string& fullPath) override;
    engine::RefPtr<engine::Texture2D> createRenderTarget(int pixelsWide, int pixelsHigh) override;
    engine::RefPtr<engine::Texture2D> renderText(const engine::TextDefinition& definition) override;
    bool savePNG(const std::string& fullPath, int width, int height,
                 const std::vector<std::uint8_t>& rgba) override;

    // Writes a file that starts like a PNG of this size (enough for loadImage here).
    static void writePngHeader(const std::string& path, int width, int height);

    std::vector<std::string> loaded;
    std::vector<engine::TextDefinition> texts;
    struct Saved {
        std::string path;
        int width;
        int height;
        std::vector<std::uint8_t> rgba;
    };
    std::vector<Saved> saved;

  private:
    engine::GraphicsBackend* previous_;
};

} // namespace testing_support
