#pragma once

#include <string>

namespace engine {

// Finds an installed font file for a system font name: through fontconfig, or on Windows among the
// Japanese system fonts. Every name, known or not, resolves to a font that covers both Latin and
// Japanese text when one is installed, since labels show titles typed in either.
class FontResolver {
  public:
    struct Face {
        std::string path;
        int index = 0; // face inside a collection (.ttc)
        bool bold = false;
        bool operator==(const Face&) const = default;
    };

    // Empty path when nothing is found at all. Results are cached per name.
    static Face resolve(const std::string& name);

    // Whether the name asks for a bold weight ("HiraKakuProN-W6", "Arial-Bold").
    static bool isBoldName(const std::string& name);

  private:
    // The platform's search, uncached: FontResolverPosix.cpp or FontResolverWindows.cpp.
    static Face lookUp(const std::string& name);
};

} // namespace engine
