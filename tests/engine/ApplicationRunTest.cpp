// The main loop on the dummy video driver: start-up order, the platform while running, a
// function posted from another thread that ends the loop, and failure to start.
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "engine/sdl/GLViewImpl.h"
#include "engine/sdl/SdlPlatform.h"
#include "support/ProcessTime.h"

#include <SDL.h>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace engine;

namespace {

class EndingApp : public Application {
  public:
    explicit EndingApp(bool succeed) : succeed_(succeed) {}
    void initGLContextAttrs() override { calls.push_back("attrs"); }
    bool applicationDidFinishLaunching() override {
        calls.push_back("launch");
        platformWasSdl = dynamic_cast<SdlPlatform*>(getPlatform()) != nullptr;
        if (!succeed_) return false;
        Director* director = Director::getInstance();
        director->setOpenGLView(GLViewImpl::createHeadless(320, 240));
        director->runWithScene(Scene::create());
        // Another thread asks the loop to stop; the request runs on the main thread.
        worker = std::thread([] {
            Director::getInstance()->getScheduler()->performFunctionInCocosThread(
                [] { Director::getInstance()->end(); });
        });
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    std::vector<std::string> calls;
    bool platformWasSdl = false;
    std::thread worker;

  private:
    bool succeed_;
};

TEST(ApplicationRun, RunsUntilAPostedFunctionEndsIt) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    EndingApp app(true);
    EXPECT_EQ(Application::getInstance(), &app);
    EXPECT_EQ(app.run(), 0);
    app.worker.join();
    EXPECT_EQ(app.calls, (std::vector<std::string>{"attrs", "launch"}));
    EXPECT_TRUE(app.platformWasSdl);
    EXPECT_EQ(getPlatform(), nullptr); // put back as it was
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
}

// Work that waits for a time: the loop sleeps until the frame asked for, draws it then, and draws
// nothing in between.
class WaitingApp : public Application {
  public:
    void initGLContextAttrs() override {}
    bool applicationDidFinishLaunching() override {
        hadAudio = getAudio() != nullptr;
        Director* director = Director::getInstance();
        director->setOpenGLView(GLViewImpl::createHeadless(320, 240));
        director->runWithScene(Scene::create());
        due = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        director->requestFrameAt(due);
        director->getScheduler()->scheduleFollowingFrames(
            [this](float) {
                ++frames;
                if (std::chrono::steady_clock::now() < due) return;
                drawnAt = std::chrono::steady_clock::now();
                Director::getInstance()->getScheduler()->unschedule("wait", this);
                Director::getInstance()->end();
            },
            this, "wait");
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    std::chrono::steady_clock::time_point due;
    std::chrono::steady_clock::time_point drawnAt;
    int frames = 0;
    bool hadAudio = false;
};

TEST(ApplicationRun, SleepsUntilTheFrameAskedForAndHasSoundMeanwhile) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    WaitingApp app;
    EXPECT_EQ(app.run(), 0);
    EXPECT_GE(app.drawnAt, app.due);
    // The first frame, the one asked for, and at most a couple woken by the window's own events.
    EXPECT_LE(app.frames, 4);
    EXPECT_TRUE(app.hadAudio);
    EXPECT_EQ(getAudio(), nullptr); // put back as it was
}

// Minimised: the director draws nothing, so a frame asked for that is due must not keep the loop
// awake; it sleeps until the window is closed.
class MinimisedApp : public Application {
  public:
    void initGLContextAttrs() override {}
    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        director->setOpenGLView(GLViewImpl::createHeadless(320, 240));
        director->runWithScene(Scene::create());
        director->stopAnimation();
        director->requestFrameAt(std::chrono::steady_clock::now() - std::chrono::milliseconds(1));
        // Only the wait is measured: starting and ending SDL and its audio are not the loop's doing.
        closer = std::thread([this] {
            const double before = testing_support::processCpuSeconds();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            idleCpu = testing_support::processCpuSeconds() - before;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        });
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    std::thread closer;
    double idleCpu = 0;
};

TEST(ApplicationRun, AMinimisedWindowSleepsThoughAFrameIsDue) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    MinimisedApp app;
    EXPECT_EQ(app.run(), 0);
    app.closer.join();
    // Asleep it uses next to nothing; a loop that spun would use most of the 0.5 s it waited.
    EXPECT_LT(app.idleCpu, 0.08) << app.idleCpu;
}

TEST(ApplicationRun, FailedStartUpEndsWithAnError) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    EndingApp app(false);
    EXPECT_EQ(app.run(), 1);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"attrs", "launch"}));
}

TEST(ApplicationRun, InstanceIsTheLiveApplication) {
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        EndingApp app(false);
        EXPECT_EQ(Application::getInstance(), &app);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}

} // namespace
