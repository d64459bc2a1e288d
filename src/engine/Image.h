#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Image file formats, as RenderTexture::saveToFile names them, and what an image file may be
// before it is decoded.
class Image {
  public:
    enum class Format { PNG, JPG };

    // Larger pictures are no thumbnail (those are 570 pixels square) and no picture of ours; a
    // decoder would take gigabytes for what a few bytes of header claim.
    static constexpr int kMaxPixelSide = 2048;
    static constexpr std::size_t kMaxFileSize = 16u * 1024u * 1024u;

    // The width and height a PNG or JPEG file's header gives, read without decoding anything;
    // false for another format or a header that is cut short.
    static bool readPixelSize(const std::uint8_t* data, std::size_t size, int& width, int& height);
};

} // namespace engine
