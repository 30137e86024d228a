/*
 * Holds the program's single state record; a reset disposes of both scratch handles before the
 * assignment overwrites them with null.
 */
#include "shell/ApplicationGlobals.h"

#include "platform/Memory.h"
#include "shell/InitApplication.h"

namespace shell {
namespace {

ApplicationGlobals gApp;

}  // namespace

ApplicationGlobals& AppGlobals() { return gApp; }

void ResetApplicationGlobals() {
  if (gApp.valueScratch) DisposeHandle(gApp.valueScratch);
  if (gApp.largeScratch) DisposeHandle(gApp.largeScratch);
  KillTrianglePolygons();
  gApp = ApplicationGlobals{};
}

}  // namespace shell
