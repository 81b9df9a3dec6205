#include "TextLines.h"

#include "FileErrors.h"
#include "InputFile.h"

#include <cerrno>

namespace corvanta::golf {

std::vector<std::string> readTextLines(const std::string& fileName, size_t maxLines) {
    // Only a regular file is read: a FIFO cannot hold the window, a device such as /dev/zero
    // (which never ends a line) is refused.
    InputFile file(fileName);
    requireOpen(file, fileName);

    std::vector<std::string> lines;
    std::string line;
    bool afterCr = false; // an LF right after a CR ends no further line
    char buffer[65536];
    while (maxLines == 0 || lines.size() < maxLines) {
        const ssize_t n = file.readSome(buffer, sizeof buffer);
        if (n < 0)
            throwCannotOpen(fileName);
        if (n == 0) {
            if (!line.empty())
                lines.push_back(std::move(line));
            break;
        }
        const char* p = buffer;
        const char* const end = buffer + n;
        while (p < end && (maxLines == 0 || lines.size() < maxLines)) {
            if (afterCr && *p == '\n') {
                ++p;
                afterCr = false;
                continue;
            }
            afterCr = false;
            const char* stop = p;
            while (stop < end && *stop != '\r' && *stop != '\n')
                ++stop;
            line.append(p, stop);
            if (stop == end)
                break;
            lines.push_back(std::move(line));
            line.clear();
            afterCr = *stop == '\r';
            p = stop + 1;
        }
    }
    return lines;
}

} // namespace corvanta::golf
