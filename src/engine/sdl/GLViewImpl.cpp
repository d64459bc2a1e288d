/*
 * Builds and runs the SDL window behind the engine's view, turning SDL input into the engine's
 * touches, mouse, key, text and file-drop events. The create functions allocate a view and call
 * initWindow, which starts SDL video, opens the window, and picks an accelerated or software
 * renderer that SdlRenderer and SdlGraphicsBackend then wrap. pollEvents drains SDL's queue each
 * frame, merges motion events, and passes each event to handleEvent, which keeps the shared touch
 * state (mouseTouchDown_, fingerIds_, minimized_) and the drop state. Frame size is re-read
 * through updateFrameSize whenever the window's pixel size may have changed, and windowToFrame
 * uses it to scale SDL's window points.
 */
#include "engine/sdl/GLViewImpl.h"

#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/FileDrop.h"
#include "engine/sdl/SdlGraphicsBackend.h"
#include "engine/sdl/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace engine {
namespace {

using KeyCode = EventKeyboard::KeyCode;

// Letters and digits map by offset, so 'c' gives KEY_A + 2; this relies on the engine's
// KEY_A..KEY_Z and KEY_0..KEY_9 following each other in the same order as SDL's keycodes.
KeyCode toKeyCode(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_A) + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_0) + (key - SDLK_0));
    }
    switch (key) {
    case SDLK_BACKSPACE:
        return KeyCode::KEY_BACKSPACE;
    case SDLK_TAB:
        return KeyCode::KEY_TAB;
    case SDLK_RETURN:
    case SDLK_RETURN2:
        return KeyCode::KEY_ENTER;
    case SDLK_KP_ENTER:
        return KeyCode::KEY_KP_ENTER;
    case SDLK_ESCAPE:
        return KeyCode::KEY_ESCAPE;
    case SDLK_SPACE:
        return KeyCode::KEY_SPACE;
    case SDLK_DELETE:
        return KeyCode::KEY_DELETE;
    case SDLK_LEFT:
        return KeyCode::KEY_LEFT_ARROW;
    case SDLK_RIGHT:
        return KeyCode::KEY_RIGHT_ARROW;
    case SDLK_UP:
        return KeyCode::KEY_UP_ARROW;
    case SDLK_DOWN:
        return KeyCode::KEY_DOWN_ARROW;
    case SDLK_HOME:
        return KeyCode::KEY_HOME;
    case SDLK_END:
        return KeyCode::KEY_END;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return KeyCode::KEY_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return KeyCode::KEY_CTRL;
    case SDLK_LALT:
    case SDLK_RALT:
        return KeyCode::KEY_ALT;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        return KeyCode::KEY_MINUS;
    case SDLK_PERIOD:
    case SDLK_KP_PERIOD:
        return KeyCode::KEY_PERIOD;
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
        return KeyCode::KEY_PLUS;
    case SDLK_EQUALS:
    case SDLK_KP_EQUALS:
        return KeyCode::KEY_EQUAL;
    case SDLK_SEMICOLON:
        return KeyCode::KEY_SEMICOLON;
    case SDLK_KP_0:
        return KeyCode::KEY_0;
    case SDLK_F11:
        return KeyCode::KEY_F11;
    default:
        return KeyCode::KEY_OTHER;
    }
}

// KMOD_SHIFT, KMOD_CTRL and KMOD_ALT each cover both the left and the right key, so either side
// sets the flag.
KeyModifiers toModifiers(Uint16 mod) {
    KeyModifiers modifiers;
    modifiers.shift = (mod & KMOD_SHIFT) != 0;
    modifiers.ctrl = (mod & KMOD_CTRL) != 0;
    modifiers.alt = (mod & KMOD_ALT) != 0;
    return modifiers;
}

// Extra mouse buttons map to BUTTON_UNSET rather than being dropped, so they still dispatch mouse
// down and up.
EventMouse::MouseButton toButton(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return EventMouse::MouseButton::BUTTON_LEFT;
    case SDL_BUTTON_RIGHT:
        return EventMouse::MouseButton::BUTTON_RIGHT;
    case SDL_BUTTON_MIDDLE:
        return EventMouse::MouseButton::BUTTON_MIDDLE;
    default:
        return EventMouse::MouseButton::BUTTON_UNSET;
    }
}

bool isMotion(const SDL_Event& event) {
    return event.type == SDL_MOUSEMOTION || event.type == SDL_FINGERMOTION;
}

// Whether two motion events move the same pointer or finger.
bool sameMover(const SDL_Event& a, const SDL_Event& b) {
    // A mouse move and a finger move never match. Mice compare by device, and fingers by both
    // touch device and finger id, because finger ids alone can repeat across devices.
    if (a.type != b.type) return false;
    if (a.type == SDL_MOUSEMOTION) return a.motion.which == b.motion.which;
    return a.tfinger.touchId == b.tfinger.touchId && a.tfinger.fingerId == b.tfinger.fingerId;
}

EventDispatcher* dispatcher() {
    return Director::getInstance()->getEventDispatcher();
}

} // namespace

// Either the NVIDIA device node or any DRI entry named renderD* or card* counts. A missing or
// unreadable dri folder sets the error, which ends the loop and gives false.
bool GLViewImpl::hasGraphicsDevice(const std::string& devRoot) {
    std::error_code error;
    if (std::filesystem::exists(devRoot + "/nvidia0", error)) return true;
    for (std::filesystem::directory_iterator it(devRoot + "/dri", error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return false;
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor,
                                       bool resizable) {
    auto* view = new GLViewImpl();
    // A zoom of zero or below falls back to 1. For example, an 800x600 rect at zoom 1.5 opens a
    // 1200x900 window after rounding.
    const float zoom = frameZoomFactor > 0 ? frameZoomFactor : 1.0f;
    const int width = static_cast<int>(std::lround(rect.size.width * zoom));
    const int height = static_cast<int>(std::lround(rect.size.height * zoom));
    const unsigned flags =
        SDL_WINDOW_ALLOW_HIGHDPI | (resizable ? static_cast<unsigned>(SDL_WINDOW_RESIZABLE) : 0u);
    // On failure initWindow may leave a window or the video subsystem started; deleting the view
    // lets the destructor release whatever was set up.
    if (!view->initWindow(viewName, width, height, flags, !hasGraphicsDevice())) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

GLViewImpl* GLViewImpl::createHeadless(int width, int height) {
    auto* view = new GLViewImpl();
    // Software is forced here, so no accelerated renderer is tried.
    if (!view->initWindow("KestrelApps", width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE, true)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool GLViewImpl::initWindow(const std::string& title, int width, int height, unsigned flags, bool software) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
        return false;
    }
    // Set before anything else can fail, so the destructor balances SDL_InitSubSystem even when
    // window creation fails.
    videoStarted_ = true;
    // Long input-method compositions arrive whole instead of cut at 32 bytes.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    window_ =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window_ == nullptr) {
        std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 256, 192);
    SDL_Renderer* renderer = nullptr;
    // The accelerated renderer is tried first; if it fails, the code falls through to the software
    // one below.
    if (!software) {
        renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
    }
    if (renderer == nullptr) {
        // The window's pixels go straight to the display; otherwise SDL would put an OpenGL
        // texture behind them and load the emulated driver after all.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        std::fprintf(stderr, "SDL renderer: %s\n", SDL_GetError());
        return false;
    }
    // The backend is built on *renderer_, so the renderer must exist first and outlive it.
    renderer_ = std::make_unique<SdlRenderer>(renderer, this);
    backend_ = std::make_unique<SdlGraphicsBackend>(*renderer_);
    setGraphicsBackend(backend_.get());
    // SDL starts with text input on; keys go to an input method only while an edit box types.
    SDL_StopTextInput();
    // Called last because it needs renderer_ to read the output size in pixels.
    updateFrameSize();
    return true;
}

GLViewImpl::~GLViewImpl() {
    if (textInputActive_) SDL_StopTextInput();
    // The view detaches its backend only if it is still the current one, so a backend set later by
    // other code is left alone.
    if (getGraphicsBackend() == backend_.get()) setGraphicsBackend(nullptr);
    // The backend goes before the renderer it was built on, and both go before the window they
    // draw into; video quits last.
    backend_.reset();
    renderer_.reset();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Renderer* GLViewImpl::getRenderer() {
    return renderer_.get();
}

void GLViewImpl::end() {
    shouldClose_ = true;
}

void GLViewImpl::setIMEKeyboardState(bool open) {
    // Only real changes call SDL, so repeated calls with the same state do nothing.
    if (open == textInputActive_) return;
    textInputActive_ = open;
    if (open) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

void GLViewImpl::setFullScreen(bool on) {
    if (window_ == nullptr || on == isFullScreen()) return;
    // The frame size is only re-read when SDL accepted the change, since the drawable size changes
    // with full screen.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) updateFrameSize();
}

bool GLViewImpl::isFullScreen() const {
    // SDL's desktop full-screen flag includes the plain full-screen bit, so an exclusive
    // full-screen window also counts.
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

Size GLViewImpl::usableDisplaySize() {
    SDL_Rect area{};
    // Display 0 is asked; on failure a zero Size is returned, so callers can tell that nothing is
    // known.
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) return Size();
    return Size(static_cast<float>(area.w), static_cast<float>(area.h));
}

void GLViewImpl::fitToDisplay(const Size& design) {
    if (window_ == nullptr || isFullScreen()) return;
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect area{};
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0) return;
    // The frame is known once the window manager has put it round the window; without one
    // (or before it answers) there is nothing to take off.
    int top = 0, left = 0, bottom = 0, right = 0;
    // If the border query fails, the frame is treated as zero width on all sides.
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    const Size room(static_cast<float>(area.w - left - right), static_cast<float>(area.h - top - bottom));
    const Size fitted = fitWindowSize(design, room);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // The window only shrinks: one already within the fitted size in both directions is left as it
    // is.
    if (static_cast<float>(w) <= fitted.width && static_cast<float>(h) <= fitted.height) return;
    const int fw = static_cast<int>(fitted.width);
    const int fh = static_cast<int>(fitted.height);
    SDL_SetWindowSize(window_, fw, fh);
    // The window is centred in the room inside the frame. For example, with area.x 0, left 0, room
    // width 1920 and fw 1600, x becomes (1920 - 1600) / 2 = 160.
    SDL_SetWindowPosition(window_, area.x + left + (static_cast<int>(room.width) - fw) / 2,
                          area.y + top + (static_cast<int>(room.height) - fh) / 2);
    updateFrameSize();
}

bool GLViewImpl::setIcon(const std::string& path) {
    if (window_ == nullptr || path.empty()) return false;
    SDL_Surface* icon = IMG_Load(path.c_str());
    if (icon == nullptr) return false;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
    return true;
}

void GLViewImpl::firstFrameShown() {
    // The pending path is cleared after use, so the icon is loaded once and later calls return at
    // once.
    if (pendingIcon_.empty()) return;
    setIcon(pendingIcon_);
    pendingIcon_.clear();
}

void GLViewImpl::setWindowSize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
    updateFrameSize();
}

void GLViewImpl::updateFrameSize() {
    int w = 0;
    int h = 0;
    // The renderer's output is measured in drawable pixels; the window size in points is used only
    // when that query fails or gives zero.
    if (SDL_GetRendererOutputSize(renderer_->handle(), &w, &h) != 0 || w <= 0 || h <= 0) {
        SDL_GetWindowSize(window_, &w, &h);
    }
    // Non-positive sizes leave the previous frame size in place.
    if (w > 0 && h > 0) setFrameSize(static_cast<float>(w), static_cast<float>(h));
}

Vec2 GLViewImpl::windowToFrame(float x, float y) const {
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const Size frame = getFrameSize();
    // On a high-DPI screen the drawable has more pixels than the window has points.
    const float sx = ww > 0 ? frame.width / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? frame.height / static_cast<float>(wh) : 1.0f;
    return Vec2(x * sx, y * sy);
}

void GLViewImpl::touchesBegan(int id, const Vec2& framePoint) {
    // Touch ids reach the dispatcher as given: 0 for the left mouse button, and the ids from
    // fingerIds_ for fingers.
    dispatcher()->dispatchTouch(EventDispatcher::TouchPhase::BEGAN, id,
                                convertFramePointToDesign(framePoint));
}

void GLViewImpl::touchesMoved(int id, const Vec2& framePoint) {
    dispatcher()->dispatchTouch(EventDispatcher::TouchPhase::MOVED, id,
                                convertFramePointToDesign(framePoint));
}

void GLViewImpl::touchesEnded(int id, const Vec2& framePoint, bool cancelled) {
    dispatcher()->dispatchTouch(cancelled ? EventDispatcher::TouchPhase::CANCELLED
                                          : EventDispatcher::TouchPhase::ENDED,
                                id, convertFramePointToDesign(framePoint));
}

bool GLViewImpl::pollEvents() {
    bool any = false;
    // Motion is merged into one move per pointer and finger per frame, at its latest position: a
    // fling is measured between moves, and must not depend on how often a mouse reports. Any
    // other input is handled in its place, after the moves that came before it.
    std::vector<SDL_Event> moves;
    // Dispatches the gathered moves in the order their pointers first moved, then empties the list
    // for the next run.
    const auto handleMoves = [&] {
        for (const SDL_Event& move : moves)
            if (handleEvent(move)) any = true;
        moves.clear();
    };
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (isMotion(event)) {
            const auto same = std::find_if(moves.begin(), moves.end(),
                                           [&](const SDL_Event& move) { return sameMover(move, event); });
            // A later move of the same pointer replaces the earlier one in place. For example,
            // moves A1, A2, a button press and then A3 are handled as A2, the press, A3.
            if (same != moves.end()) {
                *same = event;
            } else {
                moves.push_back(event);
            }
            continue;
        }
        // A function posted from another thread only wakes the loop; it does not split the moves.
        if (event.type < SDL_USEREVENT) handleMoves();
        if (handleEvent(event)) any = true;
    }
    // Moves still waiting after the queue is empty are handled last.
    handleMoves();
    return any;
}

bool GLViewImpl::handleEvent(const SDL_Event& event) {
    Director* director = Director::getInstance();
    switch (event.type) {
    case SDL_QUIT:
        shouldClose_ = true;
        return true;

    case SDL_WINDOWEVENT: {
        // Events for any other window are ignored.
        if (event.window.windowID != SDL_GetWindowID(window_)) return false;
        Application* app = Application::getInstance();
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            shouldClose_ = true;
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            updateFrameSize();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // A repeated minimise does nothing, so the background callback fires only once per
            // minimise.
            if (minimized_) return false;
            minimized_ = true;
            // Touches are cancelled on minimise because their up events may never arrive; the
            // state is then reset so later presses start fresh touches.
            if (mouseTouchDown_ || !fingerIds_.empty()) dispatcher()->cancelAllTouches();
            mouseTouchDown_ = false;
            fingerIds_.clear();
            if (app != nullptr) app->applicationDidEnterBackground();
            return true;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            // Only a window that was minimised goes back to the foreground, so a plain show or
            // maximise does not call the foreground callback.
            if (!minimized_) break;
            minimized_ = false;
            if (app != nullptr) app->applicationWillEnterForeground();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // A button released outside the window never reports: end the touch as cancelled.
            if (mouseTouchDown_) {
                mouseTouchDown_ = false;
                dispatcher()->cancelAllTouches();
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            break;
        default:
            return false;
        }
        // The window events that break out of the switch all need a redraw and count as handled.
        director->setNeedsRedraw();
        return true;
    }

    case SDL_MOUSEBUTTONDOWN: {
        // SDL also reports finger touches as synthetic mouse events; ignoring them keeps each
        // touch from arriving twice.
        if (event.button.which == SDL_TOUCH_MOUSEID) return false; // the finger reports itself
        const Vec2 frame =
            windowToFrame(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        // Only the left button becomes touch 0, and a second press while it is down starts no new
        // touch; every button still gets its mouse-down.
        if (event.button.button == SDL_BUTTON_LEFT && !mouseTouchDown_) {
            mouseTouchDown_ = true;
            touchesBegan(0, frame);
        }
        dispatcher()->dispatchMouseDown(toButton(event.button.button), convertFramePointToDesign(frame));
        return true;
    }
    case SDL_MOUSEBUTTONUP: {
        if (event.button.which == SDL_TOUCH_MOUSEID) return false;
        const Vec2 frame =
            windowToFrame(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        if (event.button.button == SDL_BUTTON_LEFT && mouseTouchDown_) {
            mouseTouchDown_ = false;
            touchesEnded(0, frame, false);
        }
        dispatcher()->dispatchMouseUp(toButton(event.button.button), convertFramePointToDesign(frame));
        return true;
    }
    case SDL_MOUSEMOTION: {
        if (event.motion.which == SDL_TOUCH_MOUSEID) return false;
        const Vec2 frame =
            windowToFrame(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
        if (mouseTouchDown_) touchesMoved(0, frame);
        dispatcher()->dispatchMouseMove(convertFramePointToDesign(frame));
        return true;
    }
    case SDL_MOUSEWHEEL: {
        if (event.wheel.which == SDL_TOUCH_MOUSEID) return false;
        float x = event.wheel.preciseX;
        float y = event.wheel.preciseY;
        // A flipped wheel (natural scrolling) is negated, so x and y are always in SDL's normal
        // direction before the engine's sign is applied.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            x = -x;
            y = -y;
        }
        const Vec2 frame =
            windowToFrame(static_cast<float>(event.wheel.mouseX), static_cast<float>(event.wheel.mouseY));
        // SDL counts away from the user as positive; the engine counts towards.
        dispatcher()->dispatchMouseScroll(convertFramePointToDesign(frame), x, -y,
                                          toModifiers(static_cast<Uint16>(SDL_GetModState())));
        return true;
    }

    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // The mirror case: mouse input that SDL also reports as touches is left to the mouse
        // branch.
        if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return false; // the mouse reports itself
        const Size frameSize = getFrameSize();
        // SDL gives finger positions from 0 to 1 across the window, so they scale straight into
        // frame pixels.
        const Vec2 frame(event.tfinger.x * frameSize.width, event.tfinger.y * frameSize.height);
        const long long finger = static_cast<long long>(event.tfinger.fingerId);
        auto it = fingerIds_.find(finger);
        if (event.type == SDL_FINGERDOWN) {
            // A down event for a finger that is already tracked is ignored and keeps its touch id.
            if (it != fingerIds_.end()) return false;
            const int id = nextTouchId_;
            // Ids run from 1 upward and wrap back to 1 after 1000000, so a finger never takes 0,
            // the mouse's touch id.
            nextTouchId_ = nextTouchId_ >= 1000000 ? 1 : nextTouchId_ + 1;
            fingerIds_.emplace(finger, id);
            touchesBegan(id, frame);
        } else if (it == fingerIds_.end()) {
            return false;
        } else if (event.type == SDL_FINGERMOTION) {
            touchesMoved(it->second, frame);
        } else {
            const int id = it->second;
            fingerIds_.erase(it);
            touchesEnded(id, frame, false);
        }
        return true;
    }

    case SDL_KEYDOWN:
    case SDL_KEYUP:
        dispatcher()->dispatchKey(toKeyCode(event.key.keysym.sym), event.type == SDL_KEYDOWN,
                                  toModifiers(event.key.keysym.mod));
        return true;
    case SDL_TEXTINPUT:
        dispatcher()->dispatchTextInput(event.text.text);
        return true;
    case SDL_TEXTEDITING:
        dispatcher()->dispatchTextEditing(event.edit.text, event.edit.start);
        return true;
    case SDL_TEXTEDITING_EXT: {
        const std::string text = event.editExt.text != nullptr ? event.editExt.text : "";
        // SDL allocates the long composition text for this event; it is copied first, then freed.
        SDL_free(event.editExt.text);
        dispatcher()->dispatchTextEditing(text, event.editExt.start);
        return true;
    }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        director->setNeedsRedraw();
        return true;

    case SDL_DROPBEGIN:
        dropping_ = true;
        droppedFiles_.clear();
        return false;
    case SDL_DROPFILE: {
        // Each file name is copied into droppedFiles_ before SDL's string is freed.
        if (event.drop.file != nullptr) droppedFiles_.emplace_back(event.drop.file);
        SDL_free(event.drop.file);
        // A system that announces no drop gives each file on its own.
        if (dropping_) return false;
        // Without a DROPBEGIN, each file is sent at once as its own one-file drop.
        [[fallthrough]];
    }
    case SDL_DROPCOMPLETE: {
        dropping_ = false;
        if (droppedFiles_.empty()) return false;
        // std::exchange leaves droppedFiles_ empty for the next drop.
        FilesDropped dropped{std::exchange(droppedFiles_, {})};
        EventCustom custom(kFilesDroppedEvent);
        // The user data points at the local FilesDropped, so it is valid only while dispatchEvent
        // runs.
        custom.setUserData(&dropped);
        dispatcher()->dispatchEvent(&custom);
        director->setNeedsRedraw();
        return true;
    }
    case SDL_DROPTEXT:
        // Dropped text is not used, but SDL's allocated string is still freed.
        SDL_free(event.drop.file);
        return false;
    default:
        return false;
    }
}

} // namespace engine
