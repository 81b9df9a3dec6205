/*
 * TempFolder points CORVANTA_CONFIG_DIR at its own temporary directory while it lives and writes
 * binary files there. readFile reads a whole file, run captures a command's combined output, and
 * countOf counts matches of a substring.
 */
#include "StoreTestUtil.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <sstream>

namespace corvanta::test {

TempFolder::TempFolder() { setenv("CORVANTA_CONFIG_DIR", m_dir.path().toUtf8().constData(), 1); }

TempFolder::~TempFolder() { unsetenv("CORVANTA_CONFIG_DIR"); }

std::string TempFolder::write(const std::string& name, const std::string& bytes) const
{
    const std::string f = file(name);
    std::ofstream out(f, std::ios::binary);
    out << bytes;
    return f;
}

std::string readFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string run(const std::string& command)
{
    std::string out;
    // If popen fails the pointer is null, the loop never runs and the result is empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    char buf[512];
    while (pipe && fgets(buf, sizeof buf, pipe.get()))
        out += buf;
    return out;
}

size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // Searching again from p + 1 counts overlapping matches, so "aaa" holds "aa" twice.
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

} // namespace corvanta::test
