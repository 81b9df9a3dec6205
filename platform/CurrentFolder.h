#pragma once
// The program's "current folder": where relative names (the translation file, temp.bin, the KMZ
// staging) are resolved. Every accepted file dialog moves it; the process's own working
// directory is never changed. Workers take a copy when they start.
#include <string>

namespace corvanta {

class CurrentFolder {
public:
    // The folder, without a trailing "/". Starts as the working folder at start-up.
    static std::string get();
    static void set(const std::string& folder);
    // Moves to the folder of a chosen file ("/" is the only separator).
    static void moveToFolderOf(const std::string& fileName);
    // A relative name joined to the current folder; an absolute one as it stands.
    static std::string resolve(const std::string& name);
};

// The folder part of a file name, up to and without its last "/"; empty when there is none.
std::string extractFileDir(const std::string& fileName);
// The part after the last "/".
std::string extractFileName(const std::string& fileName);

} // namespace corvanta
