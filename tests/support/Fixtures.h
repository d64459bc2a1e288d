/*
 * Locates files under the directory given by the KC_FIXTURES_DIR macro and reads them whole as
 * bytes.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

// A file under tests/fixtures.
inline std::filesystem::path fixture(const std::string& relative) {
    return std::filesystem::path(KC_FIXTURES_DIR) / relative;
}

// A missing or unreadable file gives an empty string.
inline std::string fixtureBytes(const std::string& relative) {
    std::ifstream in(fixture(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testing_support
