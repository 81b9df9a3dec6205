/*
 * Compresses text written through this streambuf on a pool of threads. submitBlock cuts the put
 * area into jobs and puts each on two deques: m_queue, from which work() threads take jobs to
 * deflate with deflateJob, and m_inFlight, which keeps them in write order. collect takes finished
 * jobs off the front of m_inFlight, appends their output and combines their CRCs into m_result.
 * The queues, done flags and m_stop are shared under m_mutex. Write first, then call finish()
 * once; any write after that throws std::logic_error.
 */
#include "ParallelDeflate.h"

#include <algorithm>
#include <stdexcept>
#include <zlib.h>

namespace corvanta {
namespace {

// One zlib stream per pool thread, reset for each block.
struct ZStream {
    z_stream z{};
    bool ready = false;
    explicit ZStream(int level)
    {
        // Window bits -15 give a raw deflate stream with no zlib header or trailer; when init
        // fails, ready stays false and each job this thread takes gets an error instead of output.
        ready = deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~ZStream()
    {
        if (ready)
            deflateEnd(&z);
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;
};

} // namespace

ParallelDeflateBuf::ParallelDeflateBuf(int level, unsigned threads)
    : m_level(level)
{
    // hardware_concurrency() may report 0, so max keeps at least one thread.
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    // Enough blocks waiting that no thread idles while the writer fills the next one, few
    // enough that memory stays a few MiB per core.
    m_maxInFlight = 2 * static_cast<std::size_t>(threads) + 1;
    m_block.resize(kBlock);
    setp(m_block.data(), m_block.data() + m_block.size());
    // crc32 with a null buffer returns the CRC of no bytes, the start value that each block's CRC
    // is combined into.
    m_result.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    m_threads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

ParallelDeflateBuf::~ParallelDeflateBuf()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so a worker between its predicate check and its wait cannot miss the
        // notify; workers return on stop even with jobs still queued.
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

ParallelDeflateBuf::int_type ParallelDeflateBuf::overflow(int_type c)
{
    // Called when the put area is full: the block goes out first, so the new put area has room for
    // c; not_eof keeps the ostream from failing.
    submitBlock(false);
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize ParallelDeflateBuf::xsputn(const char* s, std::streamsize n)
{
    std::streamsize left = n;
    while (left > 0) {
        // A block is submitted only when full, so every block but the last holds exactly kBlock
        // bytes; k never exceeds kBlock, so it fits pbump's int.
        if (pptr() == epptr())
            submitBlock(false);
        const auto room = static_cast<std::streamsize>(epptr() - pptr());
        const std::streamsize k = std::min(room, left);
        std::copy(s, s + k, pptr());
        pbump(static_cast<int>(k));
        s += k;
        left -= k;
    }
    return n;
}

void ParallelDeflateBuf::submitBlock(bool last)
{
    if (m_finished)
        throw std::logic_error("ParallelDeflateBuf: written after finish()");
    auto job = std::make_shared<Job>();
    // Trimmed to the bytes written, then swapped into the job without copying.
    m_block.resize(static_cast<std::size_t>(pptr() - m_block.data()));
    job->input.swap(m_block);
    // The job takes the dictionary as it was before this block updates it.
    job->dictionary = m_dictionary;
    job->last = last;
    // The next block's dictionary: the last 32 KiB of the text so far.
    const std::string& in = job->input;
    // For a 1 MiB block the dictionary becomes its last 32768 bytes; a 10 KiB block is appended to
    // the old 32 KiB and the oldest 10 KiB dropped.
    if (in.size() >= kDictionary) {
        m_dictionary.assign(in, in.size() - kDictionary, kDictionary);
    } else {
        m_dictionary.append(in);
        if (m_dictionary.size() > kDictionary)
            m_dictionary.erase(0, m_dictionary.size() - kDictionary);
    }
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(job);
        // m_queue is emptied by workers in any order; m_inFlight keeps the order in which collect
        // must join the pieces.
        m_inFlight.push_back(job);
    }
    m_wake.notify_one();

    // The last block gets no new put area; finish() clears it.
    if (!last) {
        // Reuses an input buffer returned by collect rather than allocating 1 MiB again.
        if (!m_spare.empty()) {
            m_block.swap(m_spare.back());
            m_spare.pop_back();
        }
        m_block.resize(kBlock);
        setp(m_block.data(), m_block.data() + m_block.size());
    }
    // Without waiting, unless more than m_maxInFlight blocks are outstanding: then the writer
    // blocks on the oldest, which bounds memory.
    collect(false);
}

// Takes finished blocks off the front, in order: all of them, or just enough that no more than
// m_maxInFlight are waiting.
void ParallelDeflateBuf::collect(bool all)
{
    std::unique_lock lock(m_mutex);
    while (!m_inFlight.empty() &&
           (all || m_inFlight.size() > m_maxInFlight || m_inFlight.front()->done)) {
        std::shared_ptr<Job> job = m_inFlight.front();
        // When collecting all, or over the limit, the front job may still be running.
        m_done.wait(lock, [&] { return job->done; });
        m_inFlight.pop_front();
        // Only the first error in stream order is kept and later thrown by finish().
        if (!job->error.empty() && m_error.empty())
            m_error = job->error;
        // Each block's CRC was computed alone; crc32_combine needs that block's length to fold it
        // in.
        m_result.crc = static_cast<std::uint32_t>(
            crc32_combine(m_result.crc, job->crc, static_cast<z_off_t>(job->input.size())));
        m_result.size += job->input.size();
        m_result.compressedSize += job->output.size();
        m_result.pieces.push_back(std::move(job->output));
        // At most m_maxInFlight buffers are kept for reuse; the rest are freed.
        if (m_spare.size() < m_maxInFlight)
            m_spare.push_back(std::move(job->input));
    }
}

void ParallelDeflateBuf::work()
{
    // Each thread owns its zlib stream and scratch buffer, so deflating needs no lock.
    ZStream stream(m_level);
    std::string scratch;
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            job = m_queue.front();
            m_queue.pop_front();
        }
        if (!stream.ready)
            job->error = "zlib cannot start a deflate stream";
        else
            deflateJob(*job, &stream.z, scratch);
        {
            std::lock_guard lock(m_mutex);
            // Set under the mutex so that collect's wait predicate sees it.
            job->done = true;
        }
        m_done.notify_all();
    }
}

void ParallelDeflateBuf::deflateJob(Job& job, void* zs, std::string& scratch)
{
    auto* z = static_cast<z_stream*>(zs);
    // The CRC of this block alone, combined in order later by collect.
    job.crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0),
                                               reinterpret_cast<const Bytef*>(job.input.data()),
                                               static_cast<uInt>(job.input.size())));
    // Reset keeps level and window but clears history; the dictionary must be set after it and
    // before the first deflate call, and is skipped for the first block.
    if (deflateReset(z) != Z_OK ||
        (!job.dictionary.empty() &&
         deflateSetDictionary(z, reinterpret_cast<const Bytef*>(job.dictionary.data()),
                              static_cast<uInt>(job.dictionary.size())) != Z_OK)) {
        job.error = "zlib refused the block";
        return;
    }
    // Compressed into the thread's scratch buffer (the bound plus room for the sync flush's
    // empty stored block), then kept at its exact size: a million-point document is hundreds of
    // blocks, each of which compresses to a small fraction of its bound.
    std::string& out = scratch;
    out.resize(deflateBound(z, static_cast<uLong>(job.input.size())) + 16);
    z->next_in = reinterpret_cast<Bytef*>(job.input.data());
    z->avail_in = static_cast<uInt>(job.input.size());
    z->next_out = reinterpret_cast<Bytef*>(out.data());
    z->avail_out = static_cast<uInt>(out.size());
    const int flush = job.last ? Z_FINISH : Z_SYNC_FLUSH;
    int rc;
    // Loops while zlib makes progress or has filled the buffer: a sync flush is done once all
    // input is consumed with space left, Z_FINISH ends with Z_STREAM_END; otherwise the buffer
    // doubles and output resumes after the bytes already written.
    while ((rc = deflate(z, flush)) == Z_OK || (rc == Z_BUF_ERROR && z->avail_out == 0)) {
        if (flush == Z_SYNC_FLUSH && z->avail_in == 0 && z->avail_out > 0)
            break;
        const std::size_t used = out.size() - z->avail_out;
        out.resize(out.size() * 2);
        z->next_out = reinterpret_cast<Bytef*>(out.data() + used);
        z->avail_out = static_cast<uInt>(out.size() - used);
    }
    // A last block must reach Z_STREAM_END; any other block must have consumed all its input.
    if (job.last ? rc != Z_STREAM_END : z->avail_in != 0) {
        job.error = "zlib could not deflate the block";
        return;
    }
    // Copied at its exact size; scratch keeps its capacity for the next block.
    job.output.assign(out.data(), out.size() - z->avail_out);
}

DeflatedData ParallelDeflateBuf::finish()
{
    // The last block may be empty; it still ends the stream.
    submitBlock(true);
    collect(true);
    m_finished = true;
    // A null put area sends any later write to overflow, whose submitBlock throws.
    setp(nullptr, nullptr);
    if (!m_error.empty())
        throw std::runtime_error(m_error);
    return std::move(m_result);
}

} // namespace corvanta
