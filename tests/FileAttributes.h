#pragma once
// What a file keeps besides its bytes, as tests set and read it: extended attributes, the access
// list in its decoded form, and saves made by another user in a child process.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace corvanta::test {

inline constexpr const char* kAccessList = "system.posix_acl_access";
inline constexpr const char* kDefaultAccessList = "system.posix_acl_default";

// One entry of an access list: its tag ('u' the owner or a user, 'g' the group or a group, 'm'
// the mask, 'o' others), permissions as rwx bits, and a user or group id for named entries.
struct AclEntry {
    char tag;
    unsigned perm;
    uint32_t id = ~0u;
};

// The attribute value the system keeps for an access list (version 2, then each entry's tag,
// permissions and id, little-endian), entries given in the system's order.
inline std::string aclValue(std::initializer_list<AclEntry> entries)
{
    std::string value("\x02\0\0\0", 4);
    for (const AclEntry& e : entries) {
        const bool named = e.id != ~0u;
        const uint16_t tag = e.tag == 'u'   ? (named ? 0x02 : 0x01)
                             : e.tag == 'g' ? (named ? 0x08 : 0x04)
                             : e.tag == 'm' ? 0x10
                                            : 0x20;
        const uint16_t perm = static_cast<uint16_t>(e.perm);
        char entry[8];
        std::memcpy(entry, &tag, 2);
        std::memcpy(entry + 2, &perm, 2);
        std::memcpy(entry + 4, &e.id, 4);
        value.append(entry, 8);
    }
    return value;
}

// The access list in the form getfacl prints, entries joined by ",": "user::rw-,user:65534:rw-".
inline std::string aclText(const std::string& value)
{
    std::string text;
    for (size_t at = 4; at + 8 <= value.size(); at += 8) {
        uint16_t tag = 0, perm = 0;
        uint32_t id = 0;
        std::memcpy(&tag, value.data() + at, 2);
        std::memcpy(&perm, value.data() + at + 2, 2);
        std::memcpy(&id, value.data() + at + 4, 4);
        const char* kind = tag <= 0x02   ? "user"
                           : tag <= 0x08 ? "group"
                           : tag == 0x10 ? "mask"
                                         : "other";
        text += text.empty() ? "" : ",";
        text += std::string(kind) + ":" + (tag == 0x02 || tag == 0x08 ? std::to_string(id) : "") +
                ":" + (perm & 4 ? "r" : "-") + (perm & 2 ? "w" : "-") + (perm & 1 ? "x" : "-");
    }
    return text;
}

inline std::optional<std::string> attributeOf(const std::string& path, const char* name)
{
    std::string value(4096, '\0');
    const ssize_t n = ::lgetxattr(path.c_str(), name, value.data(), value.size());
    if (n < 0)
        return std::nullopt;
    value.resize(static_cast<size_t>(n));
    return value;
}

inline bool setAttribute(const std::string& path, const char* name, const std::string& value)
{
    return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Every attribute of the file, the access list in its decoded form.
inline std::map<std::string, std::string> attributesOf(const std::string& path)
{
    std::map<std::string, std::string> all;
    char names[4096];
    const ssize_t n = ::llistxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        const std::string name = names + at;
        const std::string value = attributeOf(path, name.c_str()).value_or("(unreadable)");
        all[name] = name == kAccessList ? aclText(value) : value;
    }
    return all;
}

inline std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// What a file keeps besides its bytes.
struct FileState {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::map<std::string, std::string> attributes;
    bool operator==(const FileState&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const FileState& s)
{
    os << "owner " << s.owner << ", group " << s.group << ", mode " << octal(s.mode);
    for (const auto& [name, value] : s.attributes)
        os << ", " << name << "=" << value;
    return os;
}

// Nothing (mode 0) when nothing stands at the path.
inline FileState stateOf(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    return {st.st_uid, st.st_gid, st.st_mode & 07777, attributesOf(path)};
}

// Why the folder's file system cannot hold user attributes and access lists; empty when it can.
inline std::string attributesUnsupportedIn(const std::string& folder)
{
    const std::string probe = folder + "/.attribute-probe";
    if (::close(::creat(probe.c_str(), 0600)) != 0)
        return std::strerror(errno);
    std::string why;
    if (!setAttribute(probe, "user.probe", "1"))
        why = std::string("user attributes: ") + std::strerror(errno);
    else if (!setAttribute(probe, kAccessList,
                           aclValue({{'u', 6}, {'u', 6, 65534}, {'g', 0}, {'m', 6}, {'o', 0}})))
        why = std::string("access lists: ") + std::strerror(errno);
    ::unlink(probe.c_str());
    return why;
}

// The calling process becomes the user and group given, with no other group, for good.
inline bool becomeUser(uid_t uid, gid_t gid)
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
           ::setresuid(uid, uid, uid) == 0;
}

// Runs `work` in a child process as the user and group given (and no other group); the message
// of the exception it ends with, else empty.
inline std::string asUser(uid_t uid, gid_t gid, const std::function<void()>& work)
{
    int out[2];
    if (::pipe(out) != 0)
        return "(no pipe)";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::string message;
        if (!becomeUser(uid, gid))
            message = "(cannot become user " + std::to_string(uid) + ")";
        else
            try {
                work();
            } catch (const std::exception& e) {
                message = e.what();
            }
        [[maybe_unused]] const ssize_t n = ::write(out[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return "(the child process did not end normally)";
    return message;
}

// The test's own user acting as another: only the administrator may.
inline bool mayActAsOtherUsers()
{
    return ::geteuid() == 0;
}

} // namespace corvanta::test
