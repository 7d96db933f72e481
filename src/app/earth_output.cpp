// The earth image written out. A file is written beside the one it replaces, under a name of the
// converter's own (".NAME.PID.partial"), synced, given the old file's mode and renamed over it;
// a run killed before the rename leaves that partial file, which the next run on the same output
// removes once its process has gone.

#include "app/earth_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// As many symlinks as Linux follows in one name.
constexpr int MOST_LINKS = 40;

// The partial file being written, removed should the run be stopped before it is renamed.
char partialFile[4096];
// A handler is given nothing but the signal's number, so the name comes from the global buffer.
// Putting back the default action and raising the signal again lets the process end by that
// signal, as whoever started it expects to see.
void removePartialFile(int signal) {
    std::remove(partialFile);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// For out/earth.ppm and process 1234 this is out/.earth.ppm.1234.partial. It is in the same folder
// because a rename cannot cross file systems.
fs::path partialNameOf(const fs::path& file, long process) {
    return file.parent_path() /
           ("." + file.filename().string() + "." + std::to_string(process) + ".partial");
}

// The process id in a partial file's name for `file`, or 0 for any other name.
long processOfPartial(const std::string& name, const std::string& file) {
    const std::string start = "." + file + ".";
    const std::string end = ".partial";
    // The length is tested first, so that the two ends cannot overlap and at least one character
    // is left between them: ".earth.ppm..partial" is refused.
    if (name.size() <= start.size() + end.size() || name.compare(0, start.size(), start) != 0 ||
        name.compare(name.size() - end.size(), end.size(), end) != 0) {
        return 0;
    }
    const std::string digits = name.substr(start.size(), name.size() - start.size() - end.size());
    // Digits alone, so a name such as ".earth.ppm.old.partial" is left alone and stol is never
    // given text without a number.
    if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stol(digits);
}

// Partial files for `file` whose runs have ended, and any of this process's id, which only a run
// long gone can have left.
void removeStalePartials(const fs::path& file) {
    std::error_code error;
    // A bare file name has an empty parent, which cannot be opened as a folder.
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const long process =
            processOfPartial(entry->path().filename().string(), file.filename().string());
        std::error_code kind;
        // The link itself is looked at, not what it points to, so a symlink or folder of such a
        // name is never removed. Neither is an entry whose type cannot be read.
        if (process == 0 || entry->symlink_status(kind).type() != fs::file_type::regular) continue;
        if (process == processId() || !processRunning(process)) fs::remove(entry->path(), kind);
    }
}

int failed(const std::string& output, const std::string& why) {
    std::fprintf(stderr, "geocentric-earth: %s: %s\n", output.c_str(), why.c_str());
    return 1;
}

// The flush belongs to the write: a full disk may show only when buffered bytes go out. The first
// failure stops the rest, so errno is still its own on return.
bool writeAll(std::FILE* stream, const std::string& header,
              const std::vector<unsigned char>& pixels) {
    return std::fwrite(header.data(), 1, header.size(), stream) == header.size() &&
           std::fwrite(pixels.data(), 1, pixels.size(), stream) == pixels.size() &&
           std::fflush(stream) == 0;
}

int writeStream(std::FILE* stream, const std::string& output, const std::string& header,
                const std::vector<unsigned char>& pixels) {
    const bool written = writeAll(stream, header, pixels);
    const int error = errno;
    // Standard output was not opened here and stays open. For a device the close counts too, since
    // it can also fail.
    const bool closed = stream == stdout || std::fclose(stream) == 0;
    if (!written || !closed) return failed(output, std::strerror(written ? errno : error));
    return 0;
}

int writeFile(const fs::path& file, const std::string& output, const std::string& header,
              const std::vector<unsigned char>& pixels) {
    std::error_code error;
    // Read before anything is replaced, as the old mode is gone after the rename. With no old file
    // the type is not regular, and the mode step is skipped.
    const fs::file_status old = fs::status(file, error);
    // Has to come before this run's partial file is made: it removes any that carry this process's
    // id.
    removeStalePartials(file);
    const fs::path partial = partialNameOf(file, processId());
    std::FILE* stream = createNewFile(partial);
    if (stream == nullptr) return failed(output, std::strerror(errno));
    // The name is in place before the handlers are installed, so that they never run with an empty
    // one.
    std::snprintf(partialFile, sizeof partialFile, "%s", partial.string().c_str());
    std::signal(SIGINT, removePartialFile);
    std::signal(SIGTERM, removePartialFile);
    std::string why;
    // Synced before the rename, or a crash could leave the new name on data that never reached the
    // disk.
    if (!writeAll(stream, header, pixels) || !syncFile(stream)) why = std::strerror(errno);
    // The stream is closed whatever happened before, but a failure here is told only if there was
    // no earlier one.
    if (std::fclose(stream) != 0 && why.empty()) why = std::strerror(errno);
    if (why.empty() && fs::is_regular_file(old)) {
        // Done while the file still has its partial name, so the image never appears under its
        // real name with another mode.
        fs::permissions(partial, old.permissions() & fs::perms::mask, error);
        if (error) why = error.message();
    }
    if (why.empty()) {
        fs::rename(partial, file, error);
        if (error) why = error.message();
    }
    if (!why.empty()) {
        std::remove(partial.string().c_str());
        return failed(output, why);
    }
    // The partial name no longer exists after the rename, so there is nothing left for the
    // handlers to remove.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    // Makes the rename itself last through a crash. A failure here is reported although the new
    // image is already in place.
    if (!syncFolder(file.parent_path())) return failed(output, std::strerror(errno));
    return 0;
}

}  // namespace

EarthOutput earthOutputOf(const std::string& output) {
    // Starts out as refused, so a return before a kind is set is a refusal and needs only its
    // reason.
    EarthOutput target;
    if (output == "-") {
        target.kind = EarthOutput::Kind::standardOutput;
        return target;
    }
    fs::path path = output;
    std::error_code error;
    // Links are followed one at a time to the final name, because a rename onto a link would
    // replace the link and not the file it names.
    for (int links = 0; fs::is_symlink(fs::symlink_status(path, error)); ++links) {
        const fs::path to = fs::read_symlink(path, error);
        // Forty links are followed, and a forty-first is refused, which also ends a circle of
        // links.
        if (error || links == MOST_LINKS) {
            target.refusal = error ? error.message() : std::strerror(ELOOP);
            return target;
        }
        // A relative target counts from the link's own folder: out/earth.ppm pointing to v2.ppm
        // gives out/v2.ppm.
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    const fs::file_type type = fs::status(path, error).type();
    target.path = path;
    switch (type) {
        // Nothing there yet is fine, and so is a link to a missing file: the file is made where
        // the link points.
        case fs::file_type::not_found:
        case fs::file_type::regular:
            target.kind = EarthOutput::Kind::file;
            return target;
        case fs::file_type::character:
        case fs::file_type::fifo:
            target.kind = EarthOutput::Kind::device;
            return target;
        case fs::file_type::directory:
            target.refusal = "a folder";
            break;
        case fs::file_type::block:
            target.refusal = "a block device";
            break;
        case fs::file_type::socket:
            target.refusal = "a socket";
            break;
        // Also reached when the name cannot be looked at, and then the system's reason is given.
        // It returns at once, without the ending that the three refusals above share.
        default:
            target.refusal = error ? error.message() : "not a file";
            return target;
    }
    target.refusal +=
        ", which the image is never written over: name a file, a FIFO or a "
        "character device";
    return target;
}

int writeEarthOutput(const EarthOutput& target, const std::string& output,
                     const std::string& header, const std::vector<unsigned char>& pixels) {
    switch (target.kind) {
        case EarthOutput::Kind::standardOutput:
            // Set before the first byte goes out: among pixels a byte of 10 is a colour and must
            // not be treated as a line end.
            writeBinary(stdout);
            return writeStream(stdout, "standard output", header, pixels);
        case EarthOutput::Kind::device: {
            std::FILE* stream = openDeviceForWriting(target.path);
            if (stream == nullptr) return failed(output, std::strerror(errno));
            return writeStream(stream, output, header, pixels);
        }
        case EarthOutput::Kind::file:
            return writeFile(target.path, output, header, pixels);
        case EarthOutput::Kind::refused:
            break;
    }
    return failed(output, target.refusal);
}
