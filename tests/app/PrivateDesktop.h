#pragma once
// A desktop of the test's own: its MIME associations and programs in a temporary folder, so that
// nothing the machine has installed counts. The environment comes back when it goes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>
#include <optional>

namespace corvanta::test {

class PrivateDesktop {
public:
    PrivateDesktop()
    {
        for (const char* folder : {"data", "config", "system-data", "system-config", "bin"})
            QDir().mkpath(m_dir.filePath(folder));
        // The system's MIME database stays: it only names types, it opens nothing.
        const QString mime = QStandardPaths::locate(QStandardPaths::GenericDataLocation, "mime",
                                                    QStandardPaths::LocateDirectory);
        if (!mime.isEmpty())
            QFile::link(mime, m_dir.filePath("system-data/mime"));
        set("XDG_DATA_HOME", m_dir.filePath("data"));
        set("XDG_CONFIG_HOME", m_dir.filePath("config"));
        set("XDG_DATA_DIRS", m_dir.filePath("system-data"));
        set("XDG_CONFIG_DIRS", m_dir.filePath("system-config"));
        // No desktop session to ask instead, and no browser to fall back on.
        set("XDG_CURRENT_DESKTOP", "X-Generic");
        set("BROWSER", std::nullopt);
    }
    ~PrivateDesktop()
    {
        for (const auto& [name, value] : m_saved)
            value ? qputenv(name.constData(), *value) : qunsetenv(name.constData());
    }
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    // A program that declares it opens mimeTypes (separated by ";"), started as exec.
    void addProgramFor(const QString& mimeTypes, const QByteArray& exec = "true %f")
    {
        QDir().mkpath(m_dir.filePath("data/applications"));
        QFile entry(m_dir.filePath("data/applications/viewer.desktop"));
        if (entry.open(QIODevice::WriteOnly))
            entry.write("[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + exec +
                        "\nMimeType=" + mimeTypes.toUtf8() + ";\n");
    }
    // PATH holds only the folder of the test's own tools (none yet), so xdg-mime is missing.
    QString pathWithoutTools()
    {
        set("PATH", m_dir.filePath("bin"));
        return m_dir.filePath("bin");
    }
    // A shell script in the folder of the test's own tools; its path.
    QString addTool(const QString& name, const QByteArray& script)
    {
        QFile tool(m_dir.filePath("bin/" + name));
        if (tool.open(QIODevice::WriteOnly))
            tool.write("#!/bin/sh\n" + script);
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return tool.fileName();
    }
    // A display, but no desktop session that the desktop's tools could recognise and hand a file
    // to, nor a browser to fall back on. There xdg-mime types a file by its content with `file`
    // (a stand-in for `mimetype` that fails keeps an installed one out).
    void withoutSession()
    {
        for (const char* name :
             {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
              "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID",
              "LXQT_SESSION_CONFIG", "DESKTOP", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"})
            set(name, std::nullopt);
        QDir().mkpath(m_dir.filePath("runtime"));
        set("XDG_RUNTIME_DIR", m_dir.filePath("runtime")); // no session bus in it
        set("WAYLAND_DISPLAY", "wayland-private-test");    // no server answers there
        set("BROWSER", addTool("no-browser", "exit 1\n"));
        addTool("mimetype", "exit 1\n");
        set("PATH", m_dir.filePath("bin") + ":" + qEnvironmentVariable("PATH"));
    }

    void set(const char* name, std::optional<QString> value)
    {
        if (!m_saved.count(name))
            m_saved[name] = qEnvironmentVariableIsSet(name)
                                ? std::optional<QByteArray>(qgetenv(name))
                                : std::nullopt;
        value ? qputenv(name, value->toUtf8()) : qunsetenv(name);
    }

private:
    QTemporaryDir m_dir;
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace corvanta::test
