#pragma once

#include "engine/Ref.h"
#include "engine/Texture2D.h"
#include "engine/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// What a label asks to be rasterised. Sizes are design units; the backend draws at
// `contentScale` pixels per unit so the texture's content size is in design units.
struct TextDefinition {
    std::string text;        // UTF-8, may hold '\n'
    std::string fontName;    // a system font name ("Arial", "Helvetica-Bold", ...) or, when
    bool fontIsFile = false; // this is set, the full path of a TTF file
    float fontSize = 12.0f;
    // Zero width: one line per '\n', no wrapping. Non-zero width: words wrap at it. The texture's
    // content size is the dimensions where they are non-zero and the text's extent elsewhere;
    // the lines sit inside it by the alignments (clipped when they do not fit).
    Size dimensions;
    TextHAlignment hAlign = TextHAlignment::LEFT;
    TextVAlignment vAlign = TextVAlignment::TOP;
    Color4B color = Color4B::WHITE;
    float contentScale = 1.0f;
};

// The backend's factory of textures and files. The SDL backend installs one at start-up; tests
// install a fake. All calls on the main thread.
class GraphicsBackend {
  public:
    virtual ~GraphicsBackend() = default;
    // Decodes an image file (PNG, JPEG) at `fullPath`; null when missing or unreadable, or larger
    // than an Image may be (on disk or in pixels, by its header, before anything is decoded).
    virtual RefPtr<Texture2D> loadImage(const std::string& fullPath) = 0;
    // A transparent texture that a Renderer can draw into (isRenderTarget() true).
    virtual RefPtr<Texture2D> createRenderTarget(int pixelsWide, int pixelsHigh) = 0;
    // The text as a texture with transparent background; null when the font cannot be found.
    // Empty text gives null too (the label then draws nothing).
    virtual RefPtr<Texture2D> renderText(const TextDefinition& definition) = 0;
    // Writes RGBA pixels (rows top first) as a PNG file; false on failure. The file is written
    // whole or not at all, and is on the disk before it replaces an old one.
    virtual bool savePNG(const std::string& fullPath, int width, int height,
                         const std::vector<std::uint8_t>& rgba) = 0;
};

// The backend in use; not owned. Null until a backend or a test installs one; without one,
// images and labels have no texture and draw nothing.
void setGraphicsBackend(GraphicsBackend* backend);
GraphicsBackend* getGraphicsBackend();

} // namespace engine
