#pragma once

#include <string>
#include <vector>

namespace engine {

// The custom event that files dropped on the window arrive as, once per drop: its user data is a
// FilesDropped, valid while the event is dispatched.
inline constexpr const char* kFilesDroppedEvent = "KESTREL_EVENT_FILES_DROPPED";

struct FilesDropped {
    // Full paths, UTF-8, in the order the system gave them.
    std::vector<std::string> paths;
};

} // namespace engine
