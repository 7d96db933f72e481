// Which folder the images are read from.

#ifndef GEOCENTRIC_IMAGE_FOLDER_H
#define GEOCENTRIC_IMAGE_FOLDER_H

// When the working folder holds nothing of any of the three image names, and the program is an
// installed one with its default images beside it, makes their folder the working folder and says
// so once on standard error. Otherwise changes nothing: the images are read where the program was
// started, with the fallbacks and messages of any missing one. Called once, before the first frame.
void useInstalledImagesWhenNoneHere();

// A screen saver's images: the installed program's own, wherever it was started, since a screen
// saver's working folder is its daemon's and says nothing of what to show. Not installed, it reads
// them in the working folder.
void useInstalledImages();

// --images: makes the folder the working folder, so that its images are read with the fallbacks
// and messages of any missing one. Returns false, having said why, when it cannot be entered.
bool useImagesIn(const char* folder);

#endif
