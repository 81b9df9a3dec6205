#pragma once
// An exFAT memory card as the test program sees the ordinary temporary folder while a LikeExfat
// lives, for machines where a real one cannot be mounted (ExfatCard.h): no unnamed files, no
// reserving of room beforehand (fallocate: EOPNOTSUPP), no hard links (EPERM), no renames with
// flags (EINVAL), and only as much free space as the test gives it. The calls are defined in the
// test program itself and pass every other call on.
#include "FileCallHooks.h"
#include "UnnamedFiles.h"

#include <cstdint>

namespace corvanta::test {

class LikeExfat {
public:
    // `freeBytes`: what fstatvfs reports free at most.
    explicit LikeExfat(uint64_t freeBytes);
    ~LikeExfat();
    LikeExfat(const LikeExfat&) = delete;
    LikeExfat& operator=(const LikeExfat&) = delete;

private:
    WithoutUnnamedFiles m_unnamed;
    FileCallHooks m_renames;
};

} // namespace corvanta::test
