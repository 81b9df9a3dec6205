#pragma once
// Makes the program's data module and connects it to the windows' error display and to the
// desktop's launcher; the settings are read as it is made.
namespace corvanta {

class TdmTervin;

// Sets the global dmTervin before the settings are read, so that it exists even when reading
// them raises an error.
TdmTervin* createDataModule();

} // namespace corvanta
