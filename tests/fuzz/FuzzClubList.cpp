// The club list: any bytes give a list of names or the file error.
#include "ClubList.h"
#include "FileErrors.h"
#include "FuzzScratch.h"

using namespace corvanta::golf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = corvanta::fuzz::writeScratch("List.clubs", data, size);
    for (const std::string& name : loadClubList(file))
        corvanta::fuzz::check(name.find_first_of("\r\n") == std::string::npos);
    return 0;
}
