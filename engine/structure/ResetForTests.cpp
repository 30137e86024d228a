#include "engine/structure/ResetForTests.h"

#include "engine/structure/DataFileOpening.h"
#include "engine/structure/DatabaseParameters.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/ServerFavourites.h"
#include "engine/structure/ServerPublication.h"
#include "engine/structure/StructureServices.h"

namespace engine_structure {

void ResetForTests() {
  MenuBarHooks() = MenuBarLoadingHooks{};
  structure::ServiceHooks() = structure::StructureServiceHooks{};
  OpeningHooks() = DataFileOpeningHooks{};
  DatabaseParameters() = DatabaseParameterState{};
  ParameterHooks() = DatabaseParameterHooks{};
  ServerPublicationHooks() = PublicationHooks{};
  ConnectionDialogHooks() = ServerConnectionHooks{};
}

}  // namespace engine_structure
