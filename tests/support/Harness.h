#pragma once

#include "engine/Event.h"
#include "engine/GLView.h"
#include "engine/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class GLViewImpl;
class Scene;
} // namespace engine

namespace testing_support {

// The real engine without a display: SDL's dummy video driver, a hidden window drawn by the
// software renderer, and the director on it with the app's settings (design 1024x768 shown
// whole, content scale factor 2). Frames advance only when a test steps them, by a fixed time
// step; input goes in at design coordinates through the engine's own dispatch.
class Harness {
  public:
    static constexpr float kFrame = 1.0f / 60;

    // `policy` EXPAND is the app's own: the window shows more of the design space than 1024x768.
    explicit Harness(int windowWidth = 1024, int windowHeight = 768,
                     engine::ResolutionPolicy policy = engine::ResolutionPolicy::SHOW_ALL);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Runs the scene (the first, or replaces the running one at once) and draws one frame.
    void runScene(engine::Scene* scene);
    // Runs `frames` frames of `dt` seconds each.
    void step(int frames = 1, float dt = kFrame);
    // Steps until `seconds` of engine time have passed.
    void advance(float seconds, float dt = kFrame);

    // --- input at design coordinates -------------------------------------------------------------
    void touchBegan(const engine::Vec2& point, int id = 0);
    void touchMoved(const engine::Vec2& point, int id = 0);
    void touchEnded(const engine::Vec2& point, int id = 0);
    void touchCancelled(const engine::Vec2& point, int id = 0);
    // Press and release at one point, a frame apart.
    void tap(const engine::Vec2& point, int id = 0);
    // A press, a move in `steps` frames to `to`, and a release there.
    void drag(const engine::Vec2& from, const engine::Vec2& to, int steps = 5, int id = 0);
    void mouseDown(engine::EventMouse::MouseButton button, const engine::Vec2& point);
    void mouseUp(engine::EventMouse::MouseButton button, const engine::Vec2& point);
    // scrollY positive turns the wheel towards the user; `modifiers` are the keys held meanwhile.
    void mouseScroll(const engine::Vec2& point, float scrollX, float scrollY,
                     engine::KeyModifiers modifiers = {});
    void mouseMove(const engine::Vec2& point);
    void keyDown(engine::EventKeyboard::KeyCode code, engine::KeyModifiers modifiers = {});
    void keyUp(engine::EventKeyboard::KeyCode code, engine::KeyModifiers modifiers = {});
    void pressKey(engine::EventKeyboard::KeyCode code, engine::KeyModifiers modifiers = {});
    // Committed text, as a keyboard or an input method gives it.
    void typeText(const std::string& utf8);
    // An input method's composition in progress.
    void composeText(const std::string& utf8, int cursor);

    // --- what is on screen -------------------------------------------------------------------
    // The pixel of the last frame at a design point (drawn first when no frame exists yet).
    engine::Color4B pixelAt(const engine::Vec2& designPoint);
    // The pixel at a window pixel (origin top-left): for the letter-box bars.
    engine::Color4B framePixel(int x, int y);
    engine::Size frameSize() const;
    // The window resized to this many pixels, as a window manager would (the view hears of it).
    void resizeWindow(int width, int height);
    // A left click at a window pixel (origin top-left) through SDL's own events and the view's
    // conversion, a frame apart: what a user's click there does.
    void clickFramePixel(const engine::Vec2& pixel);
    // The last frame as a PNG file; false when it cannot be written.
    bool saveFrame(const std::string& path);

    engine::GLViewImpl* view() const { return view_; }

  private:
    const std::vector<std::uint8_t>& frame();

    engine::GLViewImpl* view_ = nullptr;
    std::vector<std::uint8_t> frame_;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    bool frameValid_ = false;
    bool drawn_ = false;
};

} // namespace testing_support
