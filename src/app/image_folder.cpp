// The installed program started in a folder without images shows its own.

#include "app/image_folder.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "messages/messages.h"
#include "platform/platform.h"
#include "scene_facts/scene_facts.h"

namespace {

// Anything of that name counts, even a FIFO or a broken link: it is the user's, and its
// messages say what is wrong with it. So does a name that cannot be looked at.
bool anyImageIn(const std::filesystem::path& folder) {
    for (const char* name : IMAGE_FILES) {
        std::error_code error;
        const auto status = std::filesystem::symlink_status(folder / name, error);
        if (status.type() != std::filesystem::file_type::not_found) return true;
    }
    return false;
}

// The starting folder by its name or, deleted before the start, as the system still tells of it.
std::string startingFolderName(const std::filesystem::path& here) {
    if (!here.empty()) return here.u8string();
    const std::string gone = goneWorkingFolder();
    return gone.empty() ? std::string("the starting folder") : gone;
}

// The image folder of a program installed in `program`, or empty for none.
std::filesystem::path imageFolderFrom(const std::filesystem::path& program) {
    if (program.empty()) return {};
    std::error_code error;
    const std::filesystem::path installed =
        std::filesystem::canonical(program / GEOCENTRIC_IMAGES_FROM_PROGRAM, error);
    return error ? std::filesystem::path() : installed;
}

// The installed program's image folder, or empty when the program is not an installed one. A
// Windows screen saver runs from the system's folder, and its images are where the installer put
// the program.
std::filesystem::path installedImageFolder() {
    std::filesystem::path ownImages = imageFolderFrom(programFolder());
    if (!ownImages.empty() && anyImageIn(ownImages)) return ownImages;
    const std::filesystem::path installerImages = imageFolderFrom(installerFolder());
    return installerImages.empty() ? ownImages : installerImages;
}

// The installed images when the working folder holds none.
void useInstalledImagesWhenNoneHere() {
    std::error_code error;
    // A folder that cannot be named (deleted before the start) holds no images either.
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (!here.empty() && anyImageIn(here)) return;
    const std::filesystem::path installed = installedImageFolder();
    if (installed.empty()) return;
    const std::string starting = startingFolderName(here);
    std::filesystem::current_path(installed, error);
    if (error) return;
    writeLine(StandardStream::error, "geocentric: no images in %s, showing the ones in %s\n",
              starting.c_str(), installed.u8string().c_str());
}

// The folder's name with a leading ~/ (or a lone ~) standing for the home folder, as a shell
// would take it: xscreensaver starts its modules without a shell, so a settings line's
// --images ~/heavens arrives as written.
std::string withHomeExpanded(const std::string& given) {
    if (given != "~" && given.rfind("~/", 0) != 0) return given;
    const std::string home = homeFolder();
    return home.empty() ? given : home + given.substr(1);
}

}  // namespace

bool enterImageFolder(const std::string& given, DefaultImages fallback) {
    std::error_code error;
    if (given.empty()) {
        if (fallback == DefaultImages::hereFirst) {
            useInstalledImagesWhenNoneHere();
        } else if (const auto installed = installedImageFolder(); !installed.empty()) {
            std::filesystem::current_path(installed, error);
        }
        return true;
    }
    const std::string folder = withHomeExpanded(given);
    std::filesystem::current_path(std::filesystem::u8path(folder), error);
    if (error) {
        writeLine(StandardStream::error, "geocentric: cannot show the images in %s: %s\n",
                  folder.c_str(), error.message().c_str());
        return false;
    }
    return true;
}
