#pragma once

#include "engine/GLView.h"
#include "engine/Renderer.h"
#include "engine/Texture2D.h"

#include <array>
#include <cstdint>
#include <vector>

namespace testing_support {

// A renderer that records what it is asked to draw, for tests of the backend-neutral engine.
class RecordingRenderer : public engine::Renderer {
  public:
    enum class Kind { BEGIN_FRAME, END_FRAME, QUAD, SCISSOR, CLEAR_SCISSOR, BEGIN_TARGET, END_TARGET };
    struct Op {
        Kind kind = Kind::QUAD;
        engine::Texture2D* texture = nullptr;
        engine::Rect rect; // source for quads, clip for scissor
        std::array<engine::Vec2, 4> corners{};
        engine::Color4B color;
    };

    static Op make(Kind kind) {
        Op op;
        op.kind = kind;
        return op;
    }

    void beginFrame(const engine::Color4B& clear) override;
    void endFrame() override;
    void drawQuad(engine::Texture2D* texture, const engine::Rect& source,
                  const std::array<engine::Vec2, 4>& corners, const engine::Color4B& color) override;
    void setScissor(const engine::Rect& rect) override;
    void clearScissor() override;
    void beginRenderTarget(engine::Texture2D* target, const engine::Color4B& clear, bool clearFirst) override;
    void endRenderTarget() override;
    // Every pixel in the colour the target was last cleared to.
    bool readRenderTarget(engine::Texture2D* target, std::vector<std::uint8_t>& rgba) override;

    std::vector<Op> ops;
    int frames = 0;
    engine::Color4B lastTargetClear;
    // The quads of the last complete frame, in drawing order.
    std::vector<Op> lastFrameQuads() const;
    void clear() { ops.clear(); }
};

// A view on no window: frame size set by the test, drawing recorded.
class RecordingGLView : public engine::GLView {
  public:
    RecordingGLView() = default;
    bool init() { return true; }
    engine::Renderer* getRenderer() override { return &renderer; }
    RecordingRenderer renderer;
};

} // namespace testing_support
