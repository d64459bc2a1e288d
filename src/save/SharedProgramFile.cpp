/*
 * Turns a SharedProgram into an XML property list and back. write() fills the root dictionary from
 * the program. read() takes raw bytes through the engine's parser and checks the format name, the
 * version, the type of every key and the picture before copying anything; it returns with a
 * refusal at the first failed check. readFile() reads a file through the engine and passes its
 * bytes to read(), and fromRecord() builds a SharedProgram from a saved record for write() to
 * save.
 */
#include "save/SharedProgramFile.h"

#include "engine/FileUtils.h"
#include "engine/Image.h"
#include "engine/PlistXml.h"
#include "engine/Utf8.h"
#include "save/SaveData.h"

#include <cstring>

using engine::FileUtils;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Indexed by target: 0 is "jam", 1 is "latte"; write and read both map through it.
const char* const kTargetNames[] = {"jam", "latte"};

const Value& entry(const ValueMap& map, const char* key) {
    const auto it = map.find(key);
    // A missing key yields the static Value::Null, so the returned reference stays valid and
    // isNull() is how callers see absence.
    return it == map.end() ? Value::Null : it->second;
}

bool isWhole(const Value& value) {
    return value.getType() == Value::Type::INTEGER;
}

// A PNG whose header gives a size a picture of ours may have: checked before any decoder sees it.
bool isAcceptablePicture(const std::string& bytes) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Size is checked first: under eight bytes cannot hold the signature, and above the image
    // limit is refused without looking further.
    if (bytes.size() < sizeof signature || bytes.size() > engine::Image::kMaxFileSize) return false;
    if (std::memcmp(bytes.data(), signature, sizeof signature) != 0) return false;
    int width = 0;
    int height = 0;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // readPixelSize reads only the header; both sides must be within kMaxPixelSide.
    return engine::Image::readPixelSize(data, bytes.size(), width, height) &&
           width <= engine::Image::kMaxPixelSide && height <= engine::Image::kMaxPixelSide;
}

} // namespace

std::string SharedProgramFile::write(const SharedProgram& program) {
    ValueMap root;
    root["format"] = Value(kFormatName);
    root["version"] = Value(kFormatVersion);
    // Written as 1, so every reader of version 1 or later takes the file.
    root["minimum-version"] = Value(1);
    root["title"] = Value(program.title);
    const bool knownTarget = program.target >= 0 && program.target < 2;
    // A target outside 0 and 1 is written as "jam" rather than indexing past the table.
    root["target"] = Value(kTargetNames[knownTarget ? program.target : 0]);
    root["cards"] = Value(program.cards);
    // An empty picture leaves the key out, and read() accepts its absence.
    if (!program.picture.empty()) root["picture"] = Value::data(program.picture);
    return engine::toPlistXml(Value(std::move(root)));
}

SharedProgramFile::ReadResult SharedProgramFile::read(const std::vector<std::uint8_t>& bytes) {
    ReadResult result;
    // The size test comes before parsing, so an oversized buffer never reaches the parser.
    if (bytes.size() > kMaxFileSize) {
        result.refusal = Refusal::tooLarge;
        return result;
    }
    // The engine's reader: nesting and values bounded before the parser runs, text made UTF-8.
    const ValueMap root = FileUtils::getInstance()->getValueMapFromData(bytes);
    const Value& format = entry(root, "format");
    // The format key must be a string equal to kFormatName; bytes that don't parse to a map
    // holding it fail here too.
    if (format.getType() != Value::Type::STRING || format.asString() != kFormatName) {
        // Damaged, or no program of ours at all: neither can be read.
        result.refusal = Refusal::damaged;
        return result;
    }
    const Value& version = entry(root, "version");
    const Value& minimum = entry(root, "minimum-version");
    // version must be a whole number of at least 1; minimum-version may be absent, but when
    // present must be whole.
    if (!isWhole(version) || version.asInt64() < 1 || (!minimum.isNull() && !isWhole(minimum))) {
        result.refusal = Refusal::damaged;
        return result;
    }
    // Without a minimum, every reader older than the writer is refused.
    const long long needed = minimum.isNull() ? version.asInt64() : minimum.asInt64();
    if (needed > kFormatVersion) {
        result.refusal = Refusal::newerVersion;
        return result;
    }

    const Value& title = entry(root, "title");
    const Value& cards = entry(root, "cards");
    const Value& target = entry(root, "target");
    const Value& picture = entry(root, "picture");
    // Every type check comes before any value is copied, so a refused file leaves result.program
    // empty.
    if (title.getType() != Value::Type::STRING || cards.getType() != Value::Type::VECTOR ||
        (!target.isNull() && target.getType() != Value::Type::STRING) ||
        (!picture.isNull() && picture.getType() != Value::Type::DATA)) {
        result.refusal = Refusal::damaged;
        return result;
    }
    // Each card must be a dictionary; what it holds is left to limitCards.
    for (const Value& card : cards.asValueVector()) {
        if (card.getType() != Value::Type::MAP) {
            result.refusal = Refusal::damaged;
            return result;
        }
    }
    // Only a non-empty picture is checked; an empty one is kept as none.
    if (!picture.asData().empty() && !isAcceptablePicture(picture.asData())) {
        result.refusal = Refusal::damaged;
        return result;
    }

    SharedProgram& program = result.program;
    // The title is cut by utf8Prefix to the shown-title length.
    program.title = std::string(engine::utf8Prefix(title.asString(), SaveData::kShownTitleLength));
    program.cards = cards.asValueVector();
    // limitCards drops cards and cuts values past a saved program's limits, recording what it left
    // out in result.report.
    SaveDataManager::limitCards(program.cards, result.report);
    // Any target string other than "latte" becomes 0.
    program.target = target.asString() == kTargetNames[1] ? 1 : 0;
    program.picture = picture.asData();
    return result;
}

SharedProgramFile::ReadResult SharedProgramFile::readFile(const std::string& fullPath) {
    std::vector<std::uint8_t> bytes;
    ReadResult result;
    // Only a successful read reaches read(); every other engine outcome maps to one refusal with
    // an empty program.
    switch (FileUtils::getInstance()->readUserFile(fullPath, kMaxFileSize, bytes)) {
    case engine::UserFileRead::read:
        return read(bytes);
    case engine::UserFileRead::missing:
        result.refusal = Refusal::missing;
        break;
    case engine::UserFileRead::notPlainFile:
        result.refusal = Refusal::notPlainFile;
        break;
    case engine::UserFileRead::tooLarge:
        result.refusal = Refusal::tooLarge;
        break;
    case engine::UserFileRead::failed:
        result.refusal = Refusal::unreadable;
        break;
    }
    return result;
}

bool SharedProgramFile::fromRecord(SaveData* data, int target, SharedProgram& out) {
    SaveDataManager* manager = SaveDataManager::getInstance();
    // A record that is null or not in the manager's list gives false and leaves out untouched.
    if (data == nullptr || !manager->isListed(data)) return false;
    out = {};
    out.title = data->title;
    out.cards = manager->loadProgram(data);
    out.target = target;
    // The thumbnail read is capped at the image file limit; a picture failing the PNG checks is
    // left out and the program is still shared without one.
    const std::vector<std::uint8_t> picture = FileUtils::getInstance()->getDataFromFile(
        manager->getImageFullPath(data), engine::Image::kMaxFileSize);
    if (isAcceptablePicture(std::string(picture.begin(), picture.end())))
        out.picture.assign(picture.begin(), picture.end());
    return true;
}
