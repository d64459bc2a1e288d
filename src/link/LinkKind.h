#pragma once

// How a board entry is reached: a serial port, the board on screen, or the Wi-Fi module.
enum class LinkKind : int { serial = 100, simulator = 300, udp = 500 };
