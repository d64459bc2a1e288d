/*
 * Gives the platform's DPI rounded to the nearest integer, with 160 when there is no platform or
 * the value is not positive.
 */
#include "engine/Device.h"

#include "engine/Platform.h"

#include <cmath>

namespace engine {

int Device::getDPI() {
    Platform* platform = getPlatform();
    const float dpi = platform ? platform->dpi() : 0.0f;
    // A DPI of 95.6 gives 96.
    return dpi > 0.0f ? static_cast<int>(std::lround(dpi)) : 160;
}

} // namespace engine
