// The host's window, menu and event selectors, which need the screen models:
// the standard edit items of the running process's menu bar (307), the kind
// of the next window (357), the running process's next event (361), a plain
// colour window (379), and the words of the database's display settings
// (445, 446), four of which hold the main window's rectangle.
#pragma once

#include <array>

#include "platform/MacTypes.h"

namespace app {

// Registers the selectors with the host entry point; Remove empties them.
void InstallHostWindowServices();
void RemoveHostWindowServices();

// The database's display settings: 46 words. Words 14 to 17 are the top,
// left, bottom and right of the main window.
inline constexpr SInt32 kDisplaySettingWords = 46;
std::array<SInt16, kDisplaySettingWords>& DisplaySettings();

}  // namespace app
