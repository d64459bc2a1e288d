#pragma once

#include "engine/GraphicsBackend.h"

#include <list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace engine {

class SdlRenderer;
class SdlTexture;

// Textures, text and PNG files for one SdlRenderer. Starts SDL_image and SDL_ttf for its
// lifetime.
class SdlGraphicsBackend : public GraphicsBackend {
  public:
    explicit SdlGraphicsBackend(SdlRenderer& renderer);
    // Decodes these picture files and finds and opens the system font on another thread while
    // the window is being made (a Japanese face alone takes tens of milliseconds); the next
    // backend takes them over.
    static void prepare(std::vector<std::string> pictureFullPaths);
    // Lets go of what no backend took (the window could not be made).
    static void discardPrepared();
    ~SdlGraphicsBackend() override;
    SdlGraphicsBackend(const SdlGraphicsBackend&) = delete;
    SdlGraphicsBackend& operator=(const SdlGraphicsBackend&) = delete;

    RefPtr<Texture2D> loadImage(const std::string& fullPath) override;
    RefPtr<Texture2D> createRenderTarget(int pixelsWide, int pixelsHigh) override;
    RefPtr<Texture2D> renderText(const TextDefinition& definition) override;
    bool savePNG(const std::string& fullPath, int width, int height,
                 const std::vector<std::uint8_t>& rgba) override;

  private:
    struct CachedFont {
        std::string path;
        int index;
        int pixelSize;
        bool bold;
        TTF_Font* font;
    };

    RefPtr<Texture2D> textureFromSurface(SDL_Surface* surface);
    void addHalf(SdlTexture* texture, SDL_Surface* rgba);
    // An open font, most recently used kept; null when the file cannot be opened.
    TTF_Font* font(const TextDefinition& definition);

    // Pictures decoded before the window existed, by full path; each is taken once.
    struct PreparedPicture;
    std::vector<PreparedPicture> preparedPictures_;

    SdlRenderer& renderer_;
    std::list<CachedFont> fonts_; // most recently used first
};

} // namespace engine
