#include "engine/sdl/WindowSystemErrors.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>
// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

// Runs in a real X server (the test is started by xvfb-run). Without the filter, Xlib's default
// handler would end this process at the first XSync below.
namespace {

std::vector<unsigned char> seen; // request codes of the errors handed on

int recordError(Display*, XErrorEvent* error) {
    seen.push_back(error->request_code);
    return 0;
}

struct DisplayDeleter {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

TEST(WindowSystemErrors, AWakeUpSentToAClosedWindowIsDroppedAndOtherErrorsGoOn) {
    std::unique_ptr<Display, DisplayDeleter> display(XOpenDisplay(nullptr));
    ASSERT_NE(display, nullptr) << "no X server";
    XSetErrorHandler(recordError);
    engine::ignoreWakeUpsToClosedWindows();
    engine::ignoreWakeUpsToClosedWindows(); // twice must not loop

    Display* d = display.get();
    const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(d, window);
    // What SDL sends to wake its loop, reaching the server after the window went.
    XClientMessageEvent wake{};
    wake.type = ClientMessage;
    wake.window = window;
    wake.format = 8;
    wake.message_type = XInternAtom(d, "_SDL_WAKEUP", False);
    XSendEvent(d, window, False, NoEventMask, reinterpret_cast<XEvent*>(&wake));
    XSync(d, False);
    EXPECT_TRUE(seen.empty());

    // Any other error still reaches the handler that was there before.
    XMapWindow(d, window);
    XSync(d, False);
    EXPECT_EQ(seen, std::vector<unsigned char>{X_MapWindow});
}

} // namespace
