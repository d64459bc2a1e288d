#pragma once

#include "engine/CustomCommand.h"
#include "engine/Types.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine {

class Texture2D;

// The immediate-mode drawing surface a backend offers. The core calls it while it visits the
// scene; what is drawn later lands on top (drawing order = call order).
//
// Coordinates: every point and rectangle is in world design coordinates (origin bottom-left,
// y up). On the window, the backend maps them through the GLView's letter-box viewport
// (GLView::designToFrame). Inside beginRenderTarget/endRenderTarget, design point (x, y) maps to
// target pixel (x * sx, (h - y) * sy) where h is the target's content height and s its
// pixels-per-design-unit (2 at content scale factor 2): the target covers the design
// rectangle (0, 0, content width, content height).
//
// Colours are straight alpha (not premultiplied). A textured quad draws texel * colour / 255 per
// channel, blended source-over: out = src * src.a + dst * (1 - src.a).
class Renderer {
  public:
    virtual ~Renderer() = default;

    // Starts a frame on the window: clears to `clear`, no scissor.
    virtual void beginFrame(const Color4B& clear) = 0;
    // Ends the frame and presents it.
    virtual void endFrame() = 0;

    // A quad with corners in this order: bottom-left, bottom-right, top-right, top-left (in the
    // quad's own unrotated frame; after transforms they may lie anywhere). `texture` null draws
    // a solid `color`; otherwise `source` is the rectangle of the texture to show, in texture
    // pixels with origin top-left, y down, and its top-left pixel goes to corner 3 (top-left).
    virtual void drawQuad(Texture2D* texture, const Rect& source, const std::array<Vec2, 4>& corners,
                          const Color4B& color) = 0;

    // Clips later drawing to `rect` (world design coordinates) until clearScissor or another
    // setScissor; nesting is handled by the caller (GLView keeps the state).
    virtual void setScissor(const Rect& rect) = 0;
    virtual void clearScissor() = 0;

    // Redirects drawing into `target` (a texture made by GraphicsBackend::createRenderTarget),
    // cleared to `clear` first when `clearFirst`. Scissor is off inside. Not nested. Also called
    // between frames: a thumbnail is drawn from a touch callback.
    virtual void beginRenderTarget(Texture2D* target, const Color4B& clear, bool clearFirst) = 0;
    // Back to the window (or whatever was the target before), with its scissor restored.
    virtual void endRenderTarget() = 0;

    // Runs the command's function now, between what was drawn before and what comes after.
    void addCommand(CustomCommand* command) {
        if (command && command->func) command->func();
    }

    // The target's pixels as RGBA, 4 bytes a pixel, rows top first; false on failure.
    virtual bool readRenderTarget(Texture2D* target, std::vector<std::uint8_t>& rgba) = 0;
};

} // namespace engine
