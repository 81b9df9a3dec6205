/*
 * Copies extended attributes onto an open file from a file given by descriptor or by path, without
 * following a link. Both entry points wrap their source in Attributes callbacks and share
 * copyFrom. copyFrom lists the names, fetches each value, sets it on the target and skips the save
 * mark. It then removes the target's access list when the source has none. The result is empty, or
 * names the first attribute that failed.
 */
#include "ExtendedAttributes.h"

#include "SaveMark.h"

#include <cerrno>
#include <functional>
#include <system_error>
#include <vector>

#include <sys/xattr.h>

namespace corvanta {
namespace {

constexpr const char* kAccessList = "system.posix_acl_access";

// What a list or get call of the attribute functions gives, grown until it fits; false with
// errno set on failure.
template <typename Call> bool fetch(std::vector<char>& out, Call call)
{
    for (;;) {
        // A null buffer with size 0 asks only for the size needed.
        const ssize_t size = call(nullptr, 0);
        if (size < 0)
            return false;
        out.resize(static_cast<size_t>(size));
        const ssize_t got = call(out.data(), out.size());
        if (got >= 0) {
            out.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE) // grown since it was measured: measure again
            return false;
    }
}

std::string failed(const std::string& name, int error)
{
    return name + " (" + std::system_category().message(error) + ")";
}

// The attributes of a file, however it is reached.
struct Attributes {
    std::function<ssize_t(char* list, size_t size)> list;
    std::function<ssize_t(const char* name, char* value, size_t size)> get;
};

std::string copyFrom(const Attributes& from, int to)
{
    std::vector<char> names;
    if (!fetch(names, from.list))
        return errno == ENOTSUP ? std::string() : failed("the list of attributes", errno);
    bool hasAccessList = false;
    // The list holds names each ended by a NUL; every step moves past a name and its terminator.
    for (size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        hasAccessList = hasAccessList || name == kAccessList;
        if (name == kSaveMarkAttribute) // a save's, never a file's own
            continue;
        std::vector<char> value;
        if (!fetch(value, [&](char* v, size_t size) { return from.get(name.c_str(), v, size); }))
            return failed(name, errno);
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0)
            continue;
        // errno is saved because the fetch below overwrites it, and the message must give the
        // reason the set failed.
        const int error = errno;
        std::vector<char> present;
        if (!fetch(present,
                   [&](char* v, size_t size) { return ::fgetxattr(to, name.c_str(), v, size); }) ||
            present != value)
            return failed(name, error);
    }
    // ENODATA means the target had no access list to remove.
    if (!hasAccessList && ::fremovexattr(to, kAccessList) != 0 && errno != ENODATA &&
        errno != ENOTSUP)
        return failed(kAccessList, errno);
    return {};
}

} // namespace

std::string copyExtendedAttributes(int from, int to)
{
    return copyFrom({[from](char* list, size_t size) { return ::flistxattr(from, list, size); },
                     [from](const char* name, char* value, size_t size) {
                         return ::fgetxattr(from, name, value, size);
                     }},
                    to);
}

std::string copyExtendedAttributes(const std::string& from, int to)
{
    // The pointer refers to from's buffer, which stays valid because the callbacks are used only
    // within copyFrom.
    const char* path = from.c_str();
    return copyFrom({[path](char* list, size_t size) { return ::llistxattr(path, list, size); },
                     [path](const char* name, char* value, size_t size) {
                         return ::lgetxattr(path, name, value, size);
                     }},
                    to);
}

} // namespace corvanta
