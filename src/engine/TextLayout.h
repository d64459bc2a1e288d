#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Breaks text into the lines a label draws: one paragraph per '\n' (a '\r' before it is dropped),
// each wrapped at the last space that fits the width, or between characters where there is none
// (Japanese has no spaces). Linear in the text: only a little more than each line is measured.
class TextLayout {
  public:
    // The number of bytes at the start of `text` (whole UTF-8 characters) whose width is at most
    // `width` pixels, as the font measures them.
    using Fit = std::function<std::size_t(std::string_view text, int width)>;

    // A width of 0 or less does not wrap. No more than `maxLines` lines are made.
    static std::vector<std::string> lines(std::string_view text, int width, const Fit& fit,
                                          std::size_t maxLines = std::numeric_limits<std::size_t>::max());
};

} // namespace engine
