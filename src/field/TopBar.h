#pragma once

#include "engine/Types.h"

#include <functional>
#include <string>

namespace engine {
class Label;
class LayerColor;
class Node;
class Sprite;
} // namespace engine

// The top of the editor: the program's title on a bar of its own over the field, undo and redo on a
// plate beside the return button, and the return button.
class TopBar {
  public:
    // The title's bar `barHeight` high right of the palette, across the top of the field.
    TopBar(engine::Node& host, const engine::Size& designSize, float paletteWidth, float barHeight);
    TopBar(const TopBar&) = delete;
    TopBar& operator=(const TopBar&) = delete;

    // The buttons' touches; after the plates take their own.
    void listen();
    // Greyed out, a button takes a touch but neither dims nor acts.
    void refreshUndoButtons(bool canUndo, bool canRedo);
    // A long title is cut, whole characters at a time, and ends in an ellipsis.
    void refreshTitle(const std::string& title);

    std::function<void()> onUndo;
    std::function<void()> onRedo;
    std::function<bool()> canUndo;
    std::function<bool()> canRedo;
    // The return button, pressed once.
    std::function<void()> onReturn;

    engine::Sprite* undoPlate = nullptr;
    engine::Sprite* undoButton = nullptr;
    engine::Sprite* redoButton = nullptr;
    engine::Label* titleLabel = nullptr;
    engine::LayerColor* titleBar = nullptr;
    engine::Sprite* returnBack = nullptr;
    engine::Sprite* returnButton = nullptr;

  private:
    engine::Node& host_;
};
