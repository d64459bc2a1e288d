/*
 * Makes a new, uniquely named folder in the system temporary folder by trying random names until
 * create_directory makes one, and removes it with all its contents on destruction.
 */
#include "support/TempDir.h"

#include <random>
#include <stdexcept>
#include <string>

namespace testing_support {

TempDir::TempDir() {
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = base / ("kestrel-test-" + std::to_string(random()));
        std::error_code ec;
        // Fails when the name is taken, like mkdtemp.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

} // namespace testing_support
