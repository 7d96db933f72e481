// Every file of the fuzzing corpus (valid and broken headers, and whatever inputs the fuzzer
// has found worth keeping) through the reader, with the fuzzer's own checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reader_harness.h"

namespace {

TEST(ReaderCorpus, EveryFileIsReadOrRefusedCleanly) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(READER_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(checkReaderOn(bytes.data(), bytes.size()), "");
        ++files;
    }
    EXPECT_GT(files, 0) << "the corpus is empty";
}

}  // namespace
