#pragma once
// A save running in a folder, made known to every other save by a shared lock on the folder that
// it holds from before its first file there until after its last one is gone. The system drops
// the lock with its holder, even when the holder is killed. Every save first removes what killed
// saves of the same target left there (temporaryNameFor): the entries that carry a save's mark
// and that no running save holds (SaveMark.h), whether a kill came between naming a finished file
// and its rename, or while a file system without unnamed files held the file being written, or
// while a private folder stood beside it. Where the file system keeps no marks, only a save that
// finds no other one running in the folder removes them.
#include <chrono>
#include <string>

namespace corvanta {

class FolderSaveLock {
public:
    // `folder`: the open folder of the target, `name`: the target's name in it.
    FolderSaveLock(int folder, const std::string& name);
    ~FolderSaveLock();
    FolderSaveLock(const FolderSaveLock&) = delete;
    FolderSaveLock& operator=(const FolderSaveLock&) = delete;

    // How long a save waits for the folder while another program holds it alone, before it
    // goes on without the lock (ten seconds; tests shorten it).
    static void setPatience(std::chrono::milliseconds patience) { s_patience = patience; }

private:
    static std::chrono::milliseconds s_patience;
    int m_fd = -1; // a descriptor of its own: the lock belongs to it
};

} // namespace corvanta
