#pragma once

namespace engine {

class Device {
  public:
    // Dots per inch of the screen, from the platform; 160 without one.
    static int getDPI();
};

} // namespace engine
