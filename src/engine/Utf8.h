#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// The text with every byte sequence that is not UTF-8 (stray or missing continuation bytes,
// overlong forms, surrogates, code points past U+10FFFF) replaced by U+FFFD, one per maximal
// ill-formed part, as the Unicode standard recommends.
std::string validUtf8(std::string_view text);

// Whether the byte continues a character that an earlier byte began.
inline bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first `characters` characters of the text, never cutting one in two.
std::string_view utf8Prefix(std::string_view text, std::size_t characters);

} // namespace engine
