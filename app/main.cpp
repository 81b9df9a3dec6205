// The program's start: one copy only, the splash window while the windows are made, then the
// message loop until the main window closes. Nothing is saved at exit.
#include "DataModuleSetup.h"
#include "DataModuleTervin.h"
#include "FormDownloadParams.h"
#include "FormGolf.h"
#include "FormSplash.h"
#include "Prompter.h"
#include "SingleInstance.h"
#include "mainForm.h"

#include <QApplication>
#include <QThread>
#include <unistd.h>

#include <csignal>

using namespace corvanta;

namespace {

int ProgramMain(int argc, char** argv)
{
    // The browser engine's sandbox refuses to start as root (CI machines, containers).
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The browser engine shares its graphics context with the windows; it must be said first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Named after the program file, not the title: copies started from differently named
    // files run side by side.
    const SingleInstance instance(QCoreApplication::applicationFilePath());
    if (!instance.isFirstInstance())
        return 0;

    SplashForm = new TSplashForm;
    SplashForm->show();
    QCoreApplication::processEvents(); // map the window so that it can be painted now
    SplashForm->repaint();
    QThread::msleep(2000);

    QApplication::setApplicationName("Corvanta");

    // A failure while one window is made is shown, and start-up goes on with the next.
    runGuarded([] { FrmMain = new TFrmMain; });
    runGuarded([] { createDataModule(); });
    runGuarded([] { FrmParameters = new TFrmParameters(FrmMain); });
    runGuarded([] { FrmGolf = new TFrmGolf(FrmMain); });

    SplashForm->close();
    delete SplashForm;
    SplashForm = nullptr;

    int result = 1;
    if (FrmMain) {
        FrmMain->show();
        result = QApplication::exec();
    }
    // The window goes first: its grid stops watching the data module's table.
    delete FrmMain; // the parameters dialog and the golf window go with it
    FrmMain = nullptr;
    if (dmTervin) {
        dmTervin->DataModuleDestroy();
        delete dmTervin;
        dmTervin = nullptr;
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // Under a file-size limit the system would end the program in the middle of a write, leaving
    // a partial temporary file; ignored, the write fails with "File too large" and is reported
    // like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    return ProgramMain(argc, argv);
}
