/*
 * Builds the global data module, connects its KMZ opener, its report of photos left out and both
 * worker threads' error callbacks to the window code, and then runs its creation step.
 */
#include "DataModuleSetup.h"

#include "DataModuleTervin.h"
#include "ExportCommands.h"
#include "Prompter.h"
#include "mainForm.h"

#include <QApplication>

namespace corvanta {

TdmTervin* createDataModule()
{
    dmTervin = new TdmTervin(QApplication::applicationName().toStdString());
    dmTervin->openWithAssociatedProgram = openKmzArchive;
    dmTervin->reportKmzPhotosLeftOut = reportKmzPhotosLeftOut;
    dmTervin->JvThread2.onError = [](const std::string& message) {
        showError(QString::fromStdString(message), "Application Error");
    };
    dmTervin->JvThread1.onError = dmTervin->JvThread2.onError;
    // The callbacks are set before the creation step, so they are already in place while it runs.
    dmTervin->DataModuleCreate();
    return dmTervin;
}

} // namespace corvanta
