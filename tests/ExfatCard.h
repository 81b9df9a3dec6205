#pragma once
// A real exFAT memory card for a test's lifetime: an image formatted by mkfs.exfat, attached to a
// loop device and mounted with exfat-fuse, which needs root and /dev/fuse. Where the machine does
// not allow it, unavailable() says why, for the test to skip.
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace corvanta::test {

// The command's exit status, with what it printed.
inline int runCommand(const std::string& command, std::string& output)
{
    output.clear();
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    return ::pclose(pipe);
}

inline std::string shellQuoted(const std::string& text)
{
    return "'" + text + "'";
}

class ExfatCard {
public:
    // `mountOptions`: exfat-fuse's -o options ("uid=...,gid=...,fmask=...,allow_other"), the
    // card's owner, group and modes, as every file on it has them.
    explicit ExfatCard(const std::string& mountOptions = {})
    {
        std::string out;
        if (runCommand("for p in mkfs.exfat mount.exfat-fuse losetup umount; do command -v $p "
                       ">/dev/null || { echo $p; exit 1; }; done",
                       out) != 0) {
            m_unavailable = "a program is not installed (exfatprogs, exfat-fuse): " + out;
            return;
        }
        if (::getuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
            m_unavailable = "mounting a loop device with FUSE needs root and /dev/fuse";
            return;
        }
        const std::string image = m_dir.path().toStdString() + "/card.img";
        if (runCommand("truncate -s 16M " + shellQuoted(image), out) != 0 ||
            runCommand("mkfs.exfat " + shellQuoted(image), out) != 0) {
            m_unavailable = "the card image cannot be formatted: " + out;
            return;
        }
        if (runCommand("losetup -f --show " + shellQuoted(image), out) != 0) {
            m_unavailable = "no loop device can be attached: " + out;
            return;
        }
        m_device = out.substr(0, out.find('\n'));
        ::mkdir(path().c_str(), 0755);
        const std::string options = mountOptions.empty() ? "" : "-o " + shellQuoted(mountOptions);
        if (runCommand("mount.exfat-fuse " + options + " " + shellQuoted(m_device) + " " +
                           shellQuoted(path()),
                       out) != 0) {
            m_unavailable = "the card cannot be mounted: " + out;
            return;
        }
        m_mounted = true;
    }
    ~ExfatCard()
    {
        std::string out;
        if (m_mounted && runCommand("umount " + shellQuoted(path()), out) != 0)
            ADD_FAILURE() << "the card stays mounted at " << path() << ": " << out;
        if (!m_device.empty())
            runCommand("losetup -d " + shellQuoted(m_device), out);
    }
    ExfatCard(const ExfatCard&) = delete;
    ExfatCard& operator=(const ExfatCard&) = delete;

    const std::string& unavailable() const { return m_unavailable; }
    std::string path() const { return m_dir.path().toStdString() + "/card"; }
    std::string file(const std::string& name) const { return path() + "/" + name; }

private:
    QTemporaryDir m_dir;
    std::string m_device, m_unavailable;
    bool m_mounted = false;
};

} // namespace corvanta::test
