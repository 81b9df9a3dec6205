#include "StoreTestUtil.h"

#include <cstdlib>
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

} // namespace corvanta::test
