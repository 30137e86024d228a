// The screen as a test sees it: every visible window's pixels at its global
// place, back to front, over a grey desktop, each in the frame and title bar
// the appearance theme draws for its class (platform/ui/Appearance.h); a
// custom window (WindowDefinitions.h) shows its content through its
// structure region alone, with no frame.
// Test calls of the headless host; the shipped server never saves pixels.
#pragma once

#include <string>

#include "platform/MacTypes.h"
#include "platform/draw/PictFrames.h"

namespace platform::sim {

// The desktop's grey.
inline constexpr UInt8 kDesktopGrey = 0x80;

// The main screen's image. paramErr when there is no main screen.
[[nodiscard]] OSErr ScreenImage(RGBImage* image);
// ScreenImage written as a PNG file at a POSIX path.
[[nodiscard]] OSErr SnapshotScreen(const std::string& posixPath);

}  // namespace platform::sim
