#include "engine/MessageBox.h"

#include "engine/Director.h"
#include "engine/Platform.h"
#include "engine/Scheduler.h"

#include <condition_variable>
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

// A worker's wait for its box: over when the box has been closed, or when the function that was
// to show it is dropped unrun (the engine was reset, the application ended).
class BoxWait {
  public:
    void end() {
        {
            const std::lock_guard lock(mutex_);
            over_ = true;
        }
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return over_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool over_ = false;
};

// Ends the wait when the last copy of the posted function goes, whether it ran or not.
class EndsWait {
  public:
    explicit EndsWait(std::shared_ptr<BoxWait> wait) : wait_(std::move(wait)) {}
    ~EndsWait() { wait_->end(); }
    EndsWait(const EndsWait&) = delete;
    EndsWait& operator=(const EndsWait&) = delete;

  private:
    std::shared_ptr<BoxWait> wait_;
};

} // namespace

void MessageBox(const std::string& text, const std::string& title) {
    if (std::this_thread::get_id() == mainThread) {
        present(text, title);
        return;
    }
    // Boxes belong to the window's thread. This one waits until the box is closed, so that what
    // it does next still comes after the box.
    auto wait = std::make_shared<BoxWait>();
    {
        auto ends = std::make_shared<EndsWait>(wait);
        Director::getInstance()->getScheduler()->performFunctionInCocosThread(
            [ends = std::move(ends), text, title] { present(text, title); });
    }
    wait->wait();
}

void setMessagePresenter(MessagePresenter newPresenter) {
    std::lock_guard lock(presenterMutex);
    presenter = std::move(newPresenter);
}

} // namespace engine
