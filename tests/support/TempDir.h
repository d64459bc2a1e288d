#pragma once

#include <filesystem>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path as a string ending with '/', as the engine's writable path is given.
    std::string str() const { return path_.string() + "/"; }

  private:
    std::filesystem::path path_;
};

} // namespace testing_support
