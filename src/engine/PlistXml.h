#pragma once

#include "engine/Value.h"

#include <string>

namespace engine {

// The value as an Apple XML property list 1.0 document. Null values inside containers are left
// out. Characters that XML 1.0 cannot carry (control characters other than tab, line feed and
// carriage return) and bytes that are not UTF-8 become U+FFFD, so that the document always reads
// back, here and in any other reader.
std::string toPlistXml(const Value& root);

// The text with the characters XML 1.0 cannot carry, and bytes that are not UTF-8, replaced by
// U+FFFD, as toPlistXml writes it.
// Dictionary keys are read through it: a key that the writer would change could otherwise sort
// elsewhere, or meet another key, once written and read back.
std::string withXmlCharacters(const std::string& text);

} // namespace engine
