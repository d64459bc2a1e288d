/*
 * Walks each placed card in row and slot order, feeding loop starts and ends into a LoopNesting
 * made for this walk, and reports each card it cannot pair. An end that close refuses is reported
 * itself; starts handed back through the abandoned list, and starts still open after the last row,
 * are reported as lacking an end. Those reports arrive out of field order, hence the final sort.
 */
#include "cards/UnpairedLoops.h"

#include "cards/DeviceManager.h"
#include "cards/LoopNesting.h"

#include <algorithm>

namespace {

// Rebuilds the opening mark from the loop's kind, since the open loop keeps no mark of its own.
UnpairedLoopCard lackingEnd(const LoopNesting::Loop& loop) {
    return {loop.row, loop.slot, {LoopEdge::opens, loop.kind}, UnpairedLoopCard::Fault::startWithoutEnd};
}

} // namespace

std::vector<UnpairedLoopCard> findUnpairedLoops(const CardField& field) {
    const DeviceManager* devices = DeviceManager::getInstance();
    std::vector<UnpairedLoopCard> unpaired;
    std::vector<LoopNesting::Loop> abandoned;
    LoopNesting nesting;
    const int rows = field.rowCount();
    for (int row = 0; row < rows; ++row) {
        const int slots = field.slotCount(row);
        for (int slot = 0; slot < slots; ++slot) {
            const std::optional<PlacedCard> card = field.placedCard(row, slot);
            if (!card) continue;
            const LoopMark mark = devices->getCardCode(card->index, card->tab).loop;
            if (mark.edge == LoopEdge::opens) {
                nesting.open(mark.kind, row, slot);
            } else if (mark.edge == LoopEdge::closes) {
                // Cleared before each close so only the starts dropped by this close get reported.
                abandoned.clear();
                if (!nesting.close(mark.kind, &abandoned))
                    unpaired.push_back({row, slot, mark, UnpairedLoopCard::Fault::endWithoutStart});
                for (const LoopNesting::Loop& loop : abandoned)
                    unpaired.push_back(lackingEnd(loop));
            }
        }
    }
    for (const LoopNesting::Loop& loop : nesting.openLoops())
        unpaired.push_back(lackingEnd(loop));
    std::sort(unpaired.begin(), unpaired.end(), [](const UnpairedLoopCard& a, const UnpairedLoopCard& b) {
        return a.row != b.row ? a.row < b.row : a.slot < b.slot;
    });
    return unpaired;
}
