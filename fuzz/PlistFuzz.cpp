// Arbitrary bytes as a property-list file: the readers must return (empty when the bytes are not a
// list of the asked root type), every value must convert without undefined behaviour, and what was
// read must survive being written and read again.
#include "FuzzCheck.h"
#include "engine/FileUtils.h"
#include "engine/Value.h"
#include "support/TempDir.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

using engine::FileUtils;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Every accessor on every node, as readers of saved files call them.
void touch(const Value& value, int depth = 0) {
    FUZZ_CHECK(depth <= 256, "value nested deeper than the reader allows");
    (void)value.asInt();
    (void)value.asInt64();
    (void)value.asDouble();
    (void)value.asFloat();
    (void)value.asBool();
    (void)value.asString();
    for (const Value& item : value.asValueVector()) touch(item, depth + 1);
    for (const auto& [key, item] : value.asValueMap()) touch(item, depth + 1);
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Written once, the document must read back to a value that writes the same bytes again: what the
// application stores it can open, and opening and saving loses nothing further.
bool hasContent(const ValueMap& map) {
    for (const auto& [key, item] : map)
        if (!item.isNull()) return true;
    return false;
}

bool hasContent(const ValueVector& vector) {
    for (const Value& item : vector)
        if (!item.isNull()) return true;
    return false;
}

template <typename Root, typename Write, typename Read>
void roundTrip(const Root& root, const std::string& dir, Write write, Read read) {
    FileUtils* files = FileUtils::getInstance();
    const std::string first = dir + "first.plist";
    const std::string second = dir + "second.plist";
    FUZZ_CHECK((files->*write)(root, first), "a value read from a file could not be written");
    const Root again = (files->*read)(first);
    FUZZ_CHECK(!hasContent(root) || !again.empty(), "a written property list reads back empty");
    FUZZ_CHECK((files->*write)(again, second), "a value read back could not be written again");
    FUZZ_CHECK(slurp(first) == slurp(second), "writing what was read back changes the file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const testing_support::TempDir temp;
    const std::string dir = temp.str();
    const std::string input = dir + "input.plist";
    {
        std::ofstream out(input, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    FileUtils* files = FileUtils::getInstance();

    const ValueMap map = files->getValueMapFromFile(input);
    const ValueVector vector = files->getValueVectorFromFile(input);
    FUZZ_CHECK(map.empty() || vector.empty(), "one file read both as a dictionary and as an array");
    touch(Value(map));
    touch(Value(vector));

    roundTrip(map, dir, &FileUtils::writeValueMapToFile, &FileUtils::getValueMapFromFile);
    roundTrip(vector, dir, &FileUtils::writeValueVectorToFile, &FileUtils::getValueVectorFromFile);
    return 0;
}
