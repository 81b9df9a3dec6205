#pragma once
// Helpers of the writer tests: temporary folders, reading files back, and checking that a
// document gives the same bytes whether it is saved at the end or streamed while it is built.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace writers_test {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempDir {
public:
    TempDir() { EXPECT_TRUE(m_dir.isValid()); }
    std::string path() const { return m_dir.path().toStdString(); }
    std::string file(const std::string& name) const { return path() + "/" + name; }

private:
    QTemporaryDir m_dir;
};

// Builds the document twice with `make` and `fill`: once saved at the end (to a string, to a
// stream, to a file and atomically to a file), once streamed from its creation on. Every way
// must give `expected`.
template <class Doc>
void expectDocument(const std::function<std::unique_ptr<Doc>()>& make,
                    const std::function<void(Doc&)>& fill, const std::string& expected) {
    {
        auto doc = make();
        fill(*doc);
        EXPECT_EQ(doc->saveToString(), expected) << "saved to a string";
        std::ostringstream os;
        doc->saveToStream(os);
        EXPECT_EQ(os.str(), expected) << "saved to a stream";
        TempDir dir;
        doc->SaveDocumentToFile(dir.file("saved.xml"));
        EXPECT_EQ(readFile(dir.file("saved.xml")), expected) << "saved to a file";
    }
    {
        auto doc = make();
        std::ostringstream os;
        doc->streamTo(os);
        fill(*doc);
        doc->finish();
        EXPECT_EQ(os.str(), expected) << "streamed";
    }
}

} // namespace writers_test
