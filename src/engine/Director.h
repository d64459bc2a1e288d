#pragma once

#include "engine/Ref.h"
#include "engine/Types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class ActionManager;
class EventDispatcher;
class GLView;
class RenderTexture;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

// The one director: owns the running scene, the scheduler, the action manager, the event
// dispatcher and the texture cache, and runs one frame per mainLoop call. Main thread only.
class Director {
  public:
    static Director* getInstance();

    // --- the view ------------------------------------------------------------------------------
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return view_; }
    // The view's renderer, or the one installed by RenderTexture while it is drawing; null
    // without a view.
    Renderer* getRenderer() const;
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    void setClearColor(const Color4B& color) { clearColor_ = color; }

    // --- scenes --------------------------------------------------------------------------------
    // Enters the first scene at once.
    void runWithScene(Scene* scene);
    // The scene (or a transition to it) takes over at the start of the next frame's drawing; the
    // old one then exits and is cleaned up. Asked during a transition, it waits for its end.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return runningScene_; }
    bool isInTransition() const;

    // --- time ----------------------------------------------------------------------------------
    void setAnimationInterval(float seconds);
    float getAnimationInterval() const { return animationInterval_; }
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animating_; }
    void setDisplayStats(bool show) { displayStats_ = show; }
    bool isDisplayStats() const { return displayStats_; }
    // Frames drawn since the start or the last reset: 64 bits, which 60 frames a second never fill.
    std::uint64_t getTotalFrames() const { return totalFrames_; }
    // Tests only: frames counted so far, to start the count near where it ends.
    void setTotalFramesForTest(std::uint64_t frames) { totalFrames_ = frames; }

    void setContentScaleFactor(float factor);
    float getContentScaleFactor() const { return contentScaleFactor_; }

    TextureCache* getTextureCache() const { return textureCache_; }
    Scheduler* getScheduler() const { return scheduler_; }
    ActionManager* getActionManager() const { return actionManager_; }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_; }

    // --- the frame -----------------------------------------------------------------------------
    // One frame, called by the backend's run loop (and by tests with a fixed step): run posted
    // functions, actions and scheduled callbacks, switch scenes, draw the running scene through
    // the view's renderer, write pending render-texture files and call their callbacks, then
    // drain the autorelease pool. Does nothing but drain the pool while animation is stopped.
    void mainLoop(float dt);
    // Whether the next mainLoop would change anything on screen: running actions, scheduled
    // callbacks, posted functions, a scene change, pending file writes, or a change reported by
    // setNeedsRedraw (input dispatch, window resize, exposure). False while animation is stopped.
    bool needsRedraw() const;
    void setNeedsRedraw() { dirty_ = true; }
    // A frame at `when` on the steady clock, for work that waits for a time rather than for input
    // (needsRedraw turns true then). The earliest request still to come counts.
    void requestFrameAt(std::chrono::steady_clock::time_point when);
    // The earliest requested frame not yet drawn, for a backend that sleeps until something happens.
    std::optional<std::chrono::steady_clock::time_point> getRequestedFrameTime() const {
        return frameRequest_;
    }

    // RenderTexture::saveToFile: `job` runs after the next frame's drawing.
    void addPostDrawJob(std::function<void()> job);

    // Ends and releases the scenes, listeners, actions, timers, textures and the view, and
    // drains the pool: what a test does between cases and the backend does at exit.
    void reset();
    // Asks the backend's loop to close the window and stop.
    void end();
    bool isEnding() const { return ending_; }

    // RenderTexture redirects drawing while it is between begin() and end().
    void setRendererOverride(Renderer* renderer) { rendererOverride_ = renderer; }

  private:
    Director();
    void setNextScene();
    void drawScene();

    GLView* view_ = nullptr;
    Scene* runningScene_ = nullptr;
    Scene* nextScene_ = nullptr;
    Scene* afterTransition_ = nullptr;
    Scheduler* scheduler_ = nullptr;
    ActionManager* actionManager_ = nullptr;
    EventDispatcher* eventDispatcher_ = nullptr;
    TextureCache* textureCache_ = nullptr;
    Renderer* rendererOverride_ = nullptr;
    std::vector<std::function<void()>> postDrawJobs_;
    Color4B clearColor_{0, 0, 0, 255};
    float animationInterval_ = 1.0f / 60;
    float contentScaleFactor_ = 1.0f;
    bool animating_ = true;
    bool displayStats_ = false;
    bool dirty_ = true;
    std::optional<std::chrono::steady_clock::time_point> frameRequest_;
    bool ending_ = false;
    std::uint64_t totalFrames_ = 0;
};

} // namespace engine
