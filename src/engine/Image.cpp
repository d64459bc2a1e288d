/*
 * Reads an image file's width and height from its first bytes without decoding any pixels. PNG
 * gives its size at fixed offsets in the first chunk, while JPEG is walked marker segment by
 * marker segment until a frame header. Both pass the raw values through fits, which turns away
 * zero and anything larger than an int holds.
 */
#include "engine/Image.h"

#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// Reads `bytes` bytes as an unsigned big-endian number, since both formats store sizes most
// significant byte first: the bytes 0x01 0x00 give 256.
std::uint32_t bigEndian(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

bool fits(std::uint32_t w, std::uint32_t h, int& width, int& height) {
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The signature, then the IHDR chunk, which must come first.
bool pngSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes reach the end of the size fields: 8 for the signature, 4 for the chunk length, 4
    // for the chunk type at 12, then the width at 16 and the height at 20.
    if (size < 24 || std::memcmp(data, signature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    return fits(bigEndian(data + 16, 4), bigEndian(data + 20, 4), width, height);
}

// The segments up to the first start-of-frame, which holds the size.
bool jpegSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    std::size_t at = 2;
    // Each pass needs room for a marker and a two-byte length, so a file that ends before any
    // frame header gives false.
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return false;
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue; // no length
        if (marker == 0xD9 || marker == 0xDA) return false; // end, or scan data before any frame
        const std::size_t length = bigEndian(data + at, 2);
        // A length counts its own two bytes, so anything under 2 is malformed, and a segment
        // running past the buffer is a header cut short.
        if (length < 2 || at + length > size) return false;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7) return false;
            // The frame header holds the height before the width, 3 and 5 bytes past the start of
            // the length field, so the offsets appear in swapped order here.
            return fits(bigEndian(data + at + 5, 2), bigEndian(data + at + 3, 2), width, height);
        }
        at += length;
    }
    return false;
}

} // namespace

bool Image::readPixelSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
    if (data == nullptr) return false;
    // Each reader checks its own signature first, so at most one of them can succeed on a given
    // buffer.
    return pngSize(data, size, width, height) || jpegSize(data, size, width, height);
}

} // namespace engine
