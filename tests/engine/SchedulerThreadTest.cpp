/*
 * Tests the Scheduler's queue of functions posted from any thread, which runs on the thread that
 * calls Director::mainLoop. Each frame runs what was queued before it starts. Items queued during
 * the run wait for the next frame. A wake-up handler is called on each post.
 */
#include "engine/Director.h"
#include "engine/Scheduler.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace engine;

// Posted functions run on the main thread at the start of the next frame, each thread's in the
// order it posted them.
TEST(SchedulerThreadTest, FunctionsPostedFromSeveralThreadsKeepEachThreadsOrder) {
    Director* director = Director::getInstance();
    // Starts from a clean director, and reset() again at the end leaves none of this test's state
    // to the next test.
    director->reset();
    Scheduler* scheduler = director->getScheduler();
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::vector<int>> seen(kThreads);
    const std::thread::id mainThread = std::this_thread::get_id();
    bool allOnMain = true;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each worker posts 0 to 499 in order; the main thread must see each worker's numbers in
        // that same order.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                scheduler->performFunctionInCocosThread([&, t, i] {
                    // Records whether every posted function ran on the thread that started the
                    // test.
                    allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                    seen[t].push_back(i);
                });
        });
    }
    // Frames run while the threads post.
    while (true) {
        // Frames run while the threads are still posting, so each frame takes only part of the
        // queue.
        director->mainLoop(1.0f / 60);
        bool done = true;
        for (int t = 0; t < kThreads; ++t)
            done = done && seen[t].size() == kEach;
        if (done) break;
    }
    for (auto& thread : threads)
        thread.join();
    // One more frame after the joins, with nothing left to post, must not run anything twice.
    director->mainLoop(1.0f / 60);
    EXPECT_TRUE(allOnMain);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kEach));
        for (int i = 0; i < kEach; ++i)
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
    director->reset();
}

TEST(SchedulerThreadTest, AFunctionPostedByAPostedFunctionWaitsForTheNextFrame) {
    Director* director = Director::getInstance();
    director->reset();
    Scheduler* scheduler = director->getScheduler();
    std::vector<int> order;
    int woken = 0;
    scheduler->setWakeUpHandler([&] { ++woken; });
    scheduler->performFunctionInCocosThread([&] {
        order.push_back(1);
        // This is posted while the queue is being run, so it waits for the second frame.
        scheduler->performFunctionInCocosThread([&] { order.push_back(3); });
    });
    scheduler->performFunctionInCocosThread([&] { order.push_back(2); });
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // Three posts, three wake-ups, including the one made from inside a running function.
    EXPECT_EQ(woken, 3);
    scheduler->setWakeUpHandler(nullptr);
    director->reset();
}
