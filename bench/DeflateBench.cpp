// Deflate of a document-like text at level 9: one zlib stream on one core (what the archive
// cost before) against the parallel blocks on 1, 2, 4 and every core.
#include "ParallelDeflate.h"

#include <benchmark/benchmark.h>
#include <ostream>
#include <string>
#include <thread>
#include <zlib.h>

using namespace corvanta;

namespace {

const std::string& text()
{
    // Built once and shared by both benchmarks: Placemark fragments are appended until the text
    // reaches 64 MiB (64 << 20 bytes), so it ends a little past that size.
    static const std::string t = [] {
        std::string s;
        for (unsigned i = 0; s.size() < (64u << 20); ++i) {
            s += "    <Placemark>\r\n      <name>2009/05/12 08:";
            s += std::to_string(i % 60) + ":" + std::to_string(i * 7 % 60) + " Altitude: ";
            s += std::to_string(i * 37 % 900) + " Speed: " + std::to_string(i * 13 % 120);
            s += "</name>\r\n      <coordinates>121." + std::to_string(565400 + i * 31 % 99999) +
                 ",25.";
            s += std::to_string(33000 + i * 17 % 99999) +
                 ",12</coordinates>\r\n    </Placemark>\r\n";
        }
        return s;
    }();
    return t;
}

void BM_DeflateOneStream(benchmark::State& state)
{
    const std::string& t = text();
    // Sized by compressBound of the whole input, so a single deflate call with Z_FINISH has room
    // to finish the stream.
    std::string out(compressBound(static_cast<uLong>(t.size())), '\0');
    for (auto _ : state) {
        z_stream z{};
        // Window bits of -15 make a raw deflate stream with no zlib header or checksum.
        deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(t.data()));
        z.avail_in = static_cast<uInt>(t.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        // Each iteration overwrites the ratio, so the last run's compressed size over the input
        // size is reported.
        state.counters["ratio"] = static_cast<double>(z.total_out) / static_cast<double>(t.size());
        deflateEnd(&z);
    }
    // Iterations times the text size lets the benchmark report throughput in bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}

void BM_DeflateParallel(benchmark::State& state)
{
    const std::string& t = text();
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        // A new buffer each iteration, so its setup with the given thread count is timed too.
        ParallelDeflateBuf buffer(9, threads);
        std::ostream(&buffer).write(t.data(), static_cast<std::streamsize>(t.size()));
        const DeflatedData d = buffer.finish();
        state.counters["ratio"] =
            static_cast<double>(d.compressedSize) / static_cast<double>(t.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}

} // namespace

// Real time, so parallel runs are judged by elapsed time rather than the calling thread's CPU
// time.
BENCHMARK(BM_DeflateOneStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeflateParallel)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
