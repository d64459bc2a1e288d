#pragma once

#include "cards/ProgramGenerator.h"

#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace testing_support {

// A field made of fixed rows. It remembers which rows were read (through slotCount or placedCard),
// so a test can show that a walk stopped before reading the next row. Safe to read from a worker
// thread while the test thread asks for the counts.
class FakeCardField : public CardField {
  public:
    using Row = std::vector<std::optional<PlacedCard>>;

    FakeCardField() = default;
    explicit FakeCardField(std::vector<Row> rows) : rows_(std::move(rows)) {}

    // A field of `count` rows with one empty slot each, as the editor lays out a fresh field.
    static FakeCardField empty(int count) {
        return FakeCardField(std::vector<Row>(count, Row{std::nullopt}));
    }

    int rowCount() const override { return static_cast<int>(rows_.size()); }

    int slotCount(int row) const override {
        noteRead(row);
        return static_cast<int>(rows_.at(row).size());
    }

    std::optional<PlacedCard> placedCard(int row, int slot) const override {
        noteRead(row);
        return rows_.at(row).at(slot);
    }

    // Number of different rows read since construction or the last clearReads().
    int rowsRead() const {
        const std::lock_guard lock(mutex_);
        return static_cast<int>(read_.size());
    }
    // Highest row index read, or -1 when none was.
    int lastRowRead() const {
        const std::lock_guard lock(mutex_);
        return read_.empty() ? -1 : *read_.rbegin();
    }
    // Every call of slotCount and placedCard, counted.
    int readCalls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    bool wasRead(int row) const {
        const std::lock_guard lock(mutex_);
        return read_.count(row) != 0;
    }
    void clearReads() {
        const std::lock_guard lock(mutex_);
        read_.clear();
        calls_ = 0;
    }

    FakeCardField(const FakeCardField& other) : rows_(other.rows_) {}
    FakeCardField& operator=(const FakeCardField& other) {
        rows_ = other.rows_;
        clearReads();
        return *this;
    }

  private:
    void noteRead(int row) const {
        const std::lock_guard lock(mutex_);
        read_.insert(row);
        ++calls_;
    }

    std::vector<Row> rows_;
    mutable std::mutex mutex_;
    mutable std::set<int> read_;
    mutable int calls_ = 0;
};

} // namespace testing_support
