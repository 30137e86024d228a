#include "engine/structure/ResetForTests.h"

#include "engine/structure/DataFileOpening.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PasswordPlugin.h"
#include "engine/structure/StructureServices.h"

namespace engine_structure {

void ResetForTests() {
  MenuBarHooks() = MenuBarLoadingHooks{};
  structure::ServiceHooks() = structure::StructureServiceHooks{};
  OpeningHooks() = DataFileOpeningHooks{};
  password_plugin::ResetForTests();
}

}  // namespace engine_structure
