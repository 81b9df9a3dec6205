/*
 * Sets up and tears down the program's store. The constructor opens the settings registry at the
 * machine root, fixes the CSV reader's layout and binds both workers' events to their handlers.
 * The destructor clears MappingRunning and joins both workers. DataModuleCreate raises the
 * browser's script limit in the user's registry, then reads the settings under a key named after
 * the application title, writing defaults when that key is missing. LoadTlg replaces the table's
 * records with those the CSV reader loads from a file.
 */
#include "DataModuleTervin.h"

#include <filesystem>

namespace corvanta {

const char* const kBrowserStylesKey = "\\Software\\Microsoft\\Internet Explorer\\Styles\\";

TdmTervin::TdmTervin(std::string appTitle)
    : Registry(std::make_unique<corvanta::Registry>(RegistryRoot::LocalMachine))
    , m_appTitle(std::move(appTitle))
{
    CSVDSTervin.UseTrackLogLayout();
    JvThread2.onExecute = [this] { JvThread2Execute(); };
    JvThread2.onFinish = [this] { JvThread2Finish(); };
    JvThread1.onBegin = [this] { JvThread1Begin(); };
    JvThread1.onExecute = [this] { JvThread1Execute(); };
    JvThread1.onFinish = [this] { JvThread1FinishAll(); };
}

TdmTervin::~TdmTervin()
{
    // The workers use the table and the settings, which are destroyed before them.
    MappingRunning = false;
    // The joins sit in the destructor body, before any member is destroyed, so the table and
    // settings outlive every running worker.
    JvThread1.join();
    JvThread2.join();
}

// A function-local static built on first call. The returned reference lets callers change the list
// that readSettings searches.
std::vector<std::string>& TdmTervin::GoogleEarthInstallPaths()
{
    static std::vector<std::string> paths = {"/opt/google/earth/pro/google-earth-pro",
                                             "/usr/bin/google-earth-pro"};
    return paths;
}

// Makes the user's MaxScriptStatements value under the browser styles key at least
// kMaxScriptStatements. A larger existing value is kept, and a smaller or missing one is written.
void TdmTervin::raiseBrowserScriptLimit()
{
    corvanta::Registry user(RegistryRoot::CurrentUser);
    const char* const name = "MaxScriptStatements";
    if (user.keyExists(kBrowserStylesKey)) {
        user.openKey(kBrowserStylesKey, true);
        if (user.valueExists(name)) {
            if (user.readInteger(name) < kMaxScriptStatements)
                user.writeInteger(name, kMaxScriptStatements);
        } else {
            user.createKey(kBrowserStylesKey);
            user.openKey(kBrowserStylesKey, true);
            user.writeInteger(name, kMaxScriptStatements);
        }
    } else {
        user.createKey(kBrowserStylesKey);
        user.openKey(kBrowserStylesKey, true);
        user.writeInteger(name, kMaxScriptStatements);
    }
    user.closeKey();
}

void TdmTervin::readSettings()
{
    auto& reg = *Registry;
    // With the key present, each value is read only if it exists, so an absent value leaves its
    // field as it was and nothing is written back.
    if (reg.keyExists(RegistryKey)) {
        reg.openKey(RegistryKey, true);
        if (reg.valueExists("TimeZoneDifferent"))
            TimeZoneDifferent = reg.readInteger("TimeZoneDifferent");
        if (reg.valueExists("RecordInterval"))
            RecordInterval = reg.readInteger("RecordInterval");
        if (reg.valueExists("DayLightSavingTime"))
            DayLightSavingTime = reg.readFloat("DayLightSavingTime");
        if (reg.valueExists("MesureUnit"))
            MesureUnit = reg.readInteger("MesureUnit");
        if (reg.valueExists("GoogleEarthPath"))
            GoogleEarthPath = reg.readString("GoogleEarthPath");
        return;
    }
    TimeZoneDifferent = 0;
    RecordInterval = 1;
    MesureUnit = 0;
    DayLightSavingTime = 0.0;
    reg.createKey(RegistryKey);
    reg.openKey(RegistryKey, true);
    reg.writeInteger("TimeZoneDifferent", 0);
    reg.writeInteger("RecordInterval", 1);
    reg.writeInteger("MesureUnit", 0);
    reg.writeFloat("DayLightSavingTime", 0.0);
    // The path falls back to the first install path even when none exists, but it is written to
    // the registry only for the first path that exists.
    const auto& paths = GoogleEarthInstallPaths();
    GoogleEarthPath = paths.empty() ? std::string() : paths.front();
    for (const auto& p : paths) {
        // With the error_code overload, a path that cannot be checked counts as missing instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::exists(p, ec)) {
            GoogleEarthPath = p;
            reg.writeString("GoogleEarthPath", p);
            break;
        }
    }
}

void TdmTervin::DataModuleCreate()
{
    // The browser's limit is a convenience: its failure must not cost the user the settings.
    std::exception_ptr browserError;
    try {
        raiseBrowserScriptLimit();
    } catch (...) {
        browserError = std::current_exception();
    }

    // readSettings opens this key, so it must be set first.
    RegistryKey = "\\Software\\" + m_appTitle;
    try {
        readSettings();
    } catch (...) {
        // Settings that cannot be read leave their fields at zero; start-up goes on.
    }
    // Cleared whether or not the settings could be read.
    MappingRunning = false;

    if (browserError)
        std::rethrow_exception(browserError);
}

void TdmTervin::DataModuleDestroy()
{
    JvThread2.join(); // a KMZ run still writes its settings through the key
    if (Registry)
        Registry->closeKey();
}

void TdmTervin::LoadTlg(const std::string& fileName)
{
    // The table is closed before the reader, so neither keeps the previous log once loading
    // starts.
    CDSTervin.close();
    CSVDSTervin.Close();
    CSVDSTervin.LoadsFromFile = true;
    CSVDSTervin.SetFileName(fileName);
    CSVDSTervin.OpenCsvFile(fileName);
    // The table is opened with the rows the reader hands over and orders them by time for its
    // view.
    CDSTervin.open(CSVDSTervin.TakeRows());
}

} // namespace corvanta
