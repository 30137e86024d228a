// The appearance manager in the running server: made at start-up with the
// window layer, deleted in the quit sequence, told to reload its look
// settings once a database is open, and reached by the drawing utilities'
// bridges and the forms' run time through their hooks.
#pragma once

namespace app {

// The manager reads the look settings of the database just opened (the
// session calls it once the database is open, before the procedure of
// CurrentServerSessionHooks().databaseOpened); nothing without a manager.
void ReloadLookSettings();
// The window layer's start-up step, in the slot's order: the appearance
// manager, then the debug logger.
void StartWindowLayer();
// The hooks and the quit step above; the start-up step is installed with the
// debug logger's (InstallDebugLoggerSteps). Before shell::InitApplication.
void InstallAppearanceServices();
// Takes back what InstallAppearanceServices installed and deletes the manager.
void RemoveAppearanceServices();

}  // namespace app
