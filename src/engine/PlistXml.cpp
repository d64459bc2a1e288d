/*
 * Writes a Value tree as XML property-list text. toPlistXml emits the XML declaration, the DOCTYPE
 * and the <plist> wrapper, then appendValue recurses through containers with one tab of indent per
 * level. Strings and keys go through appendEscaped, reals through appendReal and data through
 * appendBase64. withXmlCharacters makes the same character replacement without entity escaping, so
 * a caller can see a key as it will read back.
 */
#include "engine/PlistXml.h"

#include "engine/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>

namespace engine {

namespace {

// True for control bytes below 0x20 other than tab, line feed and carriage return, and for DEL;
// the unsigned cast keeps bytes 0x80 and up out of the first test even where char is signed.
bool cannotCarry(char c) {
    return (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f;
}

// The document says UTF-8, so it holds nothing else: another reader would refuse it whole.
void appendEscaped(std::string& out, const std::string& text) {
    // Each control byte is swapped for the three bytes of U+FFFD, so the output can be longer than
    // the input.
    for (const char c : validUtf8(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break; // a literal one would be read back as a line feed
        case '\t':
        case '\n': out += c; break;
        default:
            if (cannotCarry(c)) {
                out += "\xEF\xBF\xBD";
            } else {
                out += c;
            }
        }
    }
}

// Non-finite values get the nan, +infinity and -infinity spellings. Finite ones use to_chars'
// shortest round-trip form: 2.0 gives "2", which then becomes "2.0", while 1e20 gives "1e+20" and
// gets no suffix because it holds an 'e'.
void appendReal(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "nan";
    } else if (std::isinf(v)) {
        out += v > 0 ? "+infinity" : "-infinity";
    } else {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
        out.append(buffer, result.ptr);
        // A whole number still reads as a real.
        if (std::string_view(buffer, result.ptr).find_first_of(".e") == std::string_view::npos) out += ".0";
    }
}

// Base64 in lines of 76 characters, as property-list writers lay <data> out.
void appendBase64(std::string& out, const std::string& bytes, const std::string& indent) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string line;
    const auto flush = [&] {
        out += indent + line + "\n";
        line.clear();
    };
    // Each pass packs up to three bytes into a 24-bit group, zero-filled when short, and writes n
    // + 1 digits, then '=' up to four. For example, two leftover bytes give three digits and one
    // '='. Since 76 is 19 groups of 4, lines break at exactly 76 characters.
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            line += k <= n ? digits[(group >> (18 - 6 * k)) & 0x3F] : '=';
        if (line.size() >= 76) flush();
    }
    // Writes the last, shorter line; with no bytes nothing is written, which is why empty data is
    // handled by the caller.
    if (!line.empty()) flush();
}

// Null items have no form in a property list and are left out; a container of nothing else is
// written as the empty one it reads back as, so that a second write gives the same bytes.
bool hasWritableItem(const ValueVector& items) {
    for (const Value& item : items)
        if (!item.isNull()) return true;
    return false;
}

bool hasWritableItem(const ValueMap& items) {
    for (const auto& [key, item] : items)
        if (!item.isNull()) return true;
    return false;
}

// Appends one value at `depth` tabs. NONE writes nothing, which is how null items inside
// containers drop out.
void appendValue(std::string& out, const Value& value, int depth) {
    const std::string indent(static_cast<size_t>(depth), '\t');
    switch (value.getType()) {
    case Value::Type::NONE: return;
    case Value::Type::INTEGER:
        out += indent + "<integer>" + std::to_string(value.asInt64()) + "</integer>\n";
        return;
    case Value::Type::DOUBLE:
        out += indent + "<real>";
        appendReal(out, value.asDouble());
        out += "</real>\n";
        return;
    case Value::Type::BOOLEAN: out += indent + (value.asBool() ? "<true/>\n" : "<false/>\n"); return;
    case Value::Type::STRING:
        out += indent + "<string>";
        appendEscaped(out, value.asString());
        out += "</string>\n";
        return;
    case Value::Type::DATA:
        // Empty data stays on one line; otherwise the Base64 lines sit between the tags, at the
        // tags' own indent.
        if (value.asData().empty()) {
            out += indent + "<data></data>\n";
            return;
        }
        out += indent + "<data>\n";
        appendBase64(out, value.asData(), indent);
        out += indent + "</data>\n";
        return;
    case Value::Type::VECTOR: {
        const ValueVector& items = value.asValueVector();
        if (!hasWritableItem(items)) {
            out += indent + "<array/>\n";
            return;
        }
        out += indent + "<array>\n";
        for (const Value& item : items) appendValue(out, item, depth + 1);
        out += indent + "</array>\n";
        return;
    }
    case Value::Type::MAP: {
        const ValueMap& items = value.asValueMap();
        if (!hasWritableItem(items)) {
            out += indent + "<dict/>\n";
            return;
        }
        out += indent + "<dict>\n";
        for (const auto& [key, item] : items) {
            // The key is skipped along with its null value, so no <key> is left without a value
            // after it.
            if (item.isNull()) continue;
            out += indent + "\t<key>";
            appendEscaped(out, key);
            out += "</key>\n";
            appendValue(out, item, depth + 1);
        }
        out += indent + "</dict>\n";
        return;
    }
    }
}

} // namespace

// Keeps '\r' as it is, because the writer's &#13; reads back as '\r', so the result matches what a
// written-and-reread key becomes.
std::string withXmlCharacters(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : validUtf8(text)) {
        if (cannotCarry(c))
            out += "\xEF\xBF\xBD";
        else
            out += c;
    }
    return out;
}

std::string toPlistXml(const Value& root) {
    // A null root gives an empty string, not a document with an empty <plist>.
    if (root.isNull()) return {};
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";
    appendValue(out, root, 0);
    out += "</plist>\n";
    return out;
}

} // namespace engine
