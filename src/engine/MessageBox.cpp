#include "engine/MessageBox.h"

#include "engine/Director.h"
#include "engine/Platform.h"
#include "engine/Scheduler.h"

#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace engine {

namespace {

std::mutex presenterMutex;
MessagePresenter presenter;

// Set while the program starts, before main: the thread that owns the window.
const std::thread::id mainThread = std::this_thread::get_id();

void present(const std::string& text, const std::string& title) {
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

} // namespace

void MessageBox(const std::string& text, const std::string& title) {
    if (std::this_thread::get_id() == mainThread) {
        present(text, title);
        return;
    }
    // Boxes belong to the window's thread. This one waits until the box is closed, so that what
    // it does next still comes after the box.
    // The wait is also over when the function is dropped unrun (the engine was reset, the
    // application ended): its promise goes unkept, which ends the wait as well.
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> over = closed->get_future();
    // Only the function holds the promise.
    Director::getInstance()->getScheduler()->performFunctionInCocosThread(
        [closed = std::move(closed), text, title] {
            present(text, title);
            closed->set_value();
        });
    over.wait();
}

void setMessagePresenter(MessagePresenter newPresenter) {
    std::lock_guard lock(presenterMutex);
    presenter = std::move(newPresenter);
}

} // namespace engine
