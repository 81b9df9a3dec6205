#pragma once
// A file's extended attributes: the user's tags that file managers and photo catalogues keep,
// its access control list (system.posix_acl_access) and its security label.
#include <string>

namespace corvanta {

// Gives the open file `to` every extended attribute of the open file `from`, and no access list
// when `from` has none (a new file takes one from its folder's default list). Empty when all were
// kept (or the file system keeps none); else the first one that could not be, with the system's
// reason. An attribute the new file already holds with the same value counts as kept (a security
// label that only the system may set, given by the folder).
std::string copyExtendedAttributes(int from, int to);
// The same from the file at the path `from` (a link there is not followed): a file that is
// about to be replaced need not be opened.
std::string copyExtendedAttributes(const std::string& from, int to);

} // namespace corvanta
