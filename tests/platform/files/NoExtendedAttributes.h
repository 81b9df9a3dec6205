#pragma once
// A file system that keeps no extended attributes (exFAT, FAT, many network folders), as the test
// program sees it while a WithoutExtendedAttributes lives: the attribute calls, defined in the
// test program itself, fail as on such a file system (ENOTSUP), and pass on otherwise.
namespace corvanta::test {

class WithoutExtendedAttributes {
public:
    WithoutExtendedAttributes();
    ~WithoutExtendedAttributes();
    WithoutExtendedAttributes(const WithoutExtendedAttributes&) = delete;
    WithoutExtendedAttributes& operator=(const WithoutExtendedAttributes&) = delete;
};

} // namespace corvanta::test
