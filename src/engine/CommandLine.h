#pragma once

#include <string>
#include <vector>

namespace engine {

// The program's arguments after its name, UTF-8: on Windows read again from the system's UTF-16
// command line, since `argv` there is in the code page and loses a name in Japanese.
std::vector<std::string> commandLineArguments(int argc, char** argv);

} // namespace engine
