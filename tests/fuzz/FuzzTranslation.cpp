// The translation file: any bytes, read in the code pages that behave differently (single
// byte, combining marks, double byte).
#include "FuzzScratch.h"
#include "LanguageTexts.h"

#include <QByteArray>

using namespace corvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int codePages[] = {1252, 1251, 1255, 1258, 932, 936, 949, 950};
    if (size == 0)
        return 0;
    const int codePage = codePages[data[0] % std::size(codePages)];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));
    const IniFile file = IniFile::fromBytes(bytes, codePage);
    MessageTexts texts = MessageTexts::defaults();
    texts.read(file);
    const auto names = texts.modeNames();
    corvanta::fuzz::check(names.size() == 4);
    return 0;
}
