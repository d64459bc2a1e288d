#include "engine/sdl/WindowSystemErrors.h"

namespace engine {

// Windows wakes a waiting loop without a message to the window: nothing to drop.
void ignoreWakeUpsToClosedWindows() {}

} // namespace engine
