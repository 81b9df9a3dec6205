#pragma once
// A lock that running copies of the program take in turn around a change to a shared file: an
// advisory lock on a lock file beside it. The system releases it when its holder ends, even by a
// crash, so a lock is never left held; the holder removes the lock file when it is done.
#include <chrono>
#include <stdexcept>
#include <string>

namespace corvanta {

class FileLockError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error; // what(): the reason, in the system's words
};

class FileLock {
public:
    // Creates lockFileName (its folder must exist) and waits up to `wait` for the lock. Throws
    // FileLockError when the file cannot be made or the lock stays taken.
    FileLock(const std::string& lockFileName, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    std::string m_name;
    int m_fd = -1;
};

} // namespace corvanta
