#include "ParallelDeflate.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <zlib.h>

using namespace corvanta;

namespace {

// Inflates a raw deflate stream given in pieces; fails the test on any error.
std::string inflateRaw(const DeflatedData& d)
{
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    std::string out;
    int rc = Z_OK;
    char buffer[1 << 16];
    for (const std::string& piece : d.pieces) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        z.avail_in = static_cast<uInt>(piece.size());
        while (z.avail_in > 0 && rc == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            rc = inflate(&z, Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - z.avail_out);
        }
    }
    while (rc == Z_OK) { // what inflate still holds back
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_FINISH);
        out.append(buffer, sizeof buffer - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_out == sizeof buffer)
            break;
    }
    EXPECT_EQ(rc, Z_STREAM_END) << "the last block ends the stream";
    inflateEnd(&z);
    return out;
}

// Document-like text: repeated markup with changing numbers, so blocks refer back across their
// borders (the dictionary matters), plus some noise.
std::string textOf(size_t size)
{
    std::mt19937 rng(7);
    std::string text;
    while (text.size() < size) {
        text += "<Placemark><name>" + std::to_string(rng() % 100000) + "</name><coordinates>" +
                std::to_string(rng()) + "," + std::to_string(rng() % 90) +
                "</coordinates></Placemark>\r\n";
        if (rng() % 50 == 0)
            text += std::string(1, static_cast<char>(rng()));
    }
    text.resize(size);
    return text;
}

} // namespace

TEST(ParallelDeflate, OneStreamWhateverTheBlocksAndThreads)
{
    constexpr size_t block = ParallelDeflateBuf::kBlock;
    struct Case {
        size_t size;
        unsigned threads;
    } cases[] = {
        {0, 2},         {1, 1},         {ParallelDeflateBuf::kDictionary - 1, 3},
        {block, 2},     {block + 1, 4}, {3 * block + block / 2, 1},
        {9 * block, 8}, {2 * block, 2},
    };
    for (const auto& c : cases) {
        const std::string text = textOf(c.size);
        ParallelDeflateBuf buffer(9, c.threads);
        std::ostream out(&buffer);
        // Pieces of odd sizes and single characters, as a document writer hands them over.
        for (size_t i = 0; i < text.size();) {
            const size_t n = std::min<size_t>(text.size() - i, i % 3 == 0 ? 1 : 70001);
            if (n == 1)
                out.put(text[i]);
            else
                out.write(text.data() + i, static_cast<std::streamsize>(n));
            i += n;
        }
        ASSERT_TRUE(out.good());
        const DeflatedData d = buffer.finish();
        EXPECT_EQ(d.size, text.size()) << c.size;
        size_t compressed = 0;
        for (const auto& p : d.pieces)
            compressed += p.size();
        EXPECT_EQ(d.compressedSize, compressed) << c.size;
        EXPECT_EQ(d.crc, crc32(0, reinterpret_cast<const Bytef*>(text.data()),
                               static_cast<uInt>(text.size())))
            << c.size;
        EXPECT_TRUE(inflateRaw(d) == text) << c.size << " bytes on " << c.threads << " threads";
        if (c.size >= 2 * block) {
            // Against one level-9 stream of the whole text: the sync flushes cost little.
            uLongf oneSize = compressBound(static_cast<uLong>(text.size()));
            std::string one(oneSize, '\0');
            ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(one.data()), &oneSize,
                                reinterpret_cast<const Bytef*>(text.data()),
                                static_cast<uLong>(text.size()), 9),
                      Z_OK);
            EXPECT_LT(static_cast<double>(d.compressedSize), 1.01 * static_cast<double>(oneSize))
                << c.size;
        }
    }
}

TEST(ParallelDeflate, AnUnfinishedStreamIsDroppedCleanly)
{
    const std::string text = textOf(5 * ParallelDeflateBuf::kBlock);
    ParallelDeflateBuf buffer(9, 4);
    std::ostream(&buffer).write(text.data(), static_cast<std::streamsize>(text.size()));
    // The destructor stops and joins the pool with blocks still queued.
}
