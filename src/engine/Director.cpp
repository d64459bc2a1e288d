/*
 * Runs the frame and the scene lifecycle for the director singleton. replaceScene only records the
 * new scene: it goes in nextScene_, or in afterTransition_ while a transition runs. mainLoop
 * applies it in setNextScene after actions and scheduled callbacks, just before drawing. dirty_,
 * pending scenes and jobs, and frameRequest_ feed needsRedraw, which tells a backend when a frame
 * is worth drawing. reset tears down the scenes and subsystems and restores every default.
 */
#include "engine/Director.h"

#include "engine/ActionManager.h"
#include "engine/AutoreleasePool.h"
#include "engine/EventDispatcher.h"
#include "engine/GLView.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "engine/TextureCache.h"
#include "engine/TransitionScene.h"

namespace engine {

Director* Director::getInstance() {
    // Never destroyed: nodes released during static destruction still reach it.
    static Director* instance = new Director();
    return instance;
}

Director::Director() {
    // Created once with the singleton and never deleted, like the director itself.
    scheduler_ = new Scheduler();
    actionManager_ = new ActionManager();
    eventDispatcher_ = new EventDispatcher();
    textureCache_ = new TextureCache();
}

void Director::setOpenGLView(GLView* view) {
    if (view == view_) return;
    // The director keeps one reference on its view; null drops it.
    if (view) view->retain();
    if (view_) view_->release();
    view_ = view;
    dirty_ = true;
}

Renderer* Director::getRenderer() const {
    if (rendererOverride_) return rendererOverride_;
    return view_ ? view_->getRenderer() : nullptr;
}

Size Director::getWinSize() const {
    // Without a view, the sizes fall back to 1024 by 768 with the origin at zero.
    return view_ ? view_->getDesignResolutionSize() : Size(1024, 768);
}
Size Director::getVisibleSize() const {
    return view_ ? view_->getVisibleSize() : getWinSize();
}
Vec2 Director::getVisibleOrigin() const {
    return view_ ? view_->getVisibleOrigin() : Vec2::ZERO;
}

void Director::runWithScene(Scene* scene) {
    // Ignored once a scene runs; replaceScene changes it then. The scene is retained and entered
    // at once.
    if (!scene || runningScene_) return;
    scene->retain();
    runningScene_ = scene;
    runningScene_->onEnter();
    dirty_ = true;
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (!runningScene_) {
        runWithScene(scene);
        return;
    }
    // Asking again for the pending scene changes nothing and keeps its single retain.
    if (scene == nextScene_) return;
    // During a transition, any scene but the transition's incoming one is parked. A later request
    // replaces and releases an earlier parked one, so the last request wins.
    if (auto* transition = dynamic_cast<TransitionScene*>(runningScene_);
        transition && scene != transition->getInScene()) {
        // Swapping mid-slide would leave the sliding scenes half entered.
        scene->retain();
        if (afterTransition_) afterTransition_->release();
        afterTransition_ = scene;
        return;
    }
    scene->retain();
    // A second replaceScene before the next frame replaces the first, which is never shown.
    if (nextScene_) nextScene_->release();
    nextScene_ = scene;
    dirty_ = true;
}

bool Director::isInTransition() const {
    return dynamic_cast<TransitionScene*>(runningScene_) != nullptr;
}

void Director::setNextScene() {
    Scene* next = nextScene_;
    nextScene_ = nullptr;
    Scene* previous = runningScene_;
    // Taken before runningScene_ changes.
    const bool runningIsTransition = dynamic_cast<TransitionScene*>(previous) != nullptr;
    auto* transition = dynamic_cast<TransitionScene*>(next);
    if (transition) {
        // The old scene keeps running under the transition, which ends it when done.
        transition->setOutScene(previous);
    } else if (previous) {
        previous->onExit();
        previous->cleanup();
    }
    runningScene_ = next;
    // A transition has entered its new scene already.
    if (!runningIsTransition) next->onEnter();
    // Drops the director's reference only after the old scene has exited and been cleaned up.
    if (previous) previous->release();
    // When a transition hands over, the parked scene becomes pending and takes over on the
    // following frame.
    if (runningIsTransition && afterTransition_) {
        nextScene_ = afterTransition_;
        afterTransition_ = nullptr;
    }
}

void Director::setAnimationInterval(float seconds) {
    // Non-positive intervals are ignored.
    if (seconds > 0.0f) animationInterval_ = seconds;
}

void Director::startAnimation() {
    animating_ = true;
    dirty_ = true;
}

void Director::stopAnimation() {
    animating_ = false;
}

void Director::setContentScaleFactor(float factor) {
    // Ignores non-positive and unchanged factors, so a redraw is asked for only on a real change.
    if (factor > 0.0f && factor != contentScaleFactor_) {
        contentScaleFactor_ = factor;
        dirty_ = true;
    }
}

void Director::drawScene() {
    Renderer* renderer = view_ ? view_->getRenderer() : nullptr;
    if (!renderer) return;
    // Reset at the start of each frame so no scissor left from the last frame clips this one.
    view_->resetScissorState();
    renderer->beginFrame(clearColor_);
    if (runningScene_) runningScene_->visit(renderer, AffineTransform::IDENTITY, 0);
    if (view_->isScissorEnabled()) {
        renderer->clearScissor();
        view_->resetScissorState();
    }
    renderer->endFrame();
}

void Director::mainLoop(float dt) {
    if (animating_) {
        // Cleared before the work, so anything this frame marks dirty asks for one more frame.
        dirty_ = false;
        // This frame answers every request that is due; callbacks may ask again.
        if (frameRequest_ && std::chrono::steady_clock::now() >= *frameRequest_) frameRequest_.reset();
        // Updates run before the scene switch, so a replaceScene made by an action or callback
        // takes effect in this frame's drawing.
        scheduler_->runFunctionsToBePerformed();
        actionManager_->update(dt);
        scheduler_->update(dt);
        if (nextScene_) setNextScene();
        drawScene();
        // Jobs queued by these jobs wait for the next frame.
        std::vector<std::function<void()>> jobs;
        jobs.swap(postDrawJobs_);
        for (auto& job : jobs)
            job();
        // Counts only frames drawn while animating.
        ++totalFrames_;
    }
    // Drained on every call, even while animation is stopped.
    AutoreleasePool::getInstance()->clear();
}

bool Director::needsRedraw() const {
    if (!animating_) return false;
    // Any one of these reasons is enough. The frame-request test matches the one mainLoop uses to
    // clear the request.
    return dirty_ || nextScene_ || afterTransition_ || !postDrawJobs_.empty() ||
           actionManager_->hasRunningActions() || scheduler_->hasActiveCallbacks() ||
           scheduler_->hasPendingFunctions() ||
           (frameRequest_ && std::chrono::steady_clock::now() >= *frameRequest_);
}

void Director::requestFrameAt(std::chrono::steady_clock::time_point when) {
    // The earliest request wins. With a request at now+2s, a new one at now+1s replaces it, while
    // one at now+3s is ignored.
    if (!frameRequest_ || when < *frameRequest_) frameRequest_ = when;
}

void Director::addPostDrawJob(std::function<void()> job) {
    postDrawJobs_.push_back(std::move(job));
    dirty_ = true;
}

void Director::reset() {
    frameRequest_.reset();
    // Pending scenes were never entered, so they are only released.
    for (Scene** pending : {&nextScene_, &afterTransition_}) {
        if (*pending) (*pending)->release();
        *pending = nullptr;
    }
    if (runningScene_) {
        Scene* scene = runningScene_;
        // Cleared before onExit, so code run during the exit sees no running scene.
        runningScene_ = nullptr;
        scene->onExit();
        scene->cleanup();
        scene->release();
    }
    postDrawJobs_.clear();
    eventDispatcher_->removeAllEventListeners();
    eventDispatcher_->setInputEnabled(true);
    actionManager_->removeAllActions();
    scheduler_->unscheduleAll();
    textureCache_->removeAllTextures();
    // Drops the director's reference on the view.
    setOpenGLView(nullptr);
    rendererOverride_ = nullptr;
    animating_ = true;
    ending_ = false;
    dirty_ = true;
    totalFrames_ = 0;
    contentScaleFactor_ = 1.0f;
    animationInterval_ = 1.0f / 60;
    clearColor_ = Color4B(0, 0, 0, 255);
    // Releasing may autorelease more; drain until nothing is left.
    AutoreleasePool* pool = AutoreleasePool::getInstance();
    while (pool->size() > 0)
        pool->clear();
    // Runs again after the pool is drained, so no listener registered during the releases above
    // remains.
    eventDispatcher_->removeAllEventListeners();
}

void Director::end() {
    // Set before the view is told, so isEnding is already true inside anything view->end triggers.
    ending_ = true;
    if (view_) view_->end();
}

} // namespace engine
