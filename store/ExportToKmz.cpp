// The KMZ export of the view, run on the worker thread.
#include "DataModuleTervin.h"

#include <stdexcept>

namespace corvanta {

void TdmTervin::JvThread2Execute()
{
    KmzProgress = 1;
    ExportToKMZ(m_appTitle);
}

void TdmTervin::JvThread2Finish()
{
    if (!LastKmzArchive.empty() && openWithAssociatedProgram)
        openWithAssociatedProgram(LastKmzArchive);
}

void TdmTervin::ExportToKMZ(const std::string&)
{
    throw std::logic_error("The KMZ export is not built yet");
}

} // namespace corvanta
