/*
 * On POSIX the paper size follows the environment's locale variables.
 */
#include "print/PaperSize.h"

#include <cstdlib>

const PaperSize& PaperSize::forThisSystem() {
    return fromLocaleVariables([](const char* name) { return std::getenv(name); });
}
