#pragma once

#include <string>

namespace engine {

// Finds an installed font file for a system font name through fontconfig. Every name, known or
// not, resolves to a font that covers both Latin and Japanese text when one is installed, since
// labels show titles typed in either.
class FontResolver {
  public:
    struct Face {
        std::string path;
        int index = 0; // face inside a collection (.ttc)
        bool bold = false;
        bool operator==(const Face&) const = default;
    };

    // Empty path when fontconfig finds nothing at all. Results are cached per name.
    static Face resolve(const std::string& name);
};

} // namespace engine
