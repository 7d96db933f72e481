// Our reader against netpbm's on files written by real image tools: netpbm's own, at several
// depths, and ImageMagick's, with a comment, at 16 bits and from a PNG. netpbm's answer is the
// file brought to a maximum of 255 by pamdepth and written out as plain (decimal) PPM.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "image/ppm.h"
#include "named_case.h"
#include "test_files.h"

namespace {

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// Parses netpbm's plain PPM: "P3", width, height, 255, then one decimal per sample.
Decoded parsePlainPpm(const std::string& path) {
    std::ifstream in(path);
    std::string magic;
    int maximum = 0;
    Decoded decoded;
    in >> magic >> decoded.width >> decoded.height >> maximum;
    EXPECT_EQ(magic, "P3");
    EXPECT_EQ(maximum, 255);
    int sample = 0;
    while (in >> sample) decoded.pixels.push_back(static_cast<unsigned char>(sample));
    return decoded;
}

struct ToolCase : NamedCase {
    const char* command;  // writes image.ppm
};

class NetpbmAgrees : public ::testing::TestWithParam<ToolCase> {
  protected:
    void SetUp() override { ASSERT_TRUE(folder.ready()) << "no scratch folder"; }
    ScratchFolder folder{"netpbm_test", ScratchFolder::Enter::yes};
};

TEST_P(NetpbmAgrees, OnEveryPixel) {
    ASSERT_EQ(std::system(GetParam().command), 0) << GetParam().command;
    ASSERT_EQ(std::system("pamdepth 255 image.ppm | pnmtoplainpnm > reference.txt"), 0);
    const Decoded expected = parsePlainPpm("reference.txt");

    Decoded actual;
    const PixelBuffer pixels = readPpm("image.ppm", &actual.width, &actual.height);
    ASSERT_TRUE(pixels);
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    actual.pixels.assign(pixels.get(),
                         pixels.get() + std::size_t(actual.width) * actual.height * 3);
    ASSERT_EQ(actual.pixels.size(), expected.pixels.size());
    for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
        ASSERT_EQ(int(actual.pixels[i]), int(expected.pixels[i])) << "sample " << i;
    }
}

// A picture with many colours, the same every time.
#define PATTERN "ppmpat -randomseed=3 -gingham3 33 21"

INSTANTIATE_TEST_SUITE_P(
    Tools, NetpbmAgrees,
    ::testing::Values(ToolCase{"Ppmmake", "ppmmake rgb:ff/80/00 7 5 > image.ppm"},
                      ToolCase{"Ppmpat", PATTERN " > image.ppm"},
                      ToolCase{"PamdepthFifteen", PATTERN " | pamdepth 15 > image.ppm"},
                      ToolCase{"PamdepthThousand", PATTERN " | pamdepth 1000 > image.ppm"},
                      ToolCase{"PamdepthSixteenBit", PATTERN " | pamdepth 65535 > image.ppm"},
                      ToolCase{"PnmtopnmFromPlain",
                               PATTERN " | pnmtoplainpnm | pnmtopnm > image.ppm"},
                      ToolCase{"ConvertWithComment",
                               "convert -size 23x17 gradient:red-blue -depth 8 "
                               "-set comment 'made by convert' image.ppm"},
                      ToolCase{"ConvertSixteenBit",
                               "convert -size 23x17 gradient:yellow-navy -depth 16 image.ppm"},
                      ToolCase{"ConvertFromPng",
                               "convert -seed 7 -size 29x13 plasma:fractal source.png && "
                               "convert source.png image.ppm"}),
    caseName);

}  // namespace
