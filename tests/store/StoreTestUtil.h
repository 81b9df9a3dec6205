#pragma once
// Small helpers for store tests: temporary files and a private settings folder.
#include <QTemporaryDir>
#include <string>

namespace corvanta::test {

// A temporary folder that also serves as the settings folder while it lives.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    std::string path() const { return m_dir.path().toStdString(); }
    std::string file(const std::string& name) const { return path() + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    QTemporaryDir m_dir;
};

std::string readFile(const std::string& fileName);
// Runs a shell command and returns what it printed on stdout and stderr.
std::string run(const std::string& command);
size_t countOf(const std::string& text, const std::string& what);

} // namespace corvanta::test
