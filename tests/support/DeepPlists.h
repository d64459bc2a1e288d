#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Property lists nested far deeper than any of ours, made on the spot: too large to keep as files.
namespace testing_support {

// XML: the root array holds `levels` arrays one inside the other, the last holding a string. As a
// list, the root is a dictionary whose "datas" holds the chain.
inline std::string nestedXml(int levels, bool asList = false) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    out.reserve(out.size() + static_cast<std::size_t>(levels + 1) * 15 + 120);
    if (asList) out += "<dict><key>lastid</key><integer>2</integer><key>datas</key>";
    for (int i = 0; i <= levels; ++i)
        out += "<array>";
    out += "<string>deep</string>";
    for (int i = 0; i <= levels; ++i)
        out += "</array>";
    if (asList) out += "</dict>";
    return out + "\n</plist>\n";
}

namespace detail {
inline void putBigEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
} // namespace detail

// The same chain as a binary list: object i is an array holding object i + 1. As a list, object 0
// is the dictionary {"lastid": 2, "datas": the chain}.
inline std::string nestedBinary(int levels, bool asList = false) {
    using detail::putBigEndian;
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    std::uint64_t first = 0;
    if (asList) {
        // 0: dictionary of keys 1, 2 and values 3, 4; 1: "lastid"; 2: "datas"; 3: 2; 4: the chain
        offsets.push_back(out.size());
        out += static_cast<char>(0xD2);
        for (const std::uint64_t ref : {1, 2, 3, 4})
            putBigEndian(out, ref, 4);
        offsets.push_back(out.size());
        out += "\x56lastid";
        offsets.push_back(out.size());
        out += "\x55"
               "datas";
        offsets.push_back(out.size());
        out += std::string("\x10\x02", 2);
        first = 4;
    }
    for (int i = 0; i <= levels; ++i) {
        offsets.push_back(out.size());
        out += static_cast<char>(0xA1);
        putBigEndian(out, first + static_cast<std::uint64_t>(i) + 1, 4);
    }
    offsets.push_back(out.size());
    out += "\x54"
           "deep";
    const std::uint64_t table = out.size();
    for (const std::uint64_t offset : offsets)
        putBigEndian(out, offset, 4);
    out += std::string(6, '\0') + "\x04\x04";
    putBigEndian(out, offsets.size(), 8);
    putBigEndian(out, 0, 8);
    putBigEndian(out, table, 8);
    return out;
}

} // namespace testing_support
