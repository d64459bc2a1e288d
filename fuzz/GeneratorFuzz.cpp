// Arbitrary fields for both targets: any card set and index (out of range too) and any number
// text. The walk must end, within a bounded number of chunks, each of bounded size, and a reset
// must give the same text again. Every number the board is told is a plain whole number inside
// its card's range; what a card shows reads back as itself; the loop cards found without a
// partner lie on the field and are loop cards.
//
// Input: [target bit][rows]; each row [slot count][slots]; each slot [flags][tab][index][length]
// [value bytes]. Flag bit 0 leaves the slot empty; bit 1 takes tab and index as wide values.
#include "FuzzCheck.h"
#include "cards/CardCatalogue.h"
#include "cards/CardNumber.h"
#include "cards/DeviceManager.h"
#include "cards/ProgramGenerator.h"
#include "cards/UnpairedLoops.h"
#include "support/FakeCardField.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using testing_support::FakeCardField;

namespace {

class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int wide() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        int out;
        std::memcpy(&out, &v, sizeof out);
        return out;
    }
    std::string text(std::size_t length) {
        length = std::min(length, size_ - std::min(at_, size_));
        std::string out(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return out;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const int target = in.byte() & 1;
    std::vector<FakeCardField::Row> rows;
    std::size_t valueBytes = 0;
    std::size_t cardCount = 0;
    while (!in.done() && rows.size() < 200) {
        FakeCardField::Row row;
        const int slots = in.byte() % 9;
        for (int s = 0; s < slots; ++s) {
            const std::uint8_t flags = in.byte();
            if (flags & 1) {
                row.push_back(std::nullopt);
                continue;
            }
            PlacedCard card;
            card.tab = (flags & 2) ? in.wide() : static_cast<int>(in.byte()) - 2;
            card.index = (flags & 2) ? in.wide() : static_cast<int>(in.byte()) - 2;
            card.value = in.text(in.byte());
            valueBytes += card.value.size();
            ++cardCount;
            row.push_back(std::move(card));
        }
        rows.push_back(std::move(row));
    }
    const FakeCardField field(rows);

    DeviceManager::getInstance()->target = target;
    ProgramGenerator generator(field);
    std::size_t prologue = DeviceManager::getInstance()->getPrologue().size();
    std::size_t epilogue = DeviceManager::getInstance()->getEpilogue().size();
    const std::size_t maxChunks = 2 + prologue + epilogue + rows.size();

    std::vector<TextChunk> chunks;
    while (auto chunk = generator.next()) {
        FUZZ_CHECK(chunks.size() < maxChunks, "more chunks than rows and framing");
        // A card's text is short and a number is at most a few dozen characters, whatever was typed.
        FUZZ_CHECK(chunk->text.size() <= 4096 + 512 * cardCount, "chunk text out of all proportion");
        FUZZ_CHECK(chunk->delayMs >= 0, "negative pause");
        chunks.push_back(std::move(*chunk));
    }
    FUZZ_CHECK(!generator.next(), "the walk goes on after its end");
    (void)valueBytes;

    generator.reset();
    for (const TextChunk& expected : chunks) {
        const auto again = generator.next();
        FUZZ_CHECK(again && *again == expected, "a reset walk gives other text");
    }
    FUZZ_CHECK(!generator.next(), "a reset walk is longer");

    // The numbers alone, on each number card of both targets.
    const auto& codes = CardCatalogue::get().codes;
    for (const auto& row : rows)
        for (const auto& card : row)
            if (card)
                for (const auto& set : codes)
                    for (const auto& targetCodes : set)
                        for (const CardCode& code : targetCodes) {
                            if (code.kind != 1) continue;
                            const NumberRange& range = code.range;
                            const std::string board = boardNumber(range, card->value);
                            FUZZ_CHECK(!board.empty() && board.size() <= 18 &&
                                           board.find_first_not_of("0123456789") == std::string::npos,
                                       "the board is told something other than a plain whole number");
                            const long long told = std::stoll(board);
                            FUZZ_CHECK(told >= range.minimum * range.unitsPerStep &&
                                           told <= range.maximum * range.unitsPerStep,
                                       "the board is told a number outside the card's range");
                            const std::string shown = shownNumber(range, card->value);
                            const CardNumberEntry again = checkTypedNumber(range, shown);
                            FUZZ_CHECK(again.verdict == CardNumberVerdict::accepted && again.text == shown,
                                       "what the card shows does not read back as itself");
                            const CardNumberEntry typed = checkTypedNumber(range, card->value);
                            if (typed.verdict == CardNumberVerdict::accepted)
                                FUZZ_CHECK(shownNumber(range, typed.text) == typed.text,
                                           "an accepted number shows otherwise");
                        }

    for (const UnpairedLoopCard& unpaired : findUnpairedLoops(field)) {
        FUZZ_CHECK(unpaired.row >= 0 && unpaired.row < static_cast<int>(rows.size()) && unpaired.slot >= 0 &&
                       unpaired.slot < static_cast<int>(rows[unpaired.row].size()),
                   "an unpaired loop card off the field");
        const auto& card = rows[unpaired.row][unpaired.slot];
        FUZZ_CHECK(card && DeviceManager::getInstance()->getCardCode(card->index, card->tab).loop ==
                               unpaired.loop,
                   "an unpaired loop card that is no such card");
    }
    return 0;
}
