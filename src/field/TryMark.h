#pragma once

#include "engine/Ref.h"
#include "field/BoardChoice.h"

#include <functional>
#include <string>

namespace engine {
class LayerColor;
class Node;
class Sprite;
} // namespace engine

class CardSprite;
class DirectTyping;
class FieldSimulator;

// Trying one card: a small play mark on the card touched last, on the field or in the palette. A
// tap on it makes the card's effect happen at once on the chosen board: typed into the board on
// screen, or to a real board as a direct command (jam: a line without a number; latte: one
// statement in its shell). A program running there is stopped first. The mark lies in the card's
// top right corner, away from the flip button, and takes a fingertip's square there; the rest of
// the card drags, flips and takes its number as before.
class TryMark {
  public:
    TryMark(engine::Node& host, FieldSimulator& simulator, DirectTyping& typing);
    ~TryMark();
    TryMark(const TryMark&) = delete;
    TryMark& operator=(const TryMark&) = delete;

    void listen();
    // The card touched last carries the mark; null takes it away.
    void follow(CardSprite* card);
    CardSprite* card() const { return card_.get(); }
    // The card's effect on the chosen board, now.
    void tryCard(int tab, int index, const std::string& value);

    std::function<BoardChoice()> chosenBoard;
    // No board chosen: the board selector is shown.
    std::function<void()> showBoards;

    // Says a short word over the field (that a loop's start or end only makes sense in a program).
    std::function<void(const std::string&, float seconds)> tell;

    engine::Sprite* mark = nullptr;

  private:
    void showNotice();

    engine::Node& host_;
    FieldSimulator& simulator_;
    DirectTyping& typing_;
    engine::RefPtr<CardSprite> card_;
};
