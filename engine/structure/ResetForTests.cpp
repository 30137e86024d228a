#include "engine/structure/ResetForTests.h"

#include "engine/structure/DataFileOpening.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/ShortcutKeysAndFonts.h"
#include "engine/structure/SortOrderSettings.h"
#include "engine/structure/StructureServices.h"

namespace engine_structure {

void ResetForTests() {
  MenuBarHooks() = MenuBarLoadingHooks{};
  structure::ServiceHooks() = structure::StructureServiceHooks{};
  OpeningHooks() = DataFileOpeningHooks{};
  // The settings of the Database Properties dialog.
  SortOrderSettings() = SortOrderSettingsState{};
  SortOrderSettingsHooks() = SortOrderHooks{};
  FontSettings() = FontSettingsState{};
  FontHooks() = FontSettingsHooks{};
}

}  // namespace engine_structure
