#ifndef GEOCENTRIC_TEST_FILES_H
#define GEOCENTRIC_TEST_FILES_H

// Files for tests and benchmarks: raw PPM bytes, writing a file, and a scratch folder.

#include <array>
#include <string>

// "P6\n<width> <height>\n<maximum>\n", the header most writers emit.
std::string ppmHeader(int width, int height, int maximum = 255);

// A width × height image of one colour (channels 0..255), 8-bit, or 16-bit with each sample
// written as value × 257.
std::string solidPpm(int width, int height, std::array<int, 3> colour, bool sixteenBit = false);

// Writes the bytes to the path with the fopen mode given ("wb", "ab", "r+b"); false if it could
// not open or write.
bool writeFile(const std::string& path, const std::string& bytes, const char* mode = "wb");

// A new folder under /tmp, removed with everything in it when the object goes. Entered, it is the
// working directory until then, and the one before comes back.
class ScratchFolder {
  public:
    enum class Enter { no, yes };
    explicit ScratchFolder(const std::string& prefix, Enter enter = Enter::no);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Whether the folder was made (and entered, when asked).
    [[nodiscard]] bool ready() const { return made && (!enterIt || entered); }
    [[nodiscard]] const std::string& path() const { return folder; }
    [[nodiscard]] std::string operator/(const std::string& name) const {
        return folder + "/" + name;
    }

  private:
    std::string folder;
    std::string previous;
    bool made = false;
    bool enterIt = false;
    bool entered = false;
};

#endif
