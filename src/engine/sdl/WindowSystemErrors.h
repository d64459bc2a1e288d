#pragma once

namespace engine {

// SDL wakes its own waiting loop by sending an event to the window from a second connection to
// the X server. When the window closes, such a wake-up can reach the server after the window is
// gone, and Xlib's default answer to the error it gets back is to end the process with status 1.
// Installed before SDL starts (so that SDL's own handler hands errors on to it), this drops that
// one error and passes every other to the handler that was there before. Elsewhere it does nothing.
void ignoreWakeUpsToClosedWindows();

} // namespace engine
