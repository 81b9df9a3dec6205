#pragma once
// A file system without unnamed files (O_TMPFILE), such as exFAT or a network folder, as the
// test program sees it while a WithoutUnnamedFiles lives: openat, defined in the test program
// itself, refuses them as such a file system does, and passes every other call on.
//
// The same openat, with mkdirat, also lets a test step in right after a new entry gets its name,
// before the code that made it goes on.
#include <functional>

namespace corvanta::test {

class WithoutUnnamedFiles {
public:
    WithoutUnnamedFiles();
    ~WithoutUnnamedFiles();
    WithoutUnnamedFiles(const WithoutUnnamedFiles&) = delete;
    WithoutUnnamedFiles& operator=(const WithoutUnnamedFiles&) = delete;
};

// Runs `action` once, right after the next file (openat with O_CREAT and O_EXCL) or folder
// (mkdirat) is made under a new name, before that call returns.
void afterNextNewName(std::function<void()> action);

} // namespace corvanta::test
