// The track log reader, and the log copy of what it read: a copy read back and copied again
// gives the same bytes, so the copy keeps every record the reader kept.
#include "DataModuleTervin.h"
#include "FuzzScratch.h"

#include <cstdlib>

using namespace corvanta;
using namespace corvanta::fuzz;

namespace {

// The log copy of every record the file gives, or nothing when the reader refuses it.
bool logCopy(const std::string& file, const std::string& base, std::string& copy)
{
    TdmTervin dm;
    try {
        dm.LoadTlg(file);
    } catch (const std::exception&) {
        return false;
    }
    dm.FilterMode = 9; // every record
    dm.LogFiltering();
    dm.RecordInterval = 1;
    dm.ExportToFile(1, base);
    copy = readScratch(base + ".tlg");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool settings = [] {
        setenv("CORVANTA_CONFIG_DIR", scratchFile("config").c_str(), 1);
        return true;
    }();
    (void)settings;
    const std::string input = writeScratch("input.tlg", data, size);
    std::string first, second;
    if (!logCopy(input, scratchFile("first"), first))
        return 0;
    check(logCopy(scratchFile("first.tlg"), scratchFile("second"), second));
    check(first == second);
    return 0;
}
