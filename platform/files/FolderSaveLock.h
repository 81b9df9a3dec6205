#pragma once
// A save running in a folder, made known to every other save by a shared lock on the folder that
// it holds from before its first file there until after its last one is gone. The system drops
// the lock with its holder, even when the holder is killed. A save that finds no other one
// running in the folder first removes what killed saves of the same target left there: the files
// and private folders this user made under the target's temporary names (temporaryNameFor),
// whether a kill came between naming a finished file and its rename, or while a file system
// without unnamed files held the file being written, or while a private folder stood beside it.
#include <string>

namespace corvanta {

class FolderSaveLock {
public:
    // `folder`: the open folder of the target, `name`: the target's name in it.
    FolderSaveLock(int folder, const std::string& name);
    ~FolderSaveLock();
    FolderSaveLock(const FolderSaveLock&) = delete;
    FolderSaveLock& operator=(const FolderSaveLock&) = delete;

private:
    int m_fd = -1; // a descriptor of its own: the lock belongs to it
};

} // namespace corvanta
