#pragma once

#include <functional>
#include <string>

namespace engine {

// Shows a modal message box and returns when it is closed. Goes to the installed presenter, or
// to the platform when none is installed; tests install a presenter that records. Either runs on
// the main thread: asked for on another thread, the box is shown at the next frame while the
// caller waits, and a box that can no longer be shown (the engine reset, the application ended)
// lets the caller go on at once.
void MessageBox(const std::string& text, const std::string& title);

using MessagePresenter = std::function<void(const std::string& text, const std::string& title)>;
void setMessagePresenter(MessagePresenter presenter);

} // namespace engine
