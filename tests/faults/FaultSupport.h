#pragma once

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace faults {

// Mounts are made in a mount namespace of the test process's own, so that they vanish with the
// process even when a test dies halfway, and nobody else ever sees them. False where the process
// may not mount (not root, or a container that forbids it); callers then fall back or skip.
inline bool privateMounts() {
    static const bool ok = [] {
        if (::unshare(CLONE_NEWNS) != 0) return false;
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return ok;
}

// Mounts made by a test, undone in reverse order when it ends.
class Mounts {
  public:
    Mounts() = default;
    Mounts(const Mounts&) = delete;
    Mounts& operator=(const Mounts&) = delete;
    ~Mounts() {
        for (auto it = points_.rbegin(); it != points_.rend(); ++it)
            ::umount2(it->c_str(), MNT_DETACH);
    }

    // A memory file system of `bytes` at `point`, which must exist.
    bool tmpfs(const std::filesystem::path& point, size_t bytes) {
        if (!privateMounts()) return false;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", point.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
        points_.push_back(point.string());
        return true;
    }

    // The folder mounted over itself, read-only: even root gets EROFS from any write in it.
    bool readOnly(const std::filesystem::path& folder) {
        if (!privateMounts()) return false;
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        points_.push_back(folder.string());
        return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }

  private:
    std::vector<std::string> points_;
};

// A file size limit for the process: every write that would grow a file past `bytes` fails with
// EFBIG, for root as for anyone. The signal the kernel would send first is ignored meanwhile.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

// Open descriptors of this process.
inline size_t openDescriptors() {
    size_t count = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++count;
    return count;
}

// Temporary files a failed write left behind in the folder.
inline std::vector<std::string> strayFiles(const std::filesystem::path& folder) {
    std::vector<std::string> stray;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find(".tmp-") != std::string::npos) stray.push_back(name);
    }
    return stray;
}

} // namespace faults
