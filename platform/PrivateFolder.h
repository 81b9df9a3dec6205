#pragma once
// A folder of the process's own beside a file it is about to replace: work files made there
// are on the target's file system (a rename over the target is atomic) and never in a shared
// temporary folder that may be full or foreign. Removed with its contents when the object goes.
#include <string>

namespace corvanta {

class PrivateFolder {
public:
    // Makes ".<name>.XXXXXX" (mode 0700) in the folder of besideFile. Throws FileCreateError
    // naming errorName when it cannot be made.
    PrivateFolder(const std::string& besideFile, const std::string& errorName);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace corvanta
