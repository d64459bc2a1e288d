/*
 * Stands in for the engine's graphics backend with textures that have a size but no pixels, and
 * records every successful image load, every text request and every save for tests to inspect.
 * Images take their size from the width and height fields of a PNG header, written in the same
 * 24-byte layout by writePngHeader. Construction installs the object as the current backend and
 * destruction restores the previous one, so instances must end in reverse order.
 */
#include "support/FakeGraphicsBackend.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace testing_support {

namespace {

class FakeTexture : public engine::Texture2D {
  public:
    FakeTexture(int w, int h, bool target) : engine::Texture2D(w, h, target) {}
};

// Each texture begins with the reference that new gives it; releasing that once after the RefPtr
// is made leaves the returned pointer as its holder.
engine::RefPtr<engine::Texture2D> makeTexture(int w, int h, bool target) {
    auto* texture = new FakeTexture(w, h, target);
    engine::RefPtr<engine::Texture2D> result(texture);
    texture->release();
    return result;
}

void putBigEndian(std::vector<char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

} // namespace

FakeGraphicsBackend::FakeGraphicsBackend() : previous_(engine::getGraphicsBackend()) {
    engine::setGraphicsBackend(this);
}
FakeGraphicsBackend::~FakeGraphicsBackend() {
    engine::setGraphicsBackend(previous_);
}

// Layout: 8 signature bytes, the chunk length 13, the name IHDR, then width at offset 16 and
// height at offset 20, 24 bytes in all.
void FakeGraphicsBackend::writePngHeader(const std::string& path, int width, int height) {
    std::vector<char> bytes = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    putBigEndian(bytes, 13);
    for (char c : std::string("IHDR"))
        bytes.push_back(c);
    putBigEndian(bytes, static_cast<std::uint32_t>(width));
    putBigEndian(bytes, static_cast<std::uint32_t>(height));
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

engine::RefPtr<engine::Texture2D> FakeGraphicsBackend::loadImage(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    // Fewer than 24 bytes cannot hold the height field; only the three letters after the first
    // byte are checked, and a rejected file is not added to loaded.
    if (bytes.size() < 24 || bytes[1] != 'P' || bytes[2] != 'N' || bytes[3] != 'G') return nullptr;
    const auto readBigEndian = [&](std::size_t at) {
        return static_cast<int>((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) |
                                bytes[at + 3]);
    };
    loaded.push_back(fullPath);
    return makeTexture(readBigEndian(16), readBigEndian(20), false);
}

engine::RefPtr<engine::Texture2D> FakeGraphicsBackend::createRenderTarget(int pixelsWide, int pixelsHigh) {
    return makeTexture(pixelsWide, pixelsHigh, true);
}

engine::RefPtr<engine::Texture2D> FakeGraphicsBackend::renderText(const engine::TextDefinition& definition) {
    texts.push_back(definition);
    // Empty text is still recorded in texts but yields no texture.
    if (definition.text.empty()) return nullptr;
    // Example: font size 20, text "ab\ncde", content scale 2: two lines, longest 3 characters, so
    // 30 by 50 and then a 60 by 100 texture; a positive width or height in dimensions replaces its
    // estimate.
    std::size_t lines = 1, longest = 0, current = 0;
    for (char c : definition.text) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else {
            longest = std::max(longest, ++current);
        }
    }
    float w = definition.fontSize * 0.5f * static_cast<float>(longest);
    float h = definition.fontSize * 1.25f * static_cast<float>(lines);
    if (definition.dimensions.width > 0) w = definition.dimensions.width;
    if (definition.dimensions.height > 0) h = definition.dimensions.height;
    return makeTexture(static_cast<int>(std::lround(w * definition.contentScale)),
                       static_cast<int>(std::lround(h * definition.contentScale)), false);
}

bool FakeGraphicsBackend::savePNG(const std::string& fullPath, int width, int height,
                                  const std::vector<std::uint8_t>& rgba) {
    // The call is recorded, pixels included, even when the file cannot be opened.
    saved.push_back({fullPath, width, height, rgba});
    std::ofstream out(fullPath, std::ios::binary);
    if (!out) return false;
    writePngHeader(fullPath, width, height);
    return true;
}

} // namespace testing_support
