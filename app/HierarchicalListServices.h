// The wiring of the language's hierarchical-list commands (and the inline
// 375 and 621) to the forms' list model.
#pragma once

namespace app {

// Fills language::commands::GetHierarchicalListHooks() and the inline
// seams of 375 and 621 from forms/entry's lists; `on` false empties them.
// Called by InstallFormsRuntimeServices and RemoveFormsRuntimeServices.
void InstallHierarchicalListServices(bool on);

}  // namespace app
