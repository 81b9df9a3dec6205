// The export of the view into one file of five types.
#include "DataModuleTervin.h"

#include <stdexcept>

namespace corvanta {

void TdmTervin::ExportToFile(int32_t, const std::string&)
{
    throw std::logic_error("The file export is not built yet");
}

} // namespace corvanta
