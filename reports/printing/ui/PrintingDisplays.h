// The screen models' side of the print job: one install function fills
// reports::CurrentPrintJobDisplayHooks() (the progress display, the
// preview's pages, the waiting window, the window list) and the print port
// access of the picture code. Called from app/PrintingServices.cpp.
#pragma once

namespace reports {

// Fills every member of CurrentPrintJobDisplayHooks() this library serves.
void InstallPrintingDisplays();
// Empties them again (tests, quit).
void RemovePrintingDisplays();

}  // namespace reports
