#pragma once
// The program's renames, fsyncs, positioned writes and reads as the test program sees them:
// rename, renameat, renameat2, fsync, pwrite and pread are defined in the test program itself, so
// every call the code under test makes reaches them first; they note the call and then make the
// system call. A test can land another program's save right before the next rename or in the
// middle of the next read, fail exchanges of two names as a file system without them does, stop
// the program at a chosen write or fsync, and read back which files reached the disk in which
// order.
#include <functional>
#include <string>
#include <vector>

namespace corvanta::test {

class FileCallHooks {
public:
    FileCallHooks();  // starts an empty record, with nothing armed
    ~FileCallHooks(); // disarms
    FileCallHooks(const FileCallHooks&) = delete;
    FileCallHooks& operator=(const FileCallHooks&) = delete;

    // Runs once, right before the next rename of any kind; renames it makes itself go ahead.
    void beforeNextRename(std::function<void()> action);
    // Runs once, right after the next pread returns: while a file is being read through.
    void afterNextRead(std::function<void()> action);
    // The next exchange of two names fails with this error number.
    void failNextExchange(int error);
    // Every rename with flags (an exchange, a rename that may not replace) fails with this error
    // number, as on a file system that has none (exFAT: EINVAL).
    void failRenamesWithFlags(int error);
    // Runs right before every positioned write and fsync, with "write PATH" or "fsync PATH", the
    // path the descriptor names at that moment.
    void beforeEach(std::function<void(const std::string& call)> action);
    // In order: "fsync PATH" with the path the descriptor names at that moment, and
    // "rename FROM TO" (or "exchange FROM TO") with the names as passed.
    std::vector<std::string> calls() const;
};

} // namespace corvanta::test
