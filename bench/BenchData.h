#pragma once
// The benchmark log and the floor that every load is measured against.
#include <cstddef>
#include <string>

namespace corvanta::bench {

// $CORVANTA_BENCH_TLG, else /tmp/big.tlg.
std::string benchLogFile();

// Reads the file with the loader's I/O (8192-byte reads) and parses its numeric fields with
// std::from_chars, nothing else. Returns a checksum so the work is not optimised away.
double floorReadAndParse(const std::string& fileName, size_t& lines);

} // namespace corvanta::bench
