#pragma once
// The benchmark log and the floor that every load is measured against.
#include "TrackRecord.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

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

// The floor of a load: the least work that gives the loader's records. Reads the file with the
// loader's I/O (8192-byte reads), splits each line where it lies in the buffer, converts every
// field the loader converts (the date-time, both coordinates with their hemisphere letters,
// altitude, speed, mode, journey, the texts when present) and keeps each line as a 64-byte
// TrackRecord in a list sized and backed the way the loader's is. Assumes the benchmark log's
// shape: no quotes, no blanks around fields, valid numbers.
std::vector<TrackRecord> floorLoad(const std::string& fileName);

} // namespace corvanta::bench
