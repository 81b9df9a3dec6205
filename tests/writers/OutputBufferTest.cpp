#include "OutputBuffer.h"

#include <gtest/gtest.h>
#include <sstream>

using corvanta::OutputBuffer;

// Zero-length pieces arrive before the buffer has any memory (the root's indentation is zero
// blanks); they must add nothing and touch nothing.
TEST(OutputBuffer, EmptyPiecesIntoAFreshBuffer)
{
    OutputBuffer out;
    out.putBlanks(0);
    out.put("", 0);
    out.putEscaped("");
    EXPECT_TRUE(out.empty());
    out.putBlanks(2);
    out.put("x");
    EXPECT_EQ(out.view(), "  x");

    std::ostringstream sink;
    OutputBuffer streamed;
    streamed.setSink(&sink);
    streamed.putBlanks(0);
    streamed.flush();
    EXPECT_EQ(sink.str(), "");
}
