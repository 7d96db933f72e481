// The seam on Windows: the volume serial number, file index and 100-nanosecond times of
// GetFileInformationByHandleEx, the system time files are stamped with, stdio in binary mode and
// reads at an offset through the file's handle.

#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace {

// Windows counts 100-nanosecond ticks from 1601; the program counts nanoseconds from 1970.
constexpr std::int64_t TICKS_FROM_1601_TO_1970 = 116444736000000000LL;

std::int64_t nanosecondsSince1970(std::int64_t ticksSince1601) {
    return (ticksSince1601 - TICKS_FROM_1601_TO_1970) * 100;
}

std::int64_t ticks(LARGE_INTEGER time) {
    return static_cast<std::int64_t>(time.QuadPart);
}

}  // namespace

FileStamp stampFile(const char* path) {
    FileStamp stamp;
    // Asking for no access reads the attributes of a file that another program holds open.
    const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return stamp;
    BY_HANDLE_FILE_INFORMATION identity{};
    FILE_BASIC_INFO times{};
    FILE_STANDARD_INFO sizes{};
    const bool known =
        GetFileInformationByHandle(file, &identity) != 0 &&
        GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times) != 0 &&
        GetFileInformationByHandleEx(file, FileStandardInfo, &sizes, sizeof sizes) != 0;
    CloseHandle(file);
    if (!known) return stamp;
    stamp.found = true;
    stamp.device = identity.dwVolumeSerialNumber;
    stamp.inode =
        (static_cast<std::uint64_t>(identity.nFileIndexHigh) << 32) | identity.nFileIndexLow;
    stamp.size = static_cast<std::int64_t>(sizes.EndOfFile.QuadPart);
    stamp.modifiedNs = nanosecondsSince1970(ticks(times.LastWriteTime));
    stamp.changedNs = nanosecondsSince1970(ticks(times.ChangeTime));
    return stamp;
}

// The system time, which the file system stamps files with; it advances once a timer tick
// (about 16 ms).
std::int64_t fileClockNs() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::int64_t since1601 =
        (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return nanosecondsSince1970(since1601);
}

// A folder's named pipes live apart (\\.\pipe\), so an image path cannot block an open here;
// what was opened is still looked at, and only a regular file goes on.
std::FILE* openRegularFile(const char* path, OpenFailure* failure) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        // Windows refuses to open a folder at all, where Linux opens it and finds no image in it.
        const DWORD attributes = GetFileAttributesA(path);
        const bool folder =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        *failure = folder ? OpenFailure::notRegular : OpenFailure::system;
        return nullptr;
    }
    struct _stat64 status = {};
    if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(file);
        *failure = OpenFailure::notRegular;
        return nullptr;
    }
    return file;
}

std::int64_t openFileSize(std::FILE* file) {
    struct _stat64 status = {};
    return _fstat64(_fileno(file), &status) == 0 ? status.st_size : -1;
}

std::size_t readAt(std::FILE* file, std::int64_t offset, unsigned char* bytes, std::size_t count) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    std::size_t done = 0;
    while (done < count) {
        OVERLAPPED at{};
        const std::int64_t position = offset + static_cast<std::int64_t>(done);
        at.Offset = static_cast<DWORD>(position & 0xFFFFFFFF);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        const std::size_t left = count - done;
        const DWORD want = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD got = 0;
        if (ReadFile(handle, bytes + done, want, &got, &at) == 0 || got == 0) break;
        done += got;
    }
    return done;
}

std::string goneWorkingFolder() {
    return {};
}

namespace {

// In UTF-16, so that a folder named outside the ANSI code page ("C:\\星空") keeps its name, and
// with room for a long path (the manifest declares the program long-path aware).
std::filesystem::path programFile() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) return {};  // longer than any Windows path
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path);
}

// A stream for writing on the descriptor, which it takes over; or none, the descriptor closed and
// errno as it was.
std::FILE* writingStreamOf(int descriptor) {
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) {
        const int error = errno;
        _close(descriptor);
        errno = error;
    }
    return stream;
}

}  // namespace

std::FILE* createNewFile(const std::filesystem::path& path) {
    const int descriptor =
        _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return descriptor < 0 ? nullptr : writingStreamOf(descriptor);
}

bool isTerminal(std::FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

std::FILE* openDeviceForWriting(const std::filesystem::path& path) {
    const int descriptor = _wopen(path.c_str(), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) return nullptr;
    struct _stat64 status = {};
    const bool looked = _fstat64(descriptor, &status) == 0;
    const auto type = status.st_mode & _S_IFMT;
    if (looked && (type == _S_IFCHR || type == _S_IFIFO)) return writingStreamOf(descriptor);
    const int error = looked ? EEXIST : errno;
    _close(descriptor);
    errno = error;
    return nullptr;
}

bool syncFile(std::FILE* file) {
    return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

bool syncFolder(const std::filesystem::path& /*folder*/) {
    return true;
}

void writeBinary(std::FILE* stream) {
    _setmode(_fileno(stream), _O_BINARY);
}

long processId() {
    return static_cast<long>(GetCurrentProcessId());
}

// A process that is there but not ours to open is running all the same.
bool processRunning(long id) {
    if (id < 1) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD status = 0;
    const bool running = GetExitCodeProcess(process, &status) != 0 && status == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

std::filesystem::path programFolder() {
    return programFile().parent_path();
}

void nameProgramInUtf8(char** argv) {
    static std::string name;  // argv[0] points here from now on
    name = programFile().u8string();
    if (!name.empty()) argv[0] = name.data();
}

// The folder NSIS's installer writes as the default value of its key, for all users or, when the
// install was the user's alone, for the user.
std::filesystem::path installerFolder() {
    const wchar_t* const key = L"Software\\" GEOCENTRIC_VENDOR L"\\geocentric";
    for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        DWORD bytes = 0;
        if (RegGetValueW(root, key, nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS) {
            continue;
        }
        std::wstring folder(bytes / sizeof(wchar_t), L'\0');
        if (RegGetValueW(root, key, nullptr, RRF_RT_REG_SZ, nullptr, folder.data(), &bytes) !=
            ERROR_SUCCESS) {
            continue;
        }
        folder.resize(wcsnlen(folder.c_str(), folder.size()));
        if (!folder.empty()) return std::filesystem::path(folder);
    }
    return {};
}

std::string homeFolder() {
    const char* profile = std::getenv("USERPROFILE");
    return profile != nullptr ? profile : "";
}

namespace {

void (*runBeforeEnd)() = nullptr;

// Windows runs a SIGINT handler on a thread of its own, which the frame thread does not hold up.
void endOnSignal(int /*signal*/) {
    runBeforeEnd();
    _exit(0);
}

}  // namespace

void endOnStopSignals(void (*beforeEnd)()) {
    runBeforeEnd = beforeEnd;
    std::signal(SIGTERM, endOnSignal);
    std::signal(SIGINT, endOnSignal);
}
