#pragma once

#include "engine/Renderer.h"

#include <SDL.h>
#include <memory>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace engine {

class GLView;

// The engine's renderer on an SDL_Renderer. Owns the SDL renderer; textures made for it (by
// SdlGraphicsBackend) learn through `aliveToken` when it is gone.
class SdlTexture;

class SdlRenderer : public Renderer {
  public:
    // Takes ownership of `renderer`. `view` gives the letter-box of the window; not owned.
    SdlRenderer(SDL_Renderer* renderer, const GLView* view);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void beginFrame(const Color4B& clear) override;
    void endFrame() override;
    void drawQuad(Texture2D* texture, const Rect& source, const std::array<Vec2, 4>& corners,
                  const Color4B& color) override;
    void setScissor(const Rect& rect) override;
    void clearScissor() override;
    void beginRenderTarget(Texture2D* target, const Color4B& clear, bool clearFirst) override;
    void endRenderTarget() override;
    bool readRenderTarget(Texture2D* target, std::vector<std::uint8_t>& rgba) override;

    // The window's pixels as last drawn (RGBA, rows top first), for tests and screenshots.
    bool readFrame(std::vector<std::uint8_t>& rgba, int& width, int& height);

    // Makes a new target texture transparent without disturbing the current target.
    void clearTexture(SDL_Texture* texture);

    SDL_Renderer* handle() const { return renderer_; }
    std::shared_ptr<const bool> aliveToken() const { return alive_; }
    // Frames presented so far.
    unsigned long framesPresented() const { return framesPresented_; }
    // SDL's own software renderer draws (no graphics card, or headless).
    bool isSoftware() const { return software_; }

  private:
    // Where a world design point lands in the current target's pixels.
    Vec2 toPixels(const Vec2& design) const;
    // Draws a rectangular quad with a rectangle copy; false when the quad is not one.
    bool drawRectangle(SdlTexture* texture, const Rect& source, const std::array<Vec2, 4>& pixels,
                       const Color4B& color);
    // The clip for the current target: the scissor (if any) within the drawable area.
    void applyClip();

    SDL_Renderer* renderer_;
    const GLView* view_;
    std::shared_ptr<bool> alive_;
    Texture2D* target_ = nullptr; // current render target; null for the window
    bool scissorOn_ = false;
    Rect scissor_;
    // The window's scissor while a render target is drawn, restored after it.
    bool windowScissorOn_ = false;
    Rect windowScissor_;
    // The clip last given to SDL, in pixels: quads wholly outside it are not sent at all.
    SDL_Rect clip_{0, 0, 0, 0};
    bool software_ = false;
    unsigned long framesPresented_ = 0;
};

} // namespace engine
