#pragma once
// Deflates a long text on every core while it is being written: the text is cut into 1 MiB
// blocks, each compressed by a pool thread with the 32 KiB before it as preset dictionary and
// ended on a byte boundary (a sync flush; the last block ends the stream), so the blocks joined
// in order form one raw deflate stream, and their CRC-32 values combine into the text's. The
// result is what a zip entry stores for a deflated file.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace corvanta {

// A finished raw deflate stream and what a zip entry records of the text it holds.
struct DeflatedData {
    std::vector<std::string> pieces;  // the stream, in order
    std::uint64_t size = 0;           // bytes of the text
    std::uint64_t compressedSize = 0; // bytes of the stream
    std::uint32_t crc = 0;            // CRC-32 of the text
};

// The write end: use it as a std::ostream's buffer. Write errors (zlib refusing, memory) are
// thrown by finish(); the stream itself never fails.
class ParallelDeflateBuf : public std::streambuf {
public:
    static constexpr std::size_t kBlock = 1 << 20;
    static constexpr std::size_t kDictionary = 1 << 15;

    // level as zlib's (9: the smallest); threads 0 means one per core.
    explicit ParallelDeflateBuf(int level = 9, unsigned threads = 0);
    // Stops and joins the pool; a stream not finished is dropped.
    ~ParallelDeflateBuf() override;
    ParallelDeflateBuf(const ParallelDeflateBuf&) = delete;
    ParallelDeflateBuf& operator=(const ParallelDeflateBuf&) = delete;

    // Ends the stream and hands it over. Throws std::runtime_error when zlib failed.
    DeflatedData finish();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    struct Job {
        std::string input;
        std::string dictionary;
        bool last = false;
        std::string output;
        std::uint32_t crc = 0;
        std::string error;
        bool done = false;
    };

    void submitBlock(bool last);
    void collect(bool all);
    void work();
    static void deflateJob(Job& job, void* zstream, std::string& scratch);

    const int m_level;
    std::string m_block; // the put area
    std::string m_dictionary;
    std::vector<std::string> m_spare; // input buffers to reuse
    std::deque<std::shared_ptr<Job>> m_inFlight;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::size_t m_maxInFlight = 0;
    DeflatedData m_result;
    std::string m_error;
    bool m_finished = false;

    std::mutex m_mutex;
    std::condition_variable m_wake; // a job queued, or stop
    std::condition_variable m_done; // a job done
    bool m_stop = false;
    std::vector<std::thread> m_threads; // last: joined before everything they use is gone
};

} // namespace corvanta
