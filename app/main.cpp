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
#include <QSocketNotifier>
#include <QThread>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

using namespace corvanta;

namespace {

int TerminationPipe[2] = {-1, -1};
bool TerminationRequested = false;

void OnTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(TerminationPipe[1], &byte, 1);
}

// SIGTERM (a session that ends, a service manager, a test) closes the windows as the user
// would, so that the program ends through its normal exit instead of being cut off. During
// start-up it closes what is shown (an error box) and the message loop is not entered.
void CloseOnTermination(QObject* owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, TerminationPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(TerminationPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(TerminationPipe[0], &byte, 1);
        TerminationRequested = true;
        QApplication::closeAllWindows();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

int ProgramMain(int argc, char** argv)
{
    // The browser engine's sandbox refuses to start as root (CI machines, containers).
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The browser engine shares its graphics context with the windows; it must be said first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    CloseOnTermination(&app);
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

    int result = FrmMain ? 0 : 1;
    if (FrmMain && !TerminationRequested) {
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
