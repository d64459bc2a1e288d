#pragma once

#include "engine/Node.h"

#include <functional>
#include <string>

namespace engine {
class Sprite;
class Label;
class Layer;
} // namespace engine

// A modal confirmation over the whole design area: a message on a window picture with OK and
// Cancel. Every listener swallows, so nothing behind it can be touched while it is shown; Escape
// is Cancel.
class AlertView : public engine::Node {
  public:
    using Callback = std::function<void(AlertView*)>;

    static AlertView* create(const std::string& message);
    ~AlertView() override;
    bool initWithMessage(const std::string& message);

    // Empties the callbacks and fades out in 0.05 s, then leaves the parent.
    void close();

    Callback okCallback;
    Callback cancelCallback;
    Callback outsideCallback; // a touch that began outside the window ended

    engine::Layer* background = nullptr;
    engine::Sprite* window = nullptr;
    engine::Sprite* okButton = nullptr;
    engine::Sprite* cancelButton = nullptr;
    engine::Label* message = nullptr;
};
