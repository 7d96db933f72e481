// libFuzzer entry: any bytes at all as an image file.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = checkReaderOn(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "reader fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
