// Whole lines or none, with a count of the ones a slow reader made us drop.

#include "messages/messages.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct StreamRecord {
    std::uint64_t dropped = 0;  // lines dropped since the last one that got through
    std::string unsent;         // the rest of a line the stream took only part of
};

StreamRecord records[2];

StreamRecord& recordOf(StandardStream stream) {
    return records[stream == StandardStream::output ? 0 : 1];
}

std::string formatted(const char* format, std::va_list arguments) {
    std::va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.pop_back();
    return text;
}

std::string dropNotice(std::uint64_t dropped) {
    return "geocentric: " + std::to_string(dropped) + (dropped == 1 ? " line" : " lines") +
           " dropped: the reader fell behind\n";
}

// A line that went out in part is finished before anything else goes, so none is ever cut.
bool finishUnsent(StandardStream stream, StreamRecord& record) {
    if (record.unsent.empty()) return true;
    const std::size_t taken =
        writeWithoutWaiting(stream, record.unsent.data(), record.unsent.size());
    record.unsent.erase(0, taken);
    return record.unsent.empty();
}

}  // namespace

void writeLine(StandardStream stream, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const std::string line = formatted(format, arguments);
    va_end(arguments);

    StreamRecord& record = recordOf(stream);
    if (!finishUnsent(stream, record)) {
        ++record.dropped;
        return;
    }
    // The notice and the line go in one write, so that they arrive together or not at all.
    std::string bytes = record.dropped > 0 ? dropNotice(record.dropped) : std::string();
    bytes += line;
    const std::size_t taken = writeWithoutWaiting(stream, bytes.data(), bytes.size());
    if (taken == 0) {
        ++record.dropped;
        return;
    }
    record.dropped = 0;
    record.unsent = bytes.substr(taken);
}
