/*
 * Records each drawing call the engine makes as an Op appended to ops, so tests can inspect a
 * frame without a graphics backend. Every call starts from make, so fields a kind does not use
 * keep their defaults, and endFrame also counts frames. Reading a render target returns the last
 * clear colour rather than anything drawn into it. lastFrameQuads walks ops backwards to find the
 * quads of the most recent finished frame.
 */
#include "support/RecordingRenderer.h"

namespace testing_support {

void RecordingRenderer::beginFrame(const engine::Color4B& clear) {
    Op op = make(Kind::BEGIN_FRAME);
    op.color = clear;
    ops.push_back(op);
}

void RecordingRenderer::endFrame() {
    ops.push_back(make(Kind::END_FRAME));
    ++frames;
}

void RecordingRenderer::drawQuad(engine::Texture2D* texture, const engine::Rect& source,
                                 const std::array<engine::Vec2, 4>& corners, const engine::Color4B& color) {
    Op op = make(Kind::QUAD);
    op.texture = texture;
    op.rect = source;
    op.corners = corners;
    op.color = color;
    ops.push_back(op);
}

void RecordingRenderer::setScissor(const engine::Rect& rect) {
    Op op = make(Kind::SCISSOR);
    op.rect = rect;
    ops.push_back(op);
}

void RecordingRenderer::clearScissor() {
    ops.push_back(make(Kind::CLEAR_SCISSOR));
}

void RecordingRenderer::beginRenderTarget(engine::Texture2D* target, const engine::Color4B& clear,
                                          bool clearFirst) {
    Op op = make(Kind::BEGIN_TARGET);
    op.texture = target;
    op.color = clear;
    ops.push_back(op);
    // Only a clearing begin updates the colour readRenderTarget reports, so a target begun without
    // clearing keeps the previous clear colour.
    if (clearFirst) lastTargetClear = clear;
}

void RecordingRenderer::endRenderTarget() {
    ops.push_back(make(Kind::END_TARGET));
}

bool RecordingRenderer::readRenderTarget(engine::Texture2D* target, std::vector<std::uint8_t>& rgba) {
    if (!target) return false;
    // The first factor is cast to size_t, so the product is taken in size_t: a 2 by 3 target gives
    // 6 pixels and 24 bytes, each pixel set to lastTargetClear.
    const auto count = static_cast<std::size_t>(target->getPixelsWide()) * target->getPixelsHigh();
    rgba.assign(count * 4, 0);
    for (std::size_t i = 0; i < count; ++i) {
        rgba[i * 4] = lastTargetClear.r;
        rgba[i * 4 + 1] = lastTargetClear.g;
        rgba[i * 4 + 2] = lastTargetClear.b;
        rgba[i * 4 + 3] = lastTargetClear.a;
    }
    return true;
}

std::vector<RecordingRenderer::Op> RecordingRenderer::lastFrameQuads() const {
    std::vector<Op> quads;
    std::size_t end = ops.size();
    // Stops just past the latest END_FRAME; with none, end reaches 0 and no quads are returned, so
    // a frame still open counts for nothing.
    while (end > 0 && ops[end - 1].kind != Kind::END_FRAME)
        --end;
    if (end == 0) return quads;
    std::size_t begin = end - 1;
    // Goes from that END_FRAME back to the nearest BEGIN_FRAME; with none, begin stops at 0 and
    // every earlier quad is included. For BEGIN, QUAD, END, BEGIN, QUAD, QUAD, END only the last
    // two quads come back.
    while (begin > 0 && ops[begin].kind != Kind::BEGIN_FRAME)
        --begin;
    for (std::size_t i = begin; i < end; ++i)
        if (ops[i].kind == Kind::QUAD) quads.push_back(ops[i]);
    return quads;
}

} // namespace testing_support
