#pragma once
// Replacing a held file (HeldFile) so that no save by another program can be lost: the new file
// takes the old one's place in one step, both names being exchanged, and only then is the
// displaced file checked against what was read. A check done before a rename would leave a
// moment in which another program's save could land and be overwritten.
//
// File systems that cannot exchange two names (exFAT, NTFS, network folders) get the replacement
// careful metadata tools make: the name is checked to hold the file as it was read, then the new
// file is renamed over it. The check reads the file through, and the file it holds open keeps
// its old content when another program renames a new file over the name, so the name is looked
// up once more right before the rename. There, and only there, a save by another program in the
// one system call between that look-up and the rename is lost.
#include <string>

#include <sys/types.h>

namespace corvanta {

class HeldFile;

// Exchanges the finished file `temporaryName` (in the held file's folder, with inode
// `temporaryInode`) with the held file, and removes the file displaced when it is the held file
// as it was read (same device and inode, size, modification time, number of names and bytes;
// its change time moves with the exchange itself). Otherwise the exchange is undone and
// FileCreateError, naming the held file, says another program changed it. With syncToDisk the
// folder reaches the disk too. The temporary file is gone afterwards, whatever happened, unless
// the exchange could not be undone: the held file's name then keeps the new file, and
// OtherVersionKeptAside names the file beside it that holds the other program's version. Where
// names cannot be exchanged, the same check, and a last look-up of the name's device, inode, size,
// names and modification time, come before a plain rename, and a held file that no longer passes
// them is left as the other program saved it.
void exchangeWithHeld(const HeldFile& original, const std::string& temporaryName,
                      ino_t temporaryInode, bool syncToDisk);

} // namespace corvanta
