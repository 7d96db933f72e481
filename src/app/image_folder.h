// Which folder the images are read from.

#ifndef GEOCENTRIC_IMAGE_FOLDER_H
#define GEOCENTRIC_IMAGE_FOLDER_H

#include <string>

// Where the images come from when no folder is given.
enum class DefaultImages {
    // The window's: the working folder, unless it holds nothing of any of the three image names
    // and the program is an installed one with its default images beside it; then those, saying
    // so once on standard error.
    hereFirst,
    // A screen saver's: the installed program's own, wherever it was started, since a screen
    // saver's working folder is its daemon's and says nothing of what to show. Not installed, it
    // reads them in the working folder.
    installed,
};

// Makes the image folder the working folder, so that the images are read there with the
// fallbacks and messages of any missing one: the folder given (--images, a leading ~/ standing for
// the home folder), or when it is empty the default. Called once, before the first frame. Returns
// false, having said why, when the folder given cannot be entered.
bool enterImageFolder(const std::string& given, DefaultImages fallback);

#endif
