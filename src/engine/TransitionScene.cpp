/*
 * Animates a scene change. onEnter disables input, enters the incoming scene and starts update.
 * Each update advances the elapsed time, eases the progress and lets the subclass place both
 * scenes. At the end, update puts the new scene at the origin and asks the director to replace the
 * running scene with it. visit draws the outgoing scene, then the incoming one, then the
 * transition's own children. onExit and cleanup forward to the outgoing scene and turn input back
 * on.
 */
#include "engine/TransitionScene.h"

#include "engine/Director.h"
#include "engine/EventDispatcher.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    // Fails on a null scene; Scene::init sizes the transition to the window.
    if (!scene || !Scene::init()) return false;
    // A negative duration becomes 0, and the first update then finishes at once.
    duration_ = std::max(duration, 0.0f);
    inScene_ = scene;
    return true;
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    Director::getInstance()->getEventDispatcher()->setInputEnabled(false);
    elapsed_ = 0.0;
    finished_ = false;
    // Positions the scenes at the start before the incoming one enters or draws, so it never
    // appears at its final place first.
    place(0.0f);
    inScene_->onEnter();
    scheduleUpdate();
}

void TransitionScene::onExit() {
    Scene::onExit();
    // Only a still-running outgoing scene is exited, so it never gets onExit twice.
    if (outScene_ && outScene_->isRunning()) outScene_->onExit();
    Director::getInstance()->getEventDispatcher()->setInputEnabled(true);
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    if (outScene_) outScene_->cleanup();
    outScene_ = nullptr;
}

void TransitionScene::update(float dt) {
    if (finished_) return;
    elapsed_ += dt;
    // The 1e-6 slack lets accumulated frame times that fall just short of the duration still count
    // as done.
    const bool done = duration_ <= 0.0f || elapsed_ >= duration_ - 1e-6;
    const float t = done ? 1.0f : static_cast<float>(elapsed_ / duration_);
    // Ease out (rate 2): quick at first, settling gently.
    place(done ? 1.0f : std::sqrt(t));
    if (done) {
        // Set before replaceScene, so any further update call returns at once.
        finished_ = true;
        unscheduleUpdate();
        inScene_->setPosition(Vec2::ZERO);
        Director::getInstance()->replaceScene(inScene_.get());
    }
}

void TransitionScene::visit(Renderer* renderer, const AffineTransform& parentTransform,
                            std::uint32_t parentFlags) {
    if (outScene_) outScene_->visit(renderer, parentTransform, parentFlags);
    inScene_->visit(renderer, parentTransform, parentFlags);
    // Drawing order puts the outgoing scene beneath the incoming one.
    Scene::visit(renderer, parentTransform, parentFlags);
}

TransitionSlideInT* TransitionSlideInT::create(float duration, Scene* scene) {
    auto* transition = new TransitionSlideInT();
    if (transition->initWithDuration(duration, scene)) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

void TransitionSlideInT::place(float e) {
    const float h = Director::getInstance()->getVisibleSize().height; // all the window shows
    // With h = 640: at e = 0 the new scene sits at y 640, just above the window; at e = 0.5 it is
    // at 320 and the old one at -320; at e = 1 the new one is at 0.
    inScene_->setPosition(Vec2(0, h * (1.0f - e)));
    if (outScene_) outScene_->setPosition(Vec2(0, -h * e));
}

TransitionSlideInB* TransitionSlideInB::create(float duration, Scene* scene) {
    auto* transition = new TransitionSlideInB();
    if (transition->initWithDuration(duration, scene)) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

void TransitionSlideInB::place(float e) {
    const float h = Director::getInstance()->getVisibleSize().height; // all the window shows
    // Mirror of the slide from the top: at e = 0.5 with h = 640 the new scene is at -320 and the
    // old one at 320.
    inScene_->setPosition(Vec2(0, -h * (1.0f - e)));
    if (outScene_) outScene_->setPosition(Vec2(0, h * e));
}

} // namespace engine
