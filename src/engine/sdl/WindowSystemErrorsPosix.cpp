#include "engine/sdl/WindowSystemErrors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace engine {
namespace {

XErrorHandler previousHandler = nullptr;

int filterErrors(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

} // namespace

void ignoreWakeUpsToClosedWindows() {
    const XErrorHandler current = XSetErrorHandler(filterErrors);
    // Installed twice, it must not hand errors on to itself.
    if (current != filterErrors) previousHandler = current;
}

} // namespace engine
