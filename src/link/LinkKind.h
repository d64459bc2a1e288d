#pragma once

// How a board entry is reached.
enum class LinkKind : int { serial = 100, udp = 500 };
