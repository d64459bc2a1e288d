#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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

// The user that permission tests run as when the suite runs as root: root passes every permission
// check, so a folder without read or write permission only shows what it does to someone else.
constexpr uid_t kNobody = 65534;

// Runs `body` in a child process and gives its exit status, or nothing when the child had not
// ended after `limit` (it is then killed) or died of a signal: a hang fails the test instead of
// stopping the suite.
inline std::optional<int> runInChild(const std::function<int()>& body, std::chrono::milliseconds limit) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        const int code = body();
        std::fflush(nullptr);
        ::_exit(code);
    }
    bool ended = false;
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (handle >= 0) {
        pollfd waiter{handle, POLLIN, 0};
        int ready = 0;
        while ((ready = ::poll(&waiter, 1, static_cast<int>(limit.count()))) < 0 && errno == EINTR) {
        }
        ended = ready > 0;
        ::close(handle);
    } else {
        ended = true; // a system without process handles: wait as long as it takes
    }
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended || !WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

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
