#pragma once
// The benchmark log and the floor that every load is measured against.
#include <cstddef>
#include <memory>
#include <string>

namespace corvanta {
class TdmTervin;
}

namespace corvanta::bench {

// The benchmark log loaded once, every journey record in the view, every record exported.
TdmTervin& benchView();
// A folder of that name in the temporary folder, made on first use.
std::string benchOutFolder(const std::string& name);

// $CORVANTA_BENCH_TLG, else /tmp/big.tlg.
std::string benchLogFile();

// A data module with the benchmark log loaded and every journey record in the view.
std::unique_ptr<TdmTervin> loadBenchLog();

// Reads the file with the loader's I/O (8192-byte reads) and parses its numeric fields with
// std::from_chars, nothing else. Returns a checksum so the work is not optimised away.
double floorReadAndParse(const std::string& fileName, size_t& lines);

} // namespace corvanta::bench
