#pragma once
// A fixture for the translation file: the current folder is a fresh temporary folder, and the
// system's language is German (1031), so a test writes "1031.lng" there.
#include "CurrentFolder.h"
#include "LanguageId.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class LanguageFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = corvanta::CurrentFolder::get();
        corvanta::CurrentFolder::set(m_dir.path().toStdString());
        corvanta::setLanguageEnvironment(
            [](const char*) { return std::optional<std::string>("de_DE"); });
    }
    void TearDown() override
    {
        corvanta::CurrentFolder::set(m_previous);
        corvanta::setLanguageEnvironment({});
    }
    void writeFile(const QString& name, const QByteArray& text)
    {
        QFile f(m_dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir m_dir;
    std::string m_previous;
};
