#pragma once

#include "engine/EditBox.h"
#include "program/Card.h"

#include <functional>
#include <string>

namespace engine {
class Label;
class Layer;
class Node;
} // namespace engine

class InputCardSprite;

// The entry of a number card's number: the editor dimmed, the card's picture at its place, a
// one-line box over its number and, under the card, the numbers the card takes. A tap anywhere or
// the return key ends it: a number in the card's range, rounded to its step, is the card's new
// number; anything else shakes the entry, which stays open and says why over the card. Escape
// closes it and the card keeps its number.
class NumberEntry : public engine::ui::EditBoxDelegate {
  public:
    explicit NumberEntry(engine::Node& host);
    NumberEntry(const NumberEntry&) = delete;
    NumberEntry& operator=(const NumberEntry&) = delete;

    // Opens the entry over a number card on the field; nothing for a card without a number box.
    void openNumberEditor(InputCardSprite* card, program::CardId id);
    void applyNumber(engine::ui::EditBox* editBox);
    // Ends the entry and leaves the card's number as it is.
    void closeNumberEditor(engine::ui::EditBox* editBox);
    // Closes the entry (Escape); the card keeps its number.
    void cancelNumberEntry();

    // EditBoxDelegate: the return key ends the entry; Escape closes it keeping the number.
    void editBoxReturn(engine::ui::EditBox* editBox) override;
    void editBoxEditingDidCancel(engine::ui::EditBox* editBox) override;

    // A number accepted for a card.
    std::function<void(program::CardId, std::string)> onNumber;

    InputCardSprite* numberEditCard = nullptr;
    engine::Layer* numberEditOverlay = nullptr;
    // Children of the overlay while it is open.
    engine::Label* rangeLabel = nullptr;
    engine::Label* noticeLabel = nullptr;

  private:
    engine::Node& host_;
    program::CardId card_ = program::kNoCard;
};
