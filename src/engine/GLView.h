#pragma once

#include "engine/Ref.h"
#include "engine/Types.h"

#include <string>

namespace engine {

class Renderer;

enum class ResolutionPolicy {
    // The whole design area, scaled uniformly to fit, centred, with empty bars.
    SHOW_ALL,
    // The whole design area at SHOW_ALL's scale, and the window's room beyond it shown too: the
    // visible size grows past the design size to the right and upwards, with no bars. Scenes lay
    // out their edges again on EVENT_VISIBLE_SIZE_CHANGED.
    EXPAND,
};

struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
};

// The view onto the window: the design resolution, the letter-box that maps it into the
// window's drawable pixels, and the scissor state. The math lives here; the backend subclasses
// it for the real window (GLViewImpl::createWithRect) and gives it a Renderer. Tests subclass it
// with a recording renderer.
//
// Frame coordinates are the window's drawable pixels, origin top-left, y down (on a high-DPI
// screen the backend scales event points to pixels before converting).
class GLView : public Ref {
  public:
    // Custom event sent when the visible size changes (a resize or a new policy).
    static constexpr const char* EVENT_VISIBLE_SIZE_CHANGED = "engine_visible_size_changed";

    ~GLView() override;

    // --- the part a backend implements ---------------------------------------------------------
    virtual Renderer* getRenderer() = 0;
    virtual bool isOpenGLReady() { return getRenderer() != nullptr; }
    // Closes the window; the run loop ends.
    virtual void end() {}
    virtual bool windowShouldClose() { return false; }
    // Starts or stops platform text input (the edit box typing).
    virtual void setIMEKeyboardState(bool open) { (void)open; }
    // The window covering its whole screen, or back to its own size.
    virtual void setFullScreen(bool on) { fullScreen_ = on; }
    virtual bool isFullScreen() const { return fullScreen_; }

    // --- design resolution and letter-box -------------------------------------------------------
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    // The backend calls this at creation and whenever the drawable size changes.
    void setFrameSize(float width, float height);
    Size getFrameSize() const { return frameSize_; }
    // Frame pixels per design unit.
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // The design area inside the frame, in frame pixels (origin top-left, y down).
    Rect getViewPortRect() const { return viewPort_; }
    // The design points the window shows: the design size, or more of it under EXPAND.
    Size getVisibleSize() const { return visibleSize_; }
    Vec2 getVisibleOrigin() const { return Vec2::ZERO; }
    // Frame pixel (top-left origin) to design point (bottom-left origin). Points in the bars map
    // outside the design area.
    Vec2 convertFramePointToDesign(const Vec2& framePixel) const;
    // Design point to frame pixel (top-left origin), the inverse of the above.
    Vec2 designToFrame(const Vec2& designPoint) const;
    // A design rectangle as frame pixels: origin is its top-left corner in frame coordinates.
    Rect designRectToFrame(const Rect& designRect) const;

    // --- scissor (world design coordinates) -----------------------------------------------------
    bool isScissorEnabled() const { return scissorEnabled_; }
    Rect getScissorRect() const { return scissorRect_; }
    // Turns clipping on with this rectangle (forwarded to the renderer at once: call order).
    void setScissorInPoints(float x, float y, float w, float h);
    void disableScissor();
    // Forgets the state without telling the renderer (a new frame or render target starts clean).
    void resetScissorState();
    // Records the scissor as on with `rect` without telling the renderer (it restored its own).
    void restoreScissorState(const Rect& rect);

    // The window size for a screen whose usable area (without panels and docks) is `usable`: the
    // largest of the design's shape that fits, never larger than the design itself and never
    // smaller than half of it. An unknown area (zero) gives the design size.
    static Size fitWindowSize(const Size& design, const Size& usable);

    // The scissor in force, to put back after a clip.
    struct ScissorState {
        bool enabled = false;
        Rect rect;
    };
    // Clips to `rect` within the clip in force (nothing shows when they do not meet); returns the
    // state to hand to popScissor when the clipped drawing is done.
    ScissorState pushScissor(const Rect& rect);
    void popScissor(const ScissorState& previous);

    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

  protected:
    GLView();

  private:
    void updateViewPort();

    Size designSize_{1024, 768};
    Size visibleSize_{1024, 768};
    ResolutionPolicy policy_ = ResolutionPolicy::SHOW_ALL;
    Size frameSize_{1024, 768};
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    Rect viewPort_{0, 0, 1024, 768};
    bool scissorEnabled_ = false;
    Rect scissorRect_;
    bool fullScreen_ = false;
};

} // namespace engine
