#pragma once
// A save that replaces a file brings the new file to the disk, and its folder after the rename,
// so that a crash cannot leave a short file in place of the user's. The floor of such a save
// does the same after writing its bytes, or it would leave out the largest part of the save.
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace corvanta::bench {

inline void syncFileAndFolder(const std::string& name)
{
    const std::string::size_type slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    for (const std::string& path : {name, folder}) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!synced)
            throw std::runtime_error("cannot sync " + path);
    }
}

} // namespace corvanta::bench
