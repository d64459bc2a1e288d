/*
 * Keeps the platform in use in one atomic pointer, so any thread may set or read it.
 */
#include "engine/Platform.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<Platform*> currentPlatform{nullptr};
}

void setPlatform(Platform* platform) { currentPlatform.store(platform); }
Platform* getPlatform() { return currentPlatform.load(); }

} // namespace engine
