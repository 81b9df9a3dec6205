/*
 * Supplies the program's message texts and finds its translation file. The texts start as built-in
 * defaults held in one shared instance, and each key is replaced from the "Messages" section of a
 * translation file once one is read. The file is named after the language id, looked up in the
 * current folder, and loaded with that language's code page.
 */
#include "LanguageTexts.h"

#include "CurrentFolder.h"
#include "LanguageId.h"

#include <QFileInfo>

namespace corvanta {

MessageTexts MessageTexts::defaults()
{
    return {"Are you sure to delete the log data?",
            "Are you sure to delete all mapping?",
            "Data Operation",
            "Completed!",
            "General",
            "Working",
            "Traveling",
            "Sport",
            "The logger holds no records.",
            "The log data has been deleted.",
            "The log data could not be deleted."};
}

void MessageTexts::read(const IniFile& file)
{
    const MessageTexts d = defaults();
    // Every lookup goes to the "Messages" section, and the default is taken from a fresh set of
    // defaults, not from the current values.
    const auto get = [&](const char* key, const QString& def) {
        return file.readString("Messages", key, def);
    };
    MessageForLogDeletion = get("MessageForLogDeletion", d.MessageForLogDeletion);
    MessageForMappingDeletion = get("MessageForMappingDeletion", d.MessageForMappingDeletion);
    MessageForOperation = get("MessageForOperation", d.MessageForOperation);
    MessageForCompleted = get("MessageForCompleted", d.MessageForCompleted);
    ModeGeneral = get("ModeGeneral", d.ModeGeneral);
    ModeWorking = get("ModeWorking", d.ModeWorking);
    ModeTraveling = get("ModeTraveling", d.ModeTraveling);
    ModeSport = get("ModeSport", d.ModeSport);
    MessageForNoRecords = get("MessageForNoRecords", d.MessageForNoRecords);
    MessageForLogDeleted = get("MessageForLogDeleted", d.MessageForLogDeleted);
    MessageForLogNotDeleted = get("MessageForLogNotDeleted", d.MessageForLogNotDeleted);
}

std::array<QString, 4> MessageTexts::modeNames() const
{
    return {ModeGeneral, ModeWorking, ModeTraveling, ModeSport};
}

MessageTexts& messageTexts()
{
    // Built once, on the first call; read() later changes this same instance in place, so every
    // caller sees the translated texts.
    static MessageTexts texts = MessageTexts::defaults();
    return texts;
}

QString languageFileName(uint16_t languageId)
{
    // For example, id 9 gives "9.lng" resolved against the current folder.
    return QString::fromStdString(CurrentFolder::resolve(std::to_string(languageId) + ".lng"));
}

std::optional<IniFile> openLanguageFile(uint16_t languageId)
{
    const QString name = languageFileName(languageId);
    // A missing path and a folder with that name both give nothing, and no load is tried.
    if (!QFileInfo(name).isFile())
        return std::nullopt;
    return IniFile::load(name, windowsCodePage(languageId));
}

} // namespace corvanta
