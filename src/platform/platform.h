// What differs between the two systems the program is built for, behind one seam: files (their
// stamps and the clock they are stamped by, opening an image file, its size, positioned reads, a
// new file, a device to write into, syncing to disk), processes by id, whether a stream is a
// terminal, the program's own folder and name, the installer's folder, the home folder, a working
// folder that has gone, and the signals that stop a screen saver. (The standard streams have a seam
// of their own, beside messages.) platform_linux.cpp serves Linux, platform_windows.cpp Windows.

#ifndef GEOCENTRIC_PLATFORM_H
#define GEOCENTRIC_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

// What the system tells of a file, enough to see that it changed: a rewrite in place, a save by
// rename, a restored modification time or a truncation each change one of these.
struct FileStamp {
    bool found = false;
    std::uint64_t device = 0;  // Linux: st_dev; Windows: the volume's serial number
    std::uint64_t inode = 0;   // Linux: st_ino; Windows: the file index
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;  // last write, nanoseconds since 1970
    std::int64_t changedNs = 0;   // status change, which a restored modification time still moves
};

// The file's stamp; not found when the system cannot tell.
FileStamp stampFile(const char* path);

// The clock the system stamps files with, in nanoseconds since 1970: real time, advancing once
// per tick. It never reads ahead of the stamps: a file written after a reading carries a stamp at
// or after it. Change detection rests on that: a file whose stamp lies before the reading taken
// when its read began cannot have been written again since with the same stamp. A finer clock
// than the file system's would break it, since it runs up to a tick ahead of the stamps.
std::int64_t fileClockNs();

// How an image file could not be opened.
enum class OpenFailure {
    none,
    system,      // the open itself failed; errno says why
    notRegular,  // a directory, a device, a FIFO or a socket: not an image, and never waited for
};

// Opens the file for reading in binary mode if it is a regular file, after symlinks, without
// ever blocking on it. Returns no file and says why otherwise.
std::FILE* openRegularFile(const char* path, OpenFailure* failure);

// The size of the open file in bytes, or -1 when the system cannot tell.
std::int64_t openFileSize(std::FILE* file);

// Reads up to `count` bytes at `offset` of the open file, past stdio's buffer. Returns how many
// arrived before the end of the file (or an error).
std::size_t readAt(std::FILE* file, std::int64_t offset, unsigned char* bytes, std::size_t count);

// Creates a file that did not exist and opens it for writing in binary mode; fails when anything
// has the name already (a file, a link, a folder), so that no name planted beforehand can turn the
// write elsewhere. Returns no file and leaves errno saying why otherwise.
std::FILE* createNewFile(const std::filesystem::path& path);

// Opens for writing, as it is, a character device or a FIFO that has the name already (a
// terminal, the null device, a named pipe, whose reader it waits for): nothing is created,
// truncated or replaced. Returns no file and leaves errno saying why otherwise.
std::FILE* openDeviceForWriting(const std::filesystem::path& path);

// Hands the stream's buffer and what the system holds of the file to the disk, so that a rename
// after it cannot outlast the file's contents in a crash. False when either failed.
bool syncFile(std::FILE* file);

// Hands the folder's entries to the disk, so that a rename into it outlasts a crash. Windows
// journals the rename itself.
bool syncFolder(const std::filesystem::path& folder);

// Sets the stream to take bytes as they are: Windows would write each newline as two bytes.
void writeBinary(std::FILE* stream);

// This process's id, and whether a process of that id is running now.
long processId();
bool processRunning(long id);

// Whether the stream is a terminal, which a person may be watching.
bool isTerminal(std::FILE* stream);

// The folder that holds the running program's file, or empty when the system cannot tell.
std::filesystem::path programFolder();

// Gives argv[0], which GLUT's own messages name the program by, in UTF-8, like the program's
// lines. Windows hands it over in the ANSI code page, where a name outside it becomes '?'s: there
// it becomes the program's path in UTF-8. Linux leaves it as it is.
void nameProgramInUtf8(char** argv);

// The folder the Windows installer put the program in, as the key it writes in the registry
// says; empty when there is none, and always on Linux. Windows runs a screen saver from its own
// folder, away from its images, which are there.
std::filesystem::path installerFolder();

// What the system still says of a working folder deleted since it was entered, which has no
// name of its own any more: Linux its old path ("/home/me/old (deleted)"). Empty when it cannot
// tell, and always on Windows, which keeps a folder in use from being deleted.
std::string goneWorkingFolder();

// The user's home folder, which a leading ~/ in a folder's name stands for: Linux HOME, or the
// account's when HOME is unset or empty, as a shell takes it; Windows USERPROFILE. Empty when
// there is none.
std::string homeFolder();

// Ends the program with status 0 as soon as SIGTERM or SIGINT comes (on Linux SIGHUP too: a
// saver started from a terminal has no window to close, and ends with the terminal), whatever it
// is doing then (loading a huge image, waiting for a display server that is held or stopped),
// having run `beforeEnd` on another thread than the one the signal interrupted. Call it before any
// other thread starts, so that every thread leaves the signals to the one that waits for them.
void endOnStopSignals(void (*beforeEnd)());

#endif
