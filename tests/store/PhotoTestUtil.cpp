#include "PhotoTestUtil.h"

#include "StoreTestUtil.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace corvanta::test {

void makeJpeg(const std::string& fileName, const std::vector<std::string>& exifFields)
{
    // A gradient, so that the scan data is not trivially short; made once, then copied.
    static const std::string picture = [] {
        QTemporaryDir dir;
        const std::string file = dir.path().toStdString() + "/gradient.jpg";
        run("convert -size 64x48 gradient:red-blue -quality 90 '" + file + "'");
        return readFile(file);
    }();
    ASSERT_GT(picture.size(), 100u) << "ImageMagick made no picture";
    {
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        out << picture;
    }
    if (exifFields.empty())
        return;
    std::string command = "exiv2";
    for (const std::string& field : exifFields)
        command += " -M'set " + field + "'";
    const std::string set = run(command + " '" + fileName + "'");
    ASSERT_TRUE(set.empty()) << set;
}

std::string exivValue(const std::string& fileName, const std::string& key)
{
    std::string value = run("exiv2 -q -Pv -K " + key + " '" + fileName + "'");
    while (!value.empty() && (value.back() == '\n' || value.back() == ' '))
        value.pop_back();
    return value;
}

std::string scanData(const std::string& fileName)
{
    const std::string bytes = readFile(fileName);
    const size_t sos = bytes.find("\xFF\xDA");
    return sos == std::string::npos ? std::string() : bytes.substr(sos);
}

} // namespace corvanta::test
