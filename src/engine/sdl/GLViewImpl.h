#pragma once

#include "engine/GLView.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace engine {

class SdlGraphicsBackend;
class SdlRenderer;

// The window: an SDL window with an SDL renderer drawing at the output's pixel size (sharp on
// high-DPI screens), letter-boxing the design area. Translates SDL events into the engine's
// touches, mouse, keyboard and text events, and window minimise/restore into the application's
// background and foreground callbacks.
class GLViewImpl : public GLView {
  public:
    // A visible window; `frameZoomFactor` scales the window size.
    static GLViewImpl* createWithRect(const std::string& viewName, const Rect& rect,
                                      float frameZoomFactor = 1.0f, bool resizable = false);
    // A hidden window drawn by the software renderer: headless runs (dummy video driver).
    static GLViewImpl* createHeadless(int width, int height);
    // Whether `devRoot` offers a graphics card (a DRM device or the NVIDIA driver's). Without
    // one, OpenGL would be emulated on the processor at some 80 MB more than SDL's own software
    // renderer, and no faster for our pictures; the window then uses the latter.
    static bool hasGraphicsDevice(const std::string& devRoot = "/dev");
    ~GLViewImpl() override;

    Renderer* getRenderer() override;
    void end() override;
    bool windowShouldClose() override { return shouldClose_; }
    void setIMEKeyboardState(bool open) override;
    // Full screen on the window's display (at the desktop's resolution), or back to the window.
    void setFullScreen(bool on) override;
    bool isFullScreen() const override;

    // The usable area of the main display in window points (without panels and docks); zero
    // when the video system cannot tell. Needs the video subsystem.
    static Size usableDisplaySize();
    // Shrinks the window, once the window manager has framed it, so that it and its frame fit
    // the usable area of its display, keeping the design's shape; and centres it there.
    void fitToDisplay(const Size& design);
    // The window's icon from a picture file; false when it cannot be read.
    bool setIcon(const std::string& path);
    // The same once the first frame is on screen (`firstFrameShown`): the picture is not read
    // before then.
    void setIconAfterFirstFrame(const std::string& path) { pendingIcon_ = path; }
    // Called by the main loop after it presented its first frame.
    void firstFrameShown();

    // Handles every pending SDL event; true when any reached the engine (input, resize, ...).
    // The motion of each pointer and finger arrives as one move, at its latest position.
    bool pollEvents();
    // Handles one SDL event; true when it reached the engine. Files dropped on the window reach it
    // as one kFilesDroppedEvent per drop (FileDrop.h).
    bool handleEvent(const SDL_Event& event);
    // Resizes the window (and the frame) to this many window points.
    void setWindowSize(int width, int height);
    // Re-reads the drawable size after a resize or a move to another screen.
    void updateFrameSize();

    SDL_Window* getWindow() const { return window_; }
    SdlRenderer* getSdlRenderer() const { return renderer_.get(); }
    bool isTextInputActive() const { return textInputActive_; }

  private:
    GLViewImpl() = default;
    bool initWindow(const std::string& title, int width, int height, unsigned flags, bool software);
    // Window points (from SDL events) to drawable pixels.
    Vec2 windowToFrame(float x, float y) const;

    void touchesBegan(int id, const Vec2& framePoint);
    void touchesMoved(int id, const Vec2& framePoint);
    void touchesEnded(int id, const Vec2& framePoint, bool cancelled);

    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<SdlGraphicsBackend> backend_;
    bool shouldClose_ = false;
    bool textInputActive_ = false;
    bool mouseTouchDown_ = false;
    bool minimized_ = false;
    bool videoStarted_ = false;
    // SDL finger ids to the engine's touch ids; 0 is the left mouse button.
    std::map<long long, int> fingerIds_;
    int nextTouchId_ = 1;
    std::string pendingIcon_;
    // Files of a drop under way, given to the engine when it completes.
    std::vector<std::string> droppedFiles_;
    bool dropping_ = false;
};

} // namespace engine
