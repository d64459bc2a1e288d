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

// The top of the editor: undo and redo on a plate beside the return button, the return button,
// and the program's title over the field.
class TopBar {
  public:
    TopBar(engine::Node& host, const engine::Size& designSize);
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
    engine::LayerColor* titleBacking = nullptr;
    engine::Sprite* returnBack = nullptr;
    engine::Sprite* returnButton = nullptr;

  private:
    engine::Node& host_;
};
