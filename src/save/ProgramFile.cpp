/*
 * Converts program cards to and from engine value trees. read turns each entry's dictionary into a
 * StoredCard, leaving row and links empty where the file gives no integers. write emits every
 * field for each card, with an unknown row as -1 and links always four long.
 */
#include "save/ProgramFile.h"

#include <utility>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

const Value& entry(const ValueMap& map, const char* key) {
    const auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

// A whole number, or nothing for anything else.
std::optional<long long> wholeNumber(const Value& value) {
    // Only an INTEGER entry counts: a float or a string such as "3" gives nothing rather than a
    // converted number.
    if (value.getType() != Value::Type::INTEGER) return std::nullopt;
    return value.asInt64();
}

} // namespace

std::vector<program::StoredCard> ProgramFile::read(const ValueVector& cards) {
    std::vector<program::StoredCard> out;
    out.reserve(cards.size());
    for (const Value& card : cards) {
        // Not a dictionary: all zeros, the first card of the first set.
        const ValueMap& map = card.asValueMap();
        program::StoredCard stored;
        stored.y = entry(map, "y").asInt();
        stored.x = entry(map, "x").asInt();
        stored.tab = entry(map, "tab").asInt();
        stored.index = entry(map, "index").asInt();
        stored.zOrder = entry(map, "zorder").asInt();
        stored.value = entry(map, "value").asString();
        stored.row = wholeNumber(entry(map, "row"));
        const Value& links = entry(map, "links");
        // A links entry that is not a list leaves links empty, while an empty list gives an empty
        // vector.
        if (links.getType() == Value::Type::VECTOR) {
            std::vector<std::optional<long long>> linked;
            for (const Value& link : links.asValueVector())
                linked.push_back(wholeNumber(link));
            stored.links = std::move(linked);
        }
        out.push_back(std::move(stored));
    }
    return out;
}

ValueVector ProgramFile::write(const std::vector<program::StoredCard>& cards) {
    ValueVector out;
    out.reserve(cards.size());
    for (const program::StoredCard& card : cards) {
        ValueMap map;
        map["tab"] = Value(card.tab);
        map["index"] = Value(card.index);
        map["x"] = Value(card.x);
        map["y"] = Value(card.y);
        map["zorder"] = Value(card.zOrder);
        map["value"] = Value(card.value);
        // An empty row is written as -1, which reads back as a loose card.
        map["row"] = Value(static_cast<int>(card.row.value_or(-1)));
        // Above, beside, below and beside: always four.
        ValueVector links;
        for (std::size_t k = 0; k < 4; ++k) {
            // A slot is -1 when there is no list, the list is shorter than k+1, or that entry was
            // not a number; entries past the fourth are dropped.
            const bool known = card.links && k < card.links->size() && (*card.links)[k];
            links.emplace_back(known ? static_cast<int>(*(*card.links)[k]) : -1);
        }
        map["links"] = Value(std::move(links));
        out.emplace_back(std::move(map));
    }
    return out;
}
