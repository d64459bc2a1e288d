#pragma once

#include <chrono>
#include <string>

// A serial device opened with termios: exclusive, raw, 115200 bit/s, 8N1, no flow control.
class SerialLink {
  public:
    explicit SerialLink(std::chrono::milliseconds writeTimeout);
    ~SerialLink();
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // False when the device is missing, held by another open, or refuses the settings.
    bool open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    // Waits at most the write timeout for the device to take the byte.
    bool writeByte(unsigned char byte);
    void close();

  private:
    int fd_ = -1;
    std::chrono::milliseconds writeTimeout_;
};
