#pragma once

#include "engine/EventListener.h"
#include "engine/Types.h"
#include "engine/Vector.h"

#include <functional>

namespace engine {
class Label;
class Layer;
class Node;
class Sprite;
} // namespace engine

// The target button above play, and the chooser it opens: the two targets side by side above the
// button. A choice makes its target the current one at once; the editor shows it when the chooser
// has faded out.
class TargetChooser {
  public:
    TargetChooser(engine::Node& host, const engine::Size& designSize);
    TargetChooser(const TargetChooser&) = delete;
    TargetChooser& operator=(const TargetChooser&) = delete;

    void listen();
    void openTargetPopup();
    void closeTargetPopupLater();
    void closeTargetPopup();
    // The button and its name show the current target.
    void refreshButton();

    // The chooser closed (a target chosen or not): a step to undo like any other edit.
    std::function<void()> onClosed;
    // The chooser has faded out: the editor shows the current target.
    std::function<void()> onFaded;

    engine::Sprite* targetButton = nullptr;
    // The button's name, above it.
    engine::Label* buttonName() const { return targetName_; }
    engine::Layer* targetPopup = nullptr;
    engine::Vector<engine::EventListener*> targetPopupListeners;

  private:
    engine::Label* targetName_ = nullptr;
    engine::Node& host_;
    engine::Size designSize_;
};
