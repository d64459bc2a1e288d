#pragma once

// The program model on its own, laid out as the editor lays out its field: 40 rows 128 apart, the
// first one 50 below the top of a content 7.33 screens high, each row head taking cards at x 544.5,
// every card 200 by 112, the content shown from x 38 to 1919.5 at some zoom and shift. Generated text comes
// from the real generator for the current target.
#include "cards/CardCatalogue.h"
#include "cards/DeviceManager.h"
#include "cards/ProgramGenerator.h"
#include "program/Drag.h"
#include "program/Program.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace program_test {

using namespace program;

constexpr int kBasic = static_cast<int>(CardSet::basic);
constexpr int kFull = static_cast<int>(CardSet::full);
constexpr CardKind kLed1{kBasic, 0};
constexpr CardKind kLed0{kBasic, 1};
constexpr CardKind kWait1{kBasic, 2};
constexpr CardKind kLoop{kBasic, 4};
constexpr CardKind kLoopEnd{kBasic, 5};
constexpr CardKind kWaitAny{kFull, 2};
constexpr CardKind kLoopAny{kFull, 8};
constexpr int kLastRow = 39;
const float kContentHeight = static_cast<float>(768.0 * 7.33);
constexpr float kContentLeft = 38;
constexpr float kContentRight = 1919.5f;
constexpr float kCardWidth = 200;
constexpr float kCardHeight = 112;

inline Layout fieldLayout() {
    Layout layout;
    for (int i = 0; i < 40; ++i)
        layout.rowPoints.push_back({544.5f, static_cast<float>(768.0 * 7.33 - 50.0 - 128 * (i + 0.5))});
    layout.contentHeight = kContentHeight;
    layout.contentLeft = kContentLeft;
    layout.contentRight = kContentRight;
    layout.cardSize = [](CardKind) { return Extent{kCardWidth, kCardHeight}; };
    for (const auto& set : CardCatalogue::get().pictures)
        layout.cardsPerSet.push_back(static_cast<int>(set.size()));
    return layout;
}

// The field shown at a zoom, centred across the screen as a zoom about the view centre leaves it.
inline DragFrame shownAt(float zoom) {
    DragFrame frame;
    frame.zoom = zoom;
    frame.originX = 512 * (1 - zoom);
    return frame;
}

class ProgramFixture : public ::testing::Test {
  protected:
    ProgramFixture() {
        DeviceManager::getInstance()->init();
        useTarget(Target::jam);
    }
    ~ProgramFixture() override { DeviceManager::getInstance()->init(); }

    void useTarget(Target target) {
        DeviceManager::getInstance()->target = static_cast<int>(target);
        program.setTarget(static_cast<int>(target));
    }

    // A card lying loose with its centre at `at`, on top of the others, as a drop leaves it.
    CardId lay(CardKind kind, Point at) {
        const Change placed = program.place(kind, at);
        EXPECT_EQ(placed.added.size(), 1u);
        if (placed.added.empty()) return kNoCard;
        program.raise({placed.added[0]});
        return placed.added[0];
    }

    // A card snapped onto a row, as a drop onto it leaves it.
    CardId layOnRow(CardKind kind, int row, const std::string& value = {}) {
        const CardId id = lay(kind, program.snappedPosition(kind, row));
        if (!value.empty()) program.setValue(id, value);
        program.connectWhereItLies(id, frame.snapReach());
        EXPECT_EQ(program.rowCard(row), id);
        return id;
    }

    // A card let go at `at` as a drop from the palette leaves it: snapped onto a free row head
    // within reach, lying loose otherwise.
    CardId drop(CardKind kind, Point at, const std::string& value = {}) {
        const CardId id = lay(kind, at);
        if (!value.empty()) program.setValue(id, value);
        Drag drag(program, id);
        drag.putDown(frame);
        return id;
    }

    // The card on a row and those below it to the first empty row, held, moved by `delta` and put
    // down.
    void moveChain(CardId first, Point delta) {
        Drag drag(program, first);
        drag.takeChain();
        drag.move(delta, frame);
        drag.putDown(frame);
    }

    // A finger's path in steps of at most `stride` content units.
    static Change dragBy(Drag& drag, Point way, const DragFrame& frame, float stride = 4) {
        const int steps = std::max(1, static_cast<int>(std::ceil(way.length() / stride)));
        Change all;
        for (int i = 0; i < steps; ++i)
            all.append(drag.move(way * (1.0f / static_cast<float>(steps)), frame));
        return all;
    }

    const Card& card(CardId id) const {
        const Card* found = program.find(id);
        EXPECT_NE(found, nullptr);
        static const Card none;
        return found ? *found : none;
    }
    Point position(CardId id) const { return card(id).position; }
    Point rowPoint(int row) const { return program.rowPoint(row); }
    // Where a card lies on a row, moved by `off`.
    Point onRow(int row, Point off = {}) const { return program.snappedPosition(kLed1, row) + off; }

    // The card of each row, kNoCard for an empty one.
    std::vector<CardId> rows() const {
        std::vector<CardId> held;
        for (int row = 0; row < program.rowCount(); ++row)
            held.push_back(program.rowCard(row));
        return held;
    }

    // The row each card holds (-1 loose), in the program's order.
    std::vector<int> heldRows() const {
        std::vector<int> held;
        for (const Card& c : program.cards())
            held.push_back(program.heldRow(c.id));
        return held;
    }

    // Each card as a line: its kind, the row it holds (-1 loose) and the cards it is linked to, by
    // their place in the program's order.
    std::string connections() const {
        std::map<CardId, std::size_t> order;
        for (std::size_t i = 0; i < program.cards().size(); ++i)
            order[program.cards()[i].id] = i;
        std::string text;
        for (const Card& c : program.cards()) {
            text += std::to_string(c.kind.tab) + "/" + std::to_string(c.kind.index) + " row " +
                    std::to_string(program.heldRow(c.id)) + " links";
            for (const CardId linked : c.links) {
                const auto at = order.find(linked);
                text += " " + (at != order.end() ? std::to_string(at->second) : std::string("-"));
            }
            text += "\n";
        }
        return text;
    }

    // Everything the board would be told, for the current target.
    std::string text() const {
        ProgramGenerator generator(program);
        generator.reset();
        std::string all;
        while (auto chunk = generator.next())
            all += chunk->text;
        return all;
    }

    // The lines of the rows alone, without their ends.
    std::vector<std::string> lines() const {
        ProgramGenerator generator(program);
        generator.reset();
        std::vector<std::string> out;
        while (auto chunk = generator.next()) {
            if (generator.lastRow() < 0) continue;
            std::string line = chunk->text;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            out.push_back(line);
        }
        return out;
    }

    Program program{fieldLayout()};
    DragFrame frame = shownAt(1.0f);
};

} // namespace program_test
