#pragma once

#include "cards/CardCode.h"
#include "cards/LoopNesting.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// ---- the generator ----------------------------------------------------------------------------

// Every occurrence of the placeholder, searching from the start; the search goes on behind each
// inserted number, so a number never gets replaced in turn.
std::string replacePlaceholder(std::string text, std::string_view placeholder, std::string_view number);

// Turns the cards of a field into the text typed into the board, one chunk at a time: the break
// code, the stop code, the prologue, one line per row that yields text, the epilogue. The codes
// come from DeviceManager for the target current at reset(). A row is read only when the chunk
// after the previous one is asked for, so a sender that stops asking ends the walk there.
//
// A number card's number goes in as a plain whole number in the board's unit, rounded to the
// card's step and kept in its range (CardNumber.h). A loop card gets the name of its loop: the
// counter of its depth or its own label (see CardCatalogue.cpp), an end the name of the start it
// closes.
class ProgramGenerator : public ChunkSource {
  public:
    explicit ProgramGenerator(const CardField& field);

    void reset() override;
    std::optional<TextChunk> next() override;
    // The field row the chunk last returned was made from; -1 for the framing chunks.
    int lastRow() const { return lastRow_; }

  private:
    enum class Phase { breakCode, stopCode, prologue, rows, epilogue, done };

    TextChunk entryChunk(const CardCode& entry) const;
    // The chunk of one row, or nothing when the row yields no text.
    std::optional<TextChunk> rowChunk(int row);
    int indentation(std::string_view line);
    // Opens or closes a loop for the loop card in (row, slot); its name.
    std::string loopName(LoopMark mark, int row, int slot);

    const CardField& field_;

    // Target constants, taken at reset().
    Target target_ = Target::jam;
    CardCode breakCode_;
    CardCode stopCode_;
    std::vector<CardCode> prologue_;
    std::vector<CardCode> epilogue_;
    int defaultDelayMs_ = 0;
    std::string separator_;
    std::string newline_;
    bool lineNumbers_ = false;
    std::vector<std::string> loopVariables_;
    std::string foreverLabel_;

    Phase phase_ = Phase::breakCode;
    std::size_t entry_ = 0; // next prologue or epilogue entry
    int row_ = 0;           // next field row
    int lineNumber_ = 10;
    int indentDepth_ = 0;
    int lastRow_ = -1;
    LoopNesting loops_;
};
