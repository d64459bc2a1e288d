#pragma once

#include "engine/FileUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What FileUtils asks of the operating system: FileUtilsPosix.cpp or FileUtilsWindows.cpp.
// Paths are UTF-8.
namespace engine {

// The resources folder that belongs to the running program, ending with '/'; empty when unknown.
std::string resourcesBesideProgram();

// Writes a temporary file beside the target, flushes it to disk and moves it over the target, so
// that a reader sees the old file or the new one, never a part of either.
bool writeAtomically(const char* data, std::size_t size, const std::string& fullPath);

// Writes a temporary file beside the target, flushes it and gives it the target's name only when
// nothing has that name: the file is there whole or not at all, and nothing is replaced.
NewFileWrite writeExclusively(const char* data, std::size_t size, const std::string& fullPath);

// The user's documents folder, without a final '/'; empty when there is none.
std::string documentsFolder();

// Moves a file over another, replacing it in one step.
bool replaceFile(const std::string& from, const std::string& to);

// The whole of a plain file of at most `maxSize` bytes; empty for anything else. A pipe or device
// in the file's place never makes the reader wait. Without `followLinks`, a symbolic link (or
// other reparse point) at the path itself is not followed: it reads as empty.
std::vector<std::uint8_t> readRegularFile(const std::string& path, std::uintmax_t maxSize, bool followLinks);

// What is at the path itself, a link there not followed. Asked of the system: MinGW's
// std::filesystem follows links even in symlink_status, so it cannot tell.
PathEntry entryAt(const std::string& path);

} // namespace engine
