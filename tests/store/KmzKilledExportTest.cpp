// A KMZ export killed while it zips leaves its private folders beside the archive; the next
// export of that archive removes them.
#include "DataModuleTervin.h"
#include "FileCallHooks.h"
#include "StoreTestUtil.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvanta;
using corvanta::test::FileCallHooks;
using corvanta::test::run;
using corvanta::test::TempFolder;

namespace {

// Hidden entries named for the archive: its staging and work folders.
std::vector<std::string> hiddenFor(const std::string& folder, const std::string& archive)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind("." + archive + ".", 0) == 0)
            names.push_back(e.path().filename().string());
    return names;
}

} // namespace

TEST(KmzExport, AKilledExportLeavesNothingOnceTheNextBegins)
{
    TempFolder dir;
    dir.write("a.jpg", std::string(100000, 'j'));
    std::string log;
    for (int k = 1; k <= 3; ++k)
        log += "2010/03/12 14:05:0" + std::to_string(k) + ",121.5,W,33.9,N," + std::to_string(k) +
               ",12.5,1,3," + dir.path() + "," + (k == 2 ? "a.jpg" : "") + ",\r\n";
    TdmTervin dm;
    dm.LoadTlg(dir.write("gps_log.tlg", log));
    dm.FilterMode = 0;
    dm.LogFiltering();
    dm.RegistryKey = "\\Software\\Corvanta";
    dm.RecordInterval = 1;
    dm.KmzFolder = dir.path() + "/";
    dm.KmzFileName = "trip.kmz";

    const pid_t child = ::fork();
    if (child == 0) {
        // Killed at the first rename made once the photograph is staged: the archive's own,
        // inside its work folder.
        FileCallHooks hooks;
        std::function<void()> killOnceStaged = [&] {
            if (!hiddenFor(dir.path(), "trip.kmz").empty())
                ::raise(SIGKILL);
            hooks.beforeNextRename(killOnceStaged);
        };
        hooks.beforeNextRename(killOnceStaged);
        dm.ExportToKMZ("Corvanta");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the export was not killed";
    EXPECT_FALSE(std::filesystem::exists(dir.file("trip.kmz")));
    EXPECT_FALSE(hiddenFor(dir.path(), "trip.kmz").empty()) << "killed before it staged anything";

    dm.ExportToKMZ("Corvanta");
    EXPECT_EQ(hiddenFor(dir.path(), "trip.kmz"), std::vector<std::string>{});
    const std::string listing = run("unzip -l '" + dir.file("trip.kmz") + "'");
    EXPECT_NE(listing.find(" a.jpg\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("2 files"), std::string::npos) << listing;
}
