#include "engine/LocaleVariables.h"

namespace engine {

// Windows keeps the user's language in its settings; variables inherited from a POSIX shell
// (LANG set by a terminal emulator) do not speak for the user there.
std::optional<std::vector<std::string>> LocaleVariables::fromEnvironment() {
    return std::nullopt;
}

} // namespace engine
