/*
 * Ignores argc and argv. It splits the process's UTF-16 command line with CommandLineToArgvW and
 * converts each argument to UTF-8.
 */
#include "engine/CommandLine.h"
#include "engine/Utf8Path.h"

#include <filesystem>
#include <windows.h>
// After windows.h.
#include <shellapi.h>

namespace engine {

std::vector<std::string> commandLineArguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // On failure the list is empty.
    if (wide == nullptr) return arguments;
    // Starts at 1 to skip the program name.
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8String(std::filesystem::path(wide[i])));
    // The array from CommandLineToArgvW must be freed with LocalFree.
    LocalFree(wide);
    return arguments;
}

} // namespace engine
