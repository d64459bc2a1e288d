#pragma once

#include <cstddef>
#include <string>

// What FileUtils asks of the operating system: FileUtilsPosix.cpp or FileUtilsWindows.cpp.
// Paths are UTF-8.
namespace engine {

// The resources folder that belongs to the running program, ending with '/'; empty when unknown.
std::string resourcesBesideProgram();

// Writes a temporary file beside the target, flushes it to disk and moves it over the target, so
// that a reader sees the old file or the new one, never a part of either.
bool writeAtomically(const char* data, std::size_t size, const std::string& fullPath);

// Moves a file over another, replacing it in one step.
bool replaceFile(const std::string& from, const std::string& to);

} // namespace engine
