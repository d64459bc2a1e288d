#pragma once

// The generator's program for a field of one card a row, typed into a board on screen as Run types
// it (break, stop code, prologue, rows, epilogue), and the rows found from input offsets as the
// editor finds them.
#include "cards/DeviceManager.h"
#include "cards/ProgramGenerator.h"
#include "sim/SimBoard.h"
#include "support/FakeCardField.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sim_test {

inline constexpr int kBasic = static_cast<int>(CardSet::basic);
inline constexpr int kPaprika = static_cast<int>(CardSet::paprika);
inline constexpr int kFull = static_cast<int>(CardSet::full);

struct Card {
    int tab;
    int index;
    std::string value = {};
};

inline const Card kLedOn{kBasic, 0};
inline const Card kLedOff{kBasic, 1};
inline const Card kWait1{kBasic, 2};
inline const Card kWait3{kBasic, 3};
inline const Card kLoopStart{kBasic, 4};
inline const Card kLoopEnd{kBasic, 5};
inline const Card kForward{kPaprika, 0};
inline const Card kServo3Left{kPaprika, 9};
inline const Card kBeep{kFull, 3};
inline const Card kFor3{kFull, 4};
inline const Card kNext3{kFull, 5};
inline Card waitFor(const std::string& seconds) {
    return {kFull, 2, seconds};
}
inline Card forAny(const std::string& count) {
    return {kFull, 8, count};
}
inline const Card kNextAny{kFull, 9};

inline std::string targetName(Target target) {
    return target == Target::jam ? "jam" : "latte";
}

class GeneratedProgram {
  public:
    GeneratedProgram(Target target, const std::vector<Card>& cards) {
        std::vector<testing_support::FakeCardField::Row> rows;
        for (const Card& card : cards)
            rows.push_back({PlacedCard{card.tab, card.index, card.value}});
        const testing_support::FakeCardField field(std::move(rows));
        DeviceManager* devices = DeviceManager::getInstance();
        devices->target = static_cast<int>(target);
        ProgramGenerator generator(field);
        while (const std::optional<TextChunk> chunk = generator.next()) {
            if (generator.lastRow() >= 0)
                rows_.push_back({text.size(), text.size() + chunk->text.size(), generator.lastRow()});
            text += chunk->text;
        }
        devices->init();
    }

    // Types the whole text, as the Simulator's link does (no advance).
    void typeInto(sim::SimBoard& board) {
        base_ = board.receivedCount();
        for (const char c : text)
            board.receive(c);
    }
    // The row whose line arrived at `offset`; -1 for none.
    int rowAt(std::optional<std::size_t> offset) const {
        if (!offset || *offset < base_) return -1;
        for (const Row& row : rows_)
            if (*offset - base_ >= row.begin && *offset - base_ < row.end) return row.row;
        return -1;
    }

    std::string text;

  private:
    struct Row {
        std::size_t begin;
        std::size_t end;
        int row;
    };
    std::vector<Row> rows_;
    std::size_t base_ = 0;
};

// The target's stop sequence as Stop types it: the break, then the stop code.
inline std::string stopSequence(Target target) {
    DeviceManager* devices = DeviceManager::getInstance();
    devices->target = static_cast<int>(target);
    const std::string text = devices->getBreakCode().text + devices->getStopCode().text;
    devices->init();
    return text;
}

} // namespace sim_test
