/*
 * Drives the real engine without a display: the constructor resets the director, creates a hidden
 * SDL view and starts animation, and the destructor resets the director again. Frames run only
 * through step, which calls the director's main loop with a fixed time step; input passes straight
 * to the event dispatcher, with frames stepped between the events of a gesture. Screen reads use a
 * cached frame that each step or resize invalidates, drawing one frame first when none has been
 * drawn.
 */
#include "support/Harness.h"

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/GraphicsBackend.h"
#include "engine/Scene.h"
#include "engine/sdl/GLViewImpl.h"
#include "engine/sdl/SdlRenderer.h"

#include <SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

using namespace engine;

namespace testing_support {
namespace {

EventDispatcher* dispatcher() {
    return Director::getInstance()->getEventDispatcher();
}

} // namespace

Harness::Harness(int windowWidth, int windowHeight, ResolutionPolicy policy) {
    // No display, whatever the environment says.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    Director* director = Director::getInstance();
    director->reset();
    view_ = GLViewImpl::createHeadless(windowWidth, windowHeight);
    // Without a view nothing can run, so the process stops with SDL's error instead of failing
    // later on a null view.
    if (view_ == nullptr) {
        std::fprintf(stderr, "headless view: %s\n", SDL_GetError());
        std::abort();
    }
    director->setOpenGLView(view_);
    view_->setDesignResolutionSize(1024, 768, policy);
    director->setAnimationInterval(kFrame);
    director->setContentScaleFactor(2.0f);
    director->startAnimation();
}

Harness::~Harness() {
    // Releases the scene, the textures and the view (which closes its window and the video).
    Director::getInstance()->reset();
}

void Harness::runScene(Scene* scene) {
    Director* director = Director::getInstance();
    if (director->getRunningScene() == nullptr) {
        director->runWithScene(scene);
    } else {
        director->replaceScene(scene);
    }
    // One frame is stepped, so a pixel read right after this sees the scene drawn.
    step(1);
}

void Harness::step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
        Director::getInstance()->mainLoop(dt);
    }
    // A zero count leaves drawn_ as it was but still drops the cached frame.
    drawn_ = drawn_ || frames > 0;
    frameValid_ = false;
}

void Harness::advance(float seconds, float dt) {
    // The small subtraction keeps float error from adding a frame: 0.5 s at 1/60 may divide to a
    // hair over 30, which would ceil to 31; zero or negative time gives no frames.
    step(static_cast<int>(std::ceil(seconds / dt - 1e-4f)), dt);
}

void Harness::touchBegan(const Vec2& point, int id) {
    dispatcher()->dispatchTouch(EventDispatcher::TouchPhase::BEGAN, id, point);
}
void Harness::touchMoved(const Vec2& point, int id) {
    dispatcher()->dispatchTouch(EventDispatcher::TouchPhase::MOVED, id, point);
}
void Harness::touchEnded(const Vec2& point, int id) {
    dispatcher()->dispatchTouch(EventDispatcher::TouchPhase::ENDED, id, point);
}
void Harness::touchCancelled(const Vec2& point, int id) {
    dispatcher()->dispatchTouch(EventDispatcher::TouchPhase::CANCELLED, id, point);
}

void Harness::tap(const Vec2& point, int id) {
    touchBegan(point, id);
    step(1);
    touchEnded(point, id);
    step(1);
}

void Harness::drag(const Vec2& from, const Vec2& to, int steps, int id) {
    touchBegan(from, id);
    step(1);
    for (int i = 1; i <= steps; ++i) {
        // With 5 steps the moves land at 20, 40, 60, 80 and 100 per cent of the way, so the last
        // move is already at `to`; zero steps goes straight from press to release.
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        touchMoved(from + (to - from) * t, id);
        step(1);
    }
    touchEnded(to, id);
    step(1);
}

void Harness::mouseDown(EventMouse::MouseButton button, const Vec2& point) {
    dispatcher()->dispatchMouseDown(button, point);
}
void Harness::mouseUp(EventMouse::MouseButton button, const Vec2& point) {
    dispatcher()->dispatchMouseUp(button, point);
}
void Harness::mouseScroll(const Vec2& point, float scrollX, float scrollY, KeyModifiers modifiers) {
    dispatcher()->dispatchMouseScroll(point, scrollX, scrollY, modifiers);
}
void Harness::mouseMove(const Vec2& point) {
    dispatcher()->dispatchMouseMove(point);
}
void Harness::keyDown(EventKeyboard::KeyCode code, KeyModifiers modifiers) {
    dispatcher()->dispatchKey(code, true, modifiers);
}
void Harness::keyUp(EventKeyboard::KeyCode code, KeyModifiers modifiers) {
    dispatcher()->dispatchKey(code, false, modifiers);
}
void Harness::pressKey(EventKeyboard::KeyCode code, KeyModifiers modifiers) {
    keyDown(code, modifiers);
    keyUp(code, modifiers);
}
void Harness::typeText(const std::string& utf8) {
    dispatcher()->dispatchTextInput(utf8);
}
void Harness::composeText(const std::string& utf8, int cursor) {
    dispatcher()->dispatchTextEditing(utf8, cursor);
}

const std::vector<std::uint8_t>& Harness::frame() {
    // A read before any step would find nothing drawn, so one frame is run first.
    if (!drawn_) step(1);
    if (!frameValid_) {
        // On a failed read the size becomes zero, which makes every framePixel transparent black
        // and saveFrame false until the next step.
        if (!view_->getSdlRenderer()->readFrame(frame_, frameWidth_, frameHeight_)) {
            frameWidth_ = 0;
            frameHeight_ = 0;
        }
        frameValid_ = true;
    }
    return frame_;
}

Color4B Harness::framePixel(int x, int y) {
    const std::vector<std::uint8_t>& pixels = frame();
    if (x < 0 || y < 0 || x >= frameWidth_ || y >= frameHeight_) return Color4B(0, 0, 0, 0);
    // Row-major RGBA: in a 2048-pixel-wide frame, pixel (10, 1) starts at (2048 + 10) * 4 = 8232.
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(frameWidth_) + static_cast<std::size_t>(x)) *
        4;
    return Color4B(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
}

Color4B Harness::pixelAt(const Vec2& designPoint) {
    const Vec2 p = view_->designToFrame(designPoint);
    // Floor rather than a cast, so a point just left of or above the frame becomes -1 and is
    // rejected instead of reading column or row 0.
    return framePixel(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
}

Size Harness::frameSize() const {
    return view_->getFrameSize();
}

void Harness::clickFramePixel(const Vec2& pixel) {
    // Press and release each go through the view's SDL handling and are followed by a frame, so
    // the press is processed before the release arrives.
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SDL_GetWindowID(view_->getWindow());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = static_cast<Sint32>(pixel.x);
        event.button.y = static_cast<Sint32>(pixel.y);
        view_->handleEvent(event);
        step(1);
    }
}

void Harness::resizeWindow(int width, int height) {
    view_->setWindowSize(width, height);
    // Only the cached pixels are dropped; no frame is stepped here.
    frameValid_ = false;
}

bool Harness::saveFrame(const std::string& path) {
    const std::vector<std::uint8_t>& pixels = frame();
    GraphicsBackend* backend = getGraphicsBackend();
    // Needs an installed graphics backend and a frame that was actually read.
    return backend != nullptr && frameWidth_ > 0 && backend->savePNG(path, frameWidth_, frameHeight_, pixels);
}

} // namespace testing_support
