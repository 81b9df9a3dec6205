#pragma once
// Making a new file in a folder held open: unnamed while it is written (O_TMPFILE) where the file
// system allows, so that a process killed meanwhile leaves nothing behind, and named only once it
// is complete.
#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace corvanta {

// A new file of `folder` without a name, open for reading and writing; -1 with errno set on
// failure.
int openUnnamedFile(int folder, mode_t mode);
// Whether openUnnamedFile failed only because the file system (or the system) has no unnamed
// files: a named one has to do.
bool noUnnamedFiles(int error);
// Gives the open file `fd` the new name `name` in `folder`; the error number on failure (EEXIST
// when the name is taken).
int giveName(int fd, int folder, const std::string& name);

// Content kept beside a file after a save went wrong, under the first of `name` + `suffix`,
// then "-2", "-3" and on after it, that `give` can take: `give` returns 0 on success, EEXIST when
// the name is taken (the next is tried), another error number to stop (ENAMETOOLONG once the
// names outgrow the folder's). The name given; empty when none could be.
std::string giveFreeName(const std::string& name, const std::string& suffix,
                         const std::function<int(const std::string&)>& give);

// Every byte written; the error number otherwise.
int writeAll(int fd, std::string_view bytes);

} // namespace corvanta
