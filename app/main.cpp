// The program's start: one copy only, the splash window while the windows are made, then the
// message loop until the main window closes. Nothing is saved at exit.
#include "FormDownloadParams.h"
#include "FormSplash.h"
#include "Prompter.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QMainWindow>
#include <QThread>

using namespace corvanta;

namespace {

// Stands in for the main window until it is assembled.
QMainWindow* FrmMain = nullptr;

int ProgramMain(int argc, char** argv)
{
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
    runGuarded([] {
        FrmMain = new QMainWindow;
        FrmMain->setObjectName("FrmMain");
        FrmMain->setWindowTitle("Corvanta");
    });
    runGuarded([] { FrmParameters = new TFrmParameters(FrmMain); });

    SplashForm->close();
    delete SplashForm;
    SplashForm = nullptr;

    if (!FrmMain)
        return 1;
    FrmMain->show();
    const int result = QApplication::exec();
    delete FrmMain; // the parameters dialog goes with it
    return result;
}

} // namespace

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
