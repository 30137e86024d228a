// Screens as graphics devices. Each screen is a device with its bounds in
// global coordinates, a pixel depth and a colour flag. The headless host has
// one, the main screen (1024 x 768 at 0,0, active, 32 bits in colour); tests
// add more through platform::sim. The list starts with the first device made
// and keeps the order in which devices were added; the main device is the
// one with the main-screen attribute, wherever it stands in the list.
//
// The devices live beside the ports rather than with the windows: offscreen
// worlds take their depth from a device, and what draws without a window
// still needs them.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/PixelTypes.h"

struct GDevice {
  Rect gdRect;            // bounds, global
  SInt16 gdFlags;         // attribute bits (below)
  SInt16 pixelSize = 32;  // bits per pixel of the device's pixel map
  // The device's pixels (its bounds, its depth, the standard table of an
  // indexed depth), made when first asked for (GetGDevPixMap) and made
  // again after its depth or bounds change.
  PixMapHandle gdPMap = nullptr;
};
using GDPtr = GDevice*;
using GDHandle = GDPtr*;

// Attribute bits of TestDeviceAttribute. gdDevType set: the device shows
// colours; clear: shades of grey.
enum : SInt16 { gdDevType = 0, mainScreen = 11, screenDevice = 13, screenActive = 15 };

GDHandle GetMainDevice();
GDHandle GetDeviceList();
// The device after gd in the list; null after the last.
GDHandle GetNextDevice(GDHandle gd);
bool TestDeviceAttribute(GDHandle gd, SInt16 attribute);

// Depths. Every screen device can show 1, 2, 4, 8, 16 and 32 bits per pixel,
// in colour or in grey. HasDepth answers 0 when the device cannot show the
// depth (or gd is no device), else the depth itself; of the flags only
// gdDevType (mask 1) means anything. SetDepth gives the device the depth and
// the flags of `whichFlags` as `flags` has them, keeping the others; paramErr
// and nothing changed when HasDepth would answer 0.
SInt16 HasDepth(GDHandle gd, SInt16 depth, SInt16 whichFlags, SInt16 flags);
OSErr SetDepth(GDHandle gd, SInt16 depth, SInt16 whichFlags, SInt16 flags);

Rect GetMainScreenBounds();
// The deepest device meeting the global rectangle (the first of equal
// depths); the main device when none meets it.
GDHandle GetMaxDevice(const Rect* globalRect);
// The device's pixel map; null for no device or when memory is short.
PixMapHandle GetGDevPixMap(GDHandle gd);

namespace platform {
// Whether gd is one of the listed devices.
bool IsDevice(GDHandle gd);
}  // namespace platform

namespace platform::sim {

// The main screen's bounds (1024 x 768 at 0,0 by default).
void SetMainScreenBounds(const Rect& bounds);
// Adds a screen device after the others (32 bits, colour); inactive devices
// are listed but hold no desktop.
GDHandle AddScreenDevice(const Rect& bounds, bool active = true);
// Makes gd the main device: the main-screen attribute moves there from the
// device that had it.
void SetMainScreenDevice(GDHandle gd);
// The main screen alone again, at its default bounds and depth.
void ResetDevices();

}  // namespace platform::sim
