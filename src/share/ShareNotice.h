#pragma once

#include "engine/Layer.h"

#include <functional>
#include <string>

namespace engine {
class Label;
class LayerColor;
} // namespace engine

// A card over the screen that says what came of sharing, printing or taking programs in: the
// message, and when files went into the shared folder, where that is and a button that opens it
// in the system's file manager. It takes every touch while it is shown; a tap beside its button,
// or Escape, closes it.
class ShareNotice : public engine::Layer {
  public:
    // `folder` empty: no folder line and no button.
    static ShareNotice* create(const std::string& message, const std::string& folder);
    bool init(const std::string& message, const std::string& folder);

    // Opens the shared folder; the platform's URL opener unless replaced (tests).
    static void setFolderOpener(std::function<bool(const std::string& url)> opener);

    void close();

    engine::LayerColor* panel = nullptr;
    engine::Label* messageLabel = nullptr;
    engine::Label* folderLabel = nullptr;
    // The "Open folder" button; null without a folder.
    engine::LayerColor* openButton = nullptr;
    std::function<void()> onClosed;

  private:
    std::string folder_;
};
