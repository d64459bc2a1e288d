#pragma once

#include "link/WakeSignal.h"

#include <chrono>
#include <cstdint>
#include <string>

// A serial device opened exclusively, raw, at 115200 bit/s, 8N1, no flow control: through termios,
// or on Windows through the communications calls.
class SerialLink {
  public:
    explicit SerialLink(std::chrono::milliseconds writeTimeout) : writeTimeout_(writeTimeout) {}
    ~SerialLink() { close(); }
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // False when the device is missing, held by another open, or refuses the settings.
    bool open(const std::string& path);
    bool isOpen() const { return handle_ >= 0; }
    // Waits at most the write timeout for the device to take the byte, and not at all once
    // cancelled.
    bool writeByte(unsigned char byte);
    // Wakes a waiting write, and fails the ones after it, until the next open. Any thread.
    void cancelWrites() { cancelled_.raise(); }
    void close();

  private:
    std::intptr_t handle_ = -1; // a descriptor, or a Windows HANDLE; -1 when closed
#ifdef _WIN32
    std::intptr_t writeDone_ = -1; // the event each write's completion sets, made once an open
#endif
    WakeSignal cancelled_;
    std::chrono::milliseconds writeTimeout_;
};
