/*
 * Carries out the Windows side of the same operations with wide-character Win32 calls, turning
 * UTF-8 paths into wide paths through utf8Path and back through utf8String. FileHandle owns each
 * opened handle, so that every early return closes it, and its close() lets a writer see a failed
 * close. Both writers create a temporary beside the target under a name from temporaryName, write
 * it through writeAll, flush it, and move it into place with MoveFileExW, deleting it on failure.
 * readRegularFile and entryAt can look at a reparse point itself rather than its target.
 */
#include "engine/FileUtilsPlatform.h"
#include "engine/Utf8Path.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <windows.h>
// After windows.h.
#include <knownfolders.h>
#include <shlobj.h>

namespace fs = std::filesystem;

namespace engine {

namespace {

// Closes the handle when it goes out of scope.
class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closing twice is harmless: the first call marks the handle invalid, so the destructor does
    // nothing after an explicit close, and true is returned when there was nothing to close.
    bool close() {
        if (!valid()) return true;
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE handle_;
};

bool writeAll(HANDLE file, const char* data, std::size_t size) {
    while (size > 0) {
        // WriteFile takes a DWORD count, so the data goes in pieces of at most 2^30 bytes; a call
        // that writes nothing ends the loop as a failure.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

// A name beside the target that no other writer, in this process or another, picks at once.
std::wstring temporaryName(const fs::path& target) {
    // The process id, a counter shared by the process's threads and the tick count give names such
    // as target.tmp-4120-7-90312; with CREATE_NEW a clash only fails the write.
    static std::atomic<unsigned> counter{0};
    return target.wstring() + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter.fetch_add(1)) + L"-" + std::to_wstring(GetTickCount64());
}

bool moveOver(const std::wstring& from, const std::wstring& to) {
    // Write-through: the call returns once the move is on disk.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace

std::string resourcesBesideProgram() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A length equal to the buffer size means the path was cut short, so only a smaller length
        // is the whole path; otherwise the buffer doubles.
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        // No path is longer than 32,767 characters: past that the call is not to be believed.
        if (buffer.size() > 32'768) return {};
        buffer.resize(buffer.size() * 2);
    }
    // The zip puts the resources folder beside the program.
    return utf8String(fs::path(buffer).parent_path() / L"resources") + "/";
}

bool writeAtomically(const char* data, std::size_t size, const std::string& fullPath) {
    if (fullPath.empty()) return false;
    const fs::path target = utf8Path(fullPath);
    std::error_code ec;
    if (fs::is_directory(target, ec)) return false;
    const std::wstring temp = temporaryName(target);
    // Share mode 0 keeps other openers out while the file is written; CREATE_NEW fails rather than
    // open a file that already has the temporary name.
    FileHandle file(
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    // FlushFileBuffers makes the content durable before the move, so the target never names
    // unwritten data.
    bool ok = writeAll(file.get(), data, size) && FlushFileBuffers(file.get()) != 0;
    ok = file.close() && ok;
    if (ok) ok = moveOver(temp, target.wstring());
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}

NewFileWrite writeExclusively(const char* data, std::size_t size, const std::string& fullPath) {
    if (fullPath.empty()) return NewFileWrite::failed;
    const fs::path target = utf8Path(fullPath);
    // Any entry, a folder or reparse point included, counts as taken; this check only saves work,
    // and the move below refuses a name taken meanwhile.
    if (GetFileAttributesW(target.wstring().c_str()) != INVALID_FILE_ATTRIBUTES) return NewFileWrite::exists;
    const std::wstring temp = temporaryName(target);
    FileHandle file(
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return NewFileWrite::failed;
    bool ok = writeAll(file.get(), data, size) && FlushFileBuffers(file.get()) != 0;
    ok = file.close() && ok;
    NewFileWrite result = NewFileWrite::failed;
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a name that is taken.
    if (ok && MoveFileExW(temp.c_str(), target.wstring().c_str(), MOVEFILE_WRITE_THROUGH) != 0)
        return NewFileWrite::written;
    // GetLastError still holds the move's error here; any other failure of the move stays failed.
    if (ok && (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS))
        result = NewFileWrite::exists;
    DeleteFileW(temp.c_str());
    return result;
}

std::string documentsFolder() {
    PWSTR path = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &path) == S_OK && path != nullptr)
        folder = utf8String(fs::path(path));
    // The path is freed whatever the call returned; CoTaskMemFree does nothing with null.
    CoTaskMemFree(path);
    return folder;
}

bool replaceFile(const std::string& from, const std::string& to) {
    return moveOver(utf8Path(from).wstring(), utf8Path(to).wstring());
}

std::vector<std::uint8_t> readRegularFile(const std::string& path, std::uintmax_t maxSize, bool followLinks) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    FileHandle file(CreateFileW(utf8Path(path).wstring().c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, flags, nullptr));
    // GetFileType turns away pipes, consoles and devices before anything is read, so nothing
    // waits.
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) return {};
    // Opened without following, a link is the link itself.
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return {};
    // The size comes in two 32-bit halves: high 1 and low 16 give 2^32 + 16 bytes.
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > maxSize) return {};
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < data.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - got, 1u << 30));
        DWORD read = 0;
        // A failed read, or end of file before the expected size, stops the loop; the data is cut
        // to the bytes read.
        if (!ReadFile(file.get(), data.data() + got, chunk, &read, nullptr) || read == 0) break;
        got += read;
    }
    data.resize(got);
    return data;
}

PathEntry entryAt(const std::string& path) {
    // Does not follow a link (or other reparse point) at the path itself.
    const DWORD attributes = GetFileAttributesW(utf8Path(path).wstring().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // A missing file or a missing folder on the way means nothing is there; any other error,
        // such as access denied, means the system could not tell.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathEntry::none
                                                                              : PathEntry::unknown;
    }
    // Checked before the folder flag, so a folder that is a reparse point counts as a link, not
    // other.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathEntry::link;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathEntry::other : PathEntry::file;
}

} // namespace engine
