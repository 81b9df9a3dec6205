#pragma once
// A folder of the process's own inside the folder of a file it is about to replace: work files
// made there are on the target's file system (a rename over the target is atomic) and never in a
// shared temporary folder that may be full or foreign. It is held by its descriptor, and its
// path reaches it through that descriptor, so libraries that only take paths stay in it whatever
// happens to the folders' names meanwhile. Emptied and removed when the object goes; one left
// by a killed process is removed by the next save of the same target, as it is held and marked
// as a save's own for as long as it stands (SaveMark.h).
#include <string>

namespace corvanta {

class ReplacedFile;

class PrivateFolder {
public:
    // Makes a hidden folder (mode 0700) beside the file, under one of its temporary names;
    // `beside` outlives it. Throws FileCreateError naming the file when it cannot be made.
    explicit PrivateFolder(const ReplacedFile& beside);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    int m_parent = -1;
    std::string m_name; // in m_parent
    int m_fd = -1;
    std::string m_path;
};

} // namespace corvanta
