#include "engine/MessageBox.h"

#include "engine/Platform.h"

#include <mutex>

namespace engine {

namespace {
std::mutex presenterMutex;
MessagePresenter presenter;
} // namespace

void MessageBox(const std::string& text, const std::string& title) {
    MessagePresenter current;
    {
        std::lock_guard lock(presenterMutex);
        current = presenter;
    }
    if (current) {
        current(text, title);
    } else if (Platform* platform = getPlatform()) {
        platform->showMessageBox(text, title);
    }
}

void setMessagePresenter(MessagePresenter newPresenter) {
    std::lock_guard lock(presenterMutex);
    presenter = std::move(newPresenter);
}

} // namespace engine
