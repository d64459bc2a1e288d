#include "engine/PlistShape.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace engine {

namespace {

// --- XML -----------------------------------------------------------------------------------------
// Elements are counted as any XML reader sees them. Comments, CDATA sections and processing
// instructions are skipped to their first end; a declaration (the DOCTYPE) may hold neither a tag
// nor an internal subset, so that no reader can see tags where this scan sees none.

// Calls `open(start, tag, selfClosing)` for each start tag (`start` where its '<' is) and
// `close()` for each end tag, in order; either returns false to stop. False when the text stops
// making sense or a callback stopped the walk.
template <typename Open, typename Close> bool walkXmlTags(std::string_view text, Open open, Close close) {
    std::size_t at = 0;
    const auto skipTo = [&](std::size_t from, std::string_view end) {
        const std::size_t found = text.find(end, from);
        if (found == std::string_view::npos) return false;
        at = found + end.size();
        return true;
    };
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            if (!skipTo(at + 4, "-->")) return false;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            if (!skipTo(at + 9, "]]>")) return false;
            continue;
        }
        if (rest.starts_with("<?")) {
            if (!skipTo(at + 2, "?>")) return false;
            continue;
        }
        const std::size_t start = at;
        const std::size_t end = text.find('>', at + 1);
        if (end == std::string_view::npos) return false;
        const std::string_view tag = text.substr(at + 1, end - at - 1);
        at = end + 1;
        if (tag.find('<') != std::string_view::npos) return false;
        if (tag.starts_with("!")) {
            if (tag.find('[') != std::string_view::npos) return false;
            continue;
        }
        if (tag.starts_with("/")) {
            if (!close()) return false;
            continue;
        }
        if (!open(start, tag, tag.ends_with("/"))) return false;
    }
    return true;
}

bool xmlFits(std::string_view text, const PlistLimits& limits) {
    // The <plist> element and a leaf inside the deepest container add two levels to the values'.
    const long long maxElements = static_cast<long long>(limits.maxDepth) + 2;
    long long depth = 0;
    std::size_t values = 0;
    const bool walked = walkXmlTags(
        text,
        [&](std::size_t, std::string_view, bool selfClosing) {
            if (++values > limits.maxValues) return false;
            return selfClosing || ++depth <= maxElements;
        },
        [&] { return --depth >= 0; });
    return walked && depth == 0;
}

// Whether the tag's text starts with the element name `name`.
bool isElement(std::string_view tag, std::string_view name) {
    if (!tag.starts_with(name)) return false;
    if (tag.size() == name.size()) return true;
    const char next = tag[name.size()];
    return next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '/';
}

// libplist aborts on a dictionary key holding a NUL, raw or as a character reference: such a
// list is damaged.
bool xmlKeysPlain(std::string_view text) {
    const auto nulReference = [](std::string_view content) {
        for (std::size_t at = content.find("&#"); at != std::string_view::npos;
             at = content.find("&#", at + 2)) {
            std::size_t i = at + 2;
            if (i < content.size() && (content[i] == 'x' || content[i] == 'X')) ++i;
            const std::size_t digits = i;
            while (i < content.size() && content[i] == '0')
                ++i;
            if (i > digits && i < content.size() && content[i] == ';') return true;
        }
        return false;
    };
    return walkXmlTags(
        text,
        [&](std::size_t start, std::string_view tag, bool selfClosing) {
            if (selfClosing || !isElement(tag, "key")) return true;
            const std::size_t from = start + tag.size() + 2;
            const std::size_t end = text.find("</key", from);
            const std::string_view content =
                text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
            return content.find('\0') == std::string_view::npos && !nulReference(content);
        },
        [] { return true; });
}

// --- Binary --------------------------------------------------------------------------------------
// The trailer gives the offset table; each array, set or dictionary names its items by their index
// in that table. Heights and value counts are worked out once per object, children first, with an
// explicit stack: a chain of any length costs no recursion, a cycle is found, and a small file
// whose objects share items many times over is measured as the tree the parser would build.

std::uint64_t bigEndian(const std::uint8_t* p, std::size_t bytes) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

class BinaryPlist {
  public:
    BinaryPlist(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool fits(const PlistLimits& limits) {
        if (!readTrailer() || objects_ > limits.maxValues) return false;
        enum : std::uint8_t { unseen, open, done };
        std::vector<std::uint8_t> state(objects_, unseen);
        std::vector<int> height(objects_, 0);
        std::vector<std::size_t> count(objects_, 0);

        struct Frame {
            std::uint64_t object;
            std::uint64_t next = 0; // the next item to visit
            Items items;
        };
        std::vector<Frame> path;
        const auto enter = [&](std::uint64_t object) {
            Frame frame{object, 0, {}};
            if (!itemsOf(object, frame.items)) return false;
            if (isDictionary(object) && !keysPlain(frame.items)) return false;
            if (static_cast<long long>(path.size()) > limits.maxDepth) return false;
            state[object] = open;
            path.push_back(frame);
            return true;
        };
        if (!enter(root_)) return false;
        while (!path.empty()) {
            Frame& frame = path.back();
            if (frame.next < frame.items.count) {
                const std::uint64_t item = bigEndian(frame.items.refs + frame.next * refSize_, refSize_);
                ++frame.next;
                if (item >= objects_ || state[item] == open) return false; // outside, or a cycle
                if (state[item] == unseen && !enter(item)) return false;
                continue;
            }
            // Every item is done: this object's height and size follow from theirs.
            int h = 0;
            std::size_t n = 1;
            for (std::uint64_t i = 0; i < frame.items.count; ++i) {
                const std::uint64_t item = bigEndian(frame.items.refs + i * refSize_, refSize_);
                h = std::max(h, height[item] + 1);
                n += count[item];
                if (n > limits.maxValues) return false;
            }
            if (static_cast<long long>(path.size() - 1) + h > limits.maxDepth) return false;
            height[frame.object] = h;
            count[frame.object] = n;
            state[frame.object] = done;
            path.pop_back();
        }
        return true;
    }

  private:
    struct Items {
        const std::uint8_t* refs = nullptr;
        std::uint64_t count = 0;
    };

    bool readTrailer() {
        if (size_ < 8 + 32) return false;
        const std::uint8_t* trailer = data_ + size_ - 32;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        objects_ = bigEndian(trailer + 8, 8);
        root_ = bigEndian(trailer + 16, 8);
        tableAt_ = bigEndian(trailer + 24, 8);
        const std::uint64_t end = size_ - 32;
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
        if (objects_ == 0 || root_ >= objects_ || tableAt_ < 8 || tableAt_ > end) return false;
        // Every object needs a table entry and at least one byte of its own.
        if (objects_ > (end - tableAt_) / offsetSize_ || objects_ > tableAt_) return false;
        return true;
    }

    // An object's count of items or characters: in its marker, or when that says 0xF, in an
    // integer object of 1, 2, 4 or 8 bytes at `at`, which then moves past it.
    bool readCount(std::uint8_t marker, std::uint64_t& at, std::uint64_t& count) const {
        count = marker & 0x0F;
        if (count != 0x0F) return true;
        if (at >= tableAt_ || (data_[at] >> 4) != 0x1) return false;
        const std::uint64_t bytes = std::uint64_t{1} << (data_[at] & 0x0F);
        if (bytes > 8 || at + 1 + bytes > tableAt_) return false;
        count = bigEndian(data_ + at + 1, static_cast<std::size_t>(bytes));
        at += 1 + bytes;
        return true;
    }

    std::uint64_t offsetOf(std::uint64_t object) const {
        return bigEndian(data_ + tableAt_ + object * offsetSize_, offsetSize_);
    }

    bool isDictionary(std::uint64_t object) const { return (data_[offsetOf(object)] >> 4) == 0xD; }

    // libplist aborts on a key that is not a string or holds a NUL: such a list is damaged.
    bool keysPlain(const Items& items) const {
        for (std::uint64_t i = 0; i < items.count / 2; ++i) {
            const std::uint64_t key = bigEndian(items.refs + i * refSize_, refSize_);
            if (key >= objects_) return false;
            const std::uint64_t offset = offsetOf(key);
            if (offset < 8 || offset >= tableAt_) return false;
            const std::uint8_t marker = data_[offset];
            const int kind = marker >> 4;
            if (kind != 0x5 && kind != 0x6) return false;
            std::uint64_t at = offset + 1;
            std::uint64_t length = 0;
            if (!readCount(marker, at, length)) return false;
            const std::uint64_t unit = kind == 0x6 ? 2 : 1;
            if (length > (tableAt_ - at) / unit) return false;
            for (std::uint64_t c = 0; c < length; ++c)
                if (bigEndian(data_ + at + c * unit, static_cast<std::size_t>(unit)) == 0) return false;
        }
        return true;
    }

    // The items of an array, set or dictionary (keys, then values); none for other objects.
    bool itemsOf(std::uint64_t object, Items& items) const {
        const std::uint64_t offset = bigEndian(data_ + tableAt_ + object * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= tableAt_) return false;
        const std::uint8_t marker = data_[offset];
        const int kind = marker >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD) return true;
        std::uint64_t at = offset + 1;
        std::uint64_t count = 0;
        if (!readCount(marker, at, count)) return false;
        if (kind == 0xD) {
            if (count > UINT64_MAX / 2) return false;
            count *= 2;
        }
        if (count > (tableAt_ - at) / refSize_) return false;
        items.refs = data_ + at;
        items.count = count;
        return true;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t objects_ = 0;
    std::uint64_t root_ = 0;
    std::uint64_t tableAt_ = 0;
};

} // namespace

std::optional<XmlArrayCut> xmlArrayCut(std::string_view text, std::size_t keep) {
    long long depth = 0;
    XmlArrayCut cut;
    bool cutFound = false;
    const bool walked = walkXmlTags(
        text,
        [&](std::size_t start, std::string_view tag, bool selfClosing) {
            // <plist>, then a root <array> that has items, then its items.
            if (depth == 0 && !isElement(tag, "plist")) return false;
            if (depth == 1 && (!isElement(tag, "array") || selfClosing)) return false;
            if (depth == 2 && ++cut.items == keep + 1) {
                cut.at = start;
                cutFound = true;
            }
            if (!selfClosing) ++depth;
            return true;
        },
        [&] { return --depth >= 0; });
    if (!walked || depth != 0 || !cutFound) return std::nullopt;
    return cut;
}

bool plistFitsLimits(const std::uint8_t* data, std::size_t size, const PlistLimits& limits) {
    if (data == nullptr || size == 0) return false;
    // The same test the parser makes: only this header makes a binary list.
    if (size >= 8 && std::memcmp(data, "bplist00", 8) == 0) return BinaryPlist(data, size).fits(limits);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    return xmlFits(text, limits) && xmlKeysPlain(text);
}

} // namespace engine
