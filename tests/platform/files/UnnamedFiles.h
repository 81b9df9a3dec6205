#pragma once
// A file system without unnamed files (O_TMPFILE), such as exFAT or a network folder, as the
// test program sees it while a WithoutUnnamedFiles lives: openat, defined in the test program
// itself, refuses them as such a file system does, and passes every other call on.
namespace corvanta::test {

class WithoutUnnamedFiles {
public:
    WithoutUnnamedFiles();
    ~WithoutUnnamedFiles();
    WithoutUnnamedFiles(const WithoutUnnamedFiles&) = delete;
    WithoutUnnamedFiles& operator=(const WithoutUnnamedFiles&) = delete;
};

} // namespace corvanta::test
