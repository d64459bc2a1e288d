#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Our paths are UTF-8 strings. A path built from a plain string would be read in the system's
// code page on Windows, which breaks on a user name in Japanese; these keep the UTF-8 meaning
// (and are a plain copy where paths are bytes).
inline std::filesystem::path utf8Path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8String(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace engine
