#pragma once
// The translation file "<language id>.lng" in the current folder, and the message texts and mode
// names it supplies to the rest of the program.
#include "IniFile.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace corvanta {

struct MessageTexts {
    QString MessageForLogDeletion;
    QString MessageForMappingDeletion;
    QString MessageForOperation;
    QString MessageForCompleted;
    QString ModeGeneral;
    QString ModeWorking;
    QString ModeTraveling;
    QString ModeSport;
    // The answers of the logger: after a download from an empty logger, and after an erase.
    QString MessageForNoRecords;
    QString MessageForLogDeleted;
    QString MessageForLogNotDeleted;

    // The texts that apply when the file lacks a key, and when there is no file at all: the
    // journey tree needs four distinct, non-empty mode names.
    static MessageTexts defaults();
    // Every key of the "Messages" section, each with its default; an empty value stays empty.
    void read(const IniFile& file);
    // The names of modes 1 to 4.
    std::array<QString, 4> modeNames() const;
};

// The program's message texts; they hold the defaults until a translation file is read.
MessageTexts& messageTexts();

// "<id>.lng" resolved against the current folder.
QString languageFileName(uint16_t languageId);
// The translation file of that language, or nothing when no such file exists.
std::optional<IniFile> openLanguageFile(uint16_t languageId);

} // namespace corvanta
