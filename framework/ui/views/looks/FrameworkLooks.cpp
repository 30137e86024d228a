/*
 * Fills the look table when the framework calls the hook, not before: the hook setter stores only
 * a function pointer. Looks that share a class still get separate objects, so deleting slot by
 * slot frees no handler twice.
 */
#include "framework/ui/views/looks/FrameworkLooks.h"

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/LookHandlerTable.h"
#include "framework/ui/views/looks/VMacLookHandler.h"
#include "framework/ui/views/looks/VMacThemeLookHandler.h"
#include "framework/ui/views/looks/VWinLookHandler.h"

void InstallFrameworkLooks() {
  SetLookHandler(1, new VMacLookHandler);
  SetLookHandler(2, new VWinLookHandler);
  SetLookHandler(3, new VWinLookHandler);
  SetLookHandler(4, new VMacThemeLookHandler);
  SetLookHandler(5, new VMacThemeLookHandler);
  SetLookHandler(6, new VMacThemeLookHandler);
  SetLookHandler(7, new VMacLookHandler);
}

void InstallFrameworkLookHooks() { HostHooks().makeLookHandlers = InstallFrameworkLooks; }
