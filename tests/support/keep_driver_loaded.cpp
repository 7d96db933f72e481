// Keeps Mesa's driver loaded until the process ends, so that LeakSanitizer can still name the
// driver's own allocations in its report, and the suppressions can leave them out.

#include "keep_driver_loaded.h"

#include <dlfcn.h>
#include <link.h>

#include <string>

void keepGraphicsDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* module, std::size_t, void*) {
            const std::string path = module->dlpi_name;
            if (path.find("/dri/") != std::string::npos) {
                // Only takes another reference, marked never to be unloaded.
                dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}
