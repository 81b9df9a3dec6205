#pragma once
// The lines of a golf text file (course file, club list): a line ends at CR LF, a lone CR or a
// lone LF, and the last line needs no line end. Read a piece at a time and only as far as the
// caller's limit, so that a file of nothing but line breaks costs no more than the lines taken.
#include <cstddef>
#include <string>
#include <vector>

namespace corvanta::golf {

// At most maxLines lines (every line when 0). Only a regular file is read: anything else, or a
// read error, throws the open error (FileError).
std::vector<std::string> readTextLines(const std::string& fileName, size_t maxLines);

} // namespace corvanta::golf
