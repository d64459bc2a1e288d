#pragma once

#include <functional>
#include <string>

namespace engine {

// Shows a modal message box and returns when it is closed. Goes to the installed presenter, or
// to the platform when none is installed; tests install a presenter that records.
void MessageBox(const std::string& text, const std::string& title);

using MessagePresenter = std::function<void(const std::string& text, const std::string& title)>;
void setMessagePresenter(MessagePresenter presenter);

} // namespace engine
