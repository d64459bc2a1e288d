// A message box asked for on a worker thread: the window's thread shows it, the worker waits for
// it to close, and a box that can no longer be shown never leaves the worker waiting.
#include "engine/Director.h"
#include "engine/MessageBox.h"
#include "engine/Scheduler.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// Runs frames until `done`, for at most ten seconds, so that a fault fails instead of hanging.
bool runFramesUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Director::getInstance()->mainLoop(1.0f / 60);
        std::this_thread::yield();
    }
    return true;
}

class MessageBoxThreadTest : public ::testing::Test {
  protected:
    void SetUp() override { Director::getInstance()->reset(); }
    void TearDown() override {
        setMessagePresenter({});
        Director::getInstance()->reset();
    }
};

} // namespace

TEST_F(MessageBoxThreadTest, AWorkersBoxIsShownOnTheMainThreadAndTheWorkerWaitsForIt) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> returned{false};
    std::atomic<int> shown{0};
    bool shownOnMain = false;
    bool workerWaited = false;
    std::vector<std::pair<std::string, std::string>> boxes;
    setMessagePresenter([&](const std::string& text, const std::string& title) {
        shownOnMain = std::this_thread::get_id() == mainThread;
        workerWaited = !returned.load();
        boxes.emplace_back(title, text);
        shown.fetch_add(1);
    });
    std::thread worker([&] {
        MessageBox("Port 20002 is in use.", "Conflict");
        returned.store(true);
    });
    EXPECT_TRUE(runFramesUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(shown.load(), 1);
    EXPECT_TRUE(shownOnMain);
    EXPECT_TRUE(workerWaited);
    EXPECT_EQ(boxes,
              (std::vector<std::pair<std::string, std::string>>{{"Conflict", "Port 20002 is in use."}}));

    // On the main thread itself the box is shown at once.
    MessageBox("now", "here");
    EXPECT_EQ(shown.load(), 2);
}

// The app ends (or the engine is reset) while a worker waits for its box: the box is never
// shown and the worker goes on.
TEST_F(MessageBoxThreadTest, ABoxDroppedUnshownReleasesTheWorker) {
    std::atomic<int> shown{0};
    setMessagePresenter([&](const std::string&, const std::string&) { shown.fetch_add(1); });
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        MessageBox("text", "title");
        returned.store(true);
    });
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!scheduler->hasPendingFunctions() && !returned.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    Director::getInstance()->reset();
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(shown.load(), 0);
}
