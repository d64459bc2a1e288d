/*
 * Carries out the POSIX side of the operations FileUtilsPlatform.h declares, with raw system calls
 * so that durability and links stay under control. Both writers go the same way: mkstemp makes a
 * uniquely named file beside the target, writeAll fills it, fchmod and fsync settle it, and only
 * then does a rename or link give it the target's name. On failure the temporary is unlinked.
 * readRegularFile and entryAt look at a link itself, not its target.
 */
#include "engine/FileUtilsPlatform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace engine {

namespace {

std::string executableDir() {
    std::error_code ec;
    // /proc/self/exe is a link to the running program; when it cannot be read, the result is empty
    // and so is the resources folder.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

// write may take only part of the buffer, so it loops; a call interrupted by a signal is retried.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        // Nothing written and no error would otherwise be tried again for ever.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool writeAtomically(const char* data, size_t size, const std::string& fullPath) {
    if (fullPath.empty()) return false;
    const fs::path target(fullPath);
    std::error_code ec;
    if (fs::is_directory(target, ec)) return false;
    // mkstemp replaces the six X's in place and creates the file exclusively, so temp holds the
    // real name afterwards; staying in the target's folder keeps rename within one file system.
    std::string temp = fullPath + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp creates the file with mode 0600, widened to 0644 here; fsync comes before rename so
    // the target never names data still only in cache.
    bool ok = writeAll(fd, data, size) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // close runs even after a failed step, so the descriptor is not leaked; its own failure counts
    // too.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), fullPath.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

NewFileWrite writeExclusively(const char* data, size_t size, const std::string& fullPath) {
    if (fullPath.empty()) return NewFileWrite::failed;
    struct stat existing {};
    // lstat also sees a dangling link, so any entry at the name counts as taken; this check only
    // saves work, and the no-replace rename below is what refuses a name taken meanwhile.
    if (::lstat(fullPath.c_str(), &existing) == 0) return NewFileWrite::exists;
    std::string temp = fullPath + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return NewFileWrite::failed;
    bool ok = writeAll(fd, data, size) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    NewFileWrite result = NewFileWrite::failed;
    if (ok) {
        // Renamed only onto no file; where the file system cannot promise that, a hard link can.
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, fullPath.c_str(), RENAME_NOREPLACE) == 0)
            return NewFileWrite::written;
        // EEXIST means the name appeared after the lstat above; EINVAL or ENOSYS mean no-replace
        // renaming is unsupported, and link then fails with EEXIST instead of replacing.
        if (errno == EEXIST) {
            result = NewFileWrite::exists;
        } else if ((errno == EINVAL || errno == ENOSYS) && ::link(temp.c_str(), fullPath.c_str()) == 0) {
            result = NewFileWrite::written;
        } else if (errno == EEXIST) {
            result = NewFileWrite::exists;
        }
    }
    ::unlink(temp.c_str());
    return result;
}

namespace {

// XDG_DOCUMENTS_DIR from user-dirs.dirs: "$HOME/Documents" or an absolute path, quoted.
std::string xdgDocuments(const std::string& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string folder = config != nullptr && config[0] == '/' ? config : home + "/.config";
    std::ifstream in(folder + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=\"";
        // The size check stops a line that is just the key from matching, with its opening quote
        // taken for the closing one.
        if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        std::string out;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                out += value[++i];
            } else {
                out += value[i];
            }
        }
        // With home /home/u, $HOME/Docs becomes /home/u/Docs; substr(5) drops exactly $HOME.
        if (out.starts_with("$HOME")) out = home + out.substr(5);
        if (!out.starts_with("/")) continue;
        // Trailing slashes go so that a value of /home/u/ still equals the home folder.
        while (out.size() > 1 && out.back() == '/')
            out.pop_back();
        // Set to the home folder itself means that there is no documents folder.
        if (out == home) return {};
        return out;
    }
    return {};
}

} // namespace

std::string documentsFolder() {
    const char* home = std::getenv("HOME");
    // An unset or relative HOME means no documents folder.
    if (home == nullptr || home[0] != '/') return {};
    std::string homeFolder = home;
    while (homeFolder.size() > 1 && homeFolder.back() == '/')
        homeFolder.pop_back();
    const std::string documents = xdgDocuments(homeFolder);
    // Without user-dirs.dirs: where a desktop would make it, whatever the language.
    return documents.empty() ? homeFolder + "/Documents" : documents;
}

std::string resourcesBesideProgram() {
    const std::string exeDir = executableDir();
    return exeDir.empty() ? std::string() : exeDir + "/../share/kestrel-cards/resources/";
}

bool replaceFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::vector<std::uint8_t> readRegularFile(const std::string& path, std::uintmax_t maxSize, bool followLinks) {
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer; O_NOFOLLOW makes open fail when
    // the last component is a link, so such a link reads as empty.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) return {};
    std::vector<std::uint8_t> data;
    struct stat info {};
    // Type and size are checked on the opened descriptor, so what is read is what was checked.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
        static_cast<std::uintmax_t>(info.st_size) <= maxSize) {
        data.resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // End of file before the expected size, or an error, stops reading; the data is cut to
            // what arrived.
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        data.resize(got);
    }
    ::close(fd);
    return data;
}

PathEntry entryAt(const std::string& path) {
    struct stat info {};
    // ENOTDIR means a component on the way is not a folder, so nothing is there; other errors mean
    // the system could not tell.
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathEntry::none : PathEntry::unknown;
    if (S_ISLNK(info.st_mode)) return PathEntry::link;
    return S_ISREG(info.st_mode) ? PathEntry::file : PathEntry::other;
}

} // namespace engine
