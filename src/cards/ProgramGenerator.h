#pragma once

#include <optional>
#include <string>

// A card lying on the field, as the generator reads it.
struct PlacedCard {
    int tab = 0;       // card set
    int index = 0;     // index within the card set
    std::string value; // number typed into a number card; empty otherwise
};

// The field as the generator walks it: rows top to bottom, each an ordered list of slots.
// The field editor implements it; tests use small fields of their own.
class CardField {
public:
    virtual ~CardField() = default;
    virtual int rowCount() const = 0;
    virtual int slotCount(int row) const = 0;
    virtual std::optional<PlacedCard> placedCard(int row, int slot) const = 0;
};

// Characters to send, the pause after each one, and whether the console shows them.
struct TextChunk {
    std::string text;
    int delayMs = 0;
    bool echo = false;

    bool operator==(const TextChunk&) const = default;
};

// A pull interface: the sender asks for the next chunk only after the previous one was sent,
// so a failed or cancelled send ends the walk before the next row is read.
class ChunkSource {
public:
    virtual ~ChunkSource() = default;
    virtual void reset() = 0;
    // The next chunk, or nothing at the end.
    virtual std::optional<TextChunk> next() = 0;
};
