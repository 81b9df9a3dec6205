#include "ExtendedAttributes.h"

#include <cerrno>
#include <system_error>
#include <vector>

#include <sys/xattr.h>

namespace corvanta {
namespace {

// What a list or get call of the attribute functions gives, grown until it fits; false with
// errno set on failure.
template <typename Call> bool fetch(std::vector<char>& out, Call call)
{
    for (;;) {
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

} // namespace

std::string copyExtendedAttributes(int from, int to)
{
    std::vector<char> names;
    if (!fetch(names, [from](char* list, size_t size) { return ::flistxattr(from, list, size); }))
        return errno == ENOTSUP ? std::string() : failed("the list of attributes", errno);
    for (size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        std::vector<char> value;
        if (!fetch(value,
                   [&](char* v, size_t size) { return ::fgetxattr(from, name.c_str(), v, size); }))
            return failed(name, errno);
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0)
            continue;
        const int error = errno;
        std::vector<char> present;
        if (!fetch(present,
                   [&](char* v, size_t size) { return ::fgetxattr(to, name.c_str(), v, size); }) ||
            present != value)
            return failed(name, error);
    }
    return {};
}

} // namespace corvanta
