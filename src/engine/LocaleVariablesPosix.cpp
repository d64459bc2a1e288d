/*
 * Reads the four locale variables straight from this process's environment through std::getenv.
 */
#include "engine/LocaleVariables.h"

#include <cstdlib>

namespace engine {

std::optional<std::vector<std::string>> LocaleVariables::fromEnvironment() {
    return preferredLocales([](const char* name) { return std::getenv(name); });
}

} // namespace engine
