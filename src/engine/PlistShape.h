#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// What a property list may hold before it is taken as damaged. Ours nest four deep and hold a few
// thousand values; a parser that recurses would run out of stack long before a hostile file ends.
struct PlistLimits {
    int maxDepth = 64;                 // containers inside containers, the root being 0
    std::size_t maxValues = 1'000'000; // values once shared references are spelled out
};

// True when the XML or binary property list stays within the limits. It walks the document's tags
// or its binary object table without recursion and without building values, so that it can run
// before the parser sees the document. A document it cannot make sense of is not within them.
bool plistFitsLimits(const std::uint8_t* data, std::size_t size, const PlistLimits& limits = {});

// Where an XML property list whose root is an array of more than `keep` items begins its item
// number `keep` + 1, and how many items the array holds: the text before that point, with the
// array and the list closed after it, is the list of the first `keep` items. Nothing for any
// other document. The same walk over the tags as above: a huge list is cut without being parsed.
struct XmlArrayCut {
    std::size_t at = 0;
    std::size_t items = 0;
};
std::optional<XmlArrayCut> xmlArrayCut(std::string_view text, std::size_t keep);

} // namespace engine
