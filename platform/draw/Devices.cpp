/*
 * Keeps one global list of simulated screen devices and answers queries about their bounds, depth
 * and flags. Asking for the main device or the list creates a default screen when the list is
 * empty, so no setup call is needed. Handles point into the list's own entries, so ResetDevices
 * ends the life of every handle given out before it. Pixel maps are made on demand and kept with
 * their device until its depth or bounds change or the list is reset.
 */
#include "platform/draw/Devices.h"

#include <deque>

#include "platform/draw/PixelOps.h"

namespace {

// A device and its master pointer, so that a GDHandle stays valid while the
// list grows.
struct DeviceEntry {
  GDevice device;
  GDPtr master;
};
constexpr Rect kDefaultMainScreen{0, 0, 768, 1024};
// A deque's push_back leaves existing elements in place; in a vector, growth would move the
// entries and break both master and the handles.
std::deque<DeviceEntry> gDevices;

GDHandle AppendDevice(const Rect& bounds, SInt16 flags) {
  // The device's address is known only once the entry is in the list, so master starts null and is
  // set below.
  gDevices.push_back(DeviceEntry{GDevice{bounds, flags, 32, nullptr}, nullptr});
  DeviceEntry& e = gDevices.back();
  e.master = &e.device;
  return &e.master;
}

constexpr SInt16 DeviceBit(SInt16 attribute) { return SInt16(1u << attribute); }

DeviceEntry& MainDeviceEntry() {
  if (gDevices.empty()) platform::sim::ResetDevices();
  for (DeviceEntry& e : gDevices)
    if (e.device.gdFlags & DeviceBit(mainScreen)) return e;
  return gDevices.front();
}

}  // namespace

GDHandle GetMainDevice() { return &MainDeviceEntry().master; }

GDHandle GetDeviceList() {
  MainDeviceEntry();
  return &gDevices.front().master;
}

GDHandle GetNextDevice(GDHandle gd) {
  // Writing i + 1 < size() avoids unsigned wraparound on an empty list.
  for (size_t i = 0; i + 1 < gDevices.size(); ++i)
    if (&gDevices[i].master == gd) return &gDevices[i + 1].master;
  return nullptr;
}

bool TestDeviceAttribute(GDHandle gd, SInt16 attribute) {
  return gd && *gd && attribute >= 0 && attribute < 16 &&
         ((**gd).gdFlags & DeviceBit(attribute)) != 0;
}

SInt16 HasDepth(GDHandle gd, SInt16 depth, SInt16, SInt16) {
  if (!platform::IsDevice(gd)) return 0;
  switch (depth) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32: return depth;
    default: return 0;
  }
}

OSErr SetDepth(GDHandle gd, SInt16 depth, SInt16 whichFlags, SInt16 flags) {
  if (HasDepth(gd, depth, whichFlags, flags) == 0) return paramErr;
  GDevice& device = **gd;
  device.pixelSize = depth;
  // Only the gdDevType bit can change, and only if whichFlags selects it.
  const SInt16 mask = SInt16(whichFlags & DeviceBit(gdDevType));
  device.gdFlags = SInt16((device.gdFlags & ~mask) | (flags & mask));
  return noErr;
}

Rect GetMainScreenBounds() { return MainDeviceEntry().device.gdRect; }

GDHandle GetMaxDevice(const Rect* globalRect) {
  GDHandle best = nullptr;
  if (globalRect)
    for (GDHandle gd = GetDeviceList(); gd; gd = GetNextDevice(gd)) {
      Rect meet;
      if (!SectRect(&(**gd).gdRect, globalRect, &meet)) continue;
      // Strictly greater, so among equally deep screens the earliest in the list wins.
      if (!best || (**gd).pixelSize > (**best).pixelSize) best = gd;
    }
  return best ? best : GetMainDevice();
}

PixMapHandle GetGDevPixMap(GDHandle gd) {
  if (!platform::IsDevice(gd)) return nullptr;
  GDevice& device = **gd;
  if (device.gdPMap) {
    const PixMap& m = **device.gdPMap;
    if (m.pixelSize == device.pixelSize && EqualRect(&m.bounds, &device.gdRect))
      return device.gdPMap;
    platform::draw::DisposePixelMap(device.gdPMap);
    device.gdPMap = nullptr;
  }
  device.gdPMap = platform::draw::NewPixelMap(device.gdRect, device.pixelSize, nullptr);
  return device.gdPMap;
}

namespace platform {

// Compares addresses without dereferencing gd, so null simply gives false.
bool IsDevice(GDHandle gd) {
  for (const DeviceEntry& e : gDevices)
    if (&e.master == gd) return true;
  return false;
}

}  // namespace platform

namespace platform::sim {

void SetMainScreenBounds(const Rect& bounds) { MainDeviceEntry().device.gdRect = bounds; }

GDHandle AddScreenDevice(const Rect& bounds, bool active) {
  // Makes sure the default main screen comes first in the list.
  MainDeviceEntry();
  return AppendDevice(bounds, SInt16(DeviceBit(gdDevType) | DeviceBit(screenDevice) |
                                     (active ? DeviceBit(screenActive) : 0)));
}

void SetMainScreenDevice(GDHandle gd) {
  if (!IsDevice(gd)) return;
  for (DeviceEntry& e : gDevices)
    e.device.gdFlags = SInt16(e.device.gdFlags & ~DeviceBit(mainScreen));
  (**gd).gdFlags = SInt16((**gd).gdFlags | DeviceBit(mainScreen));
}

void ResetDevices() {
  for (DeviceEntry& e : gDevices)
    if (e.device.gdPMap) platform::draw::DisposePixelMap(e.device.gdPMap);
  gDevices.clear();
  // AddScreenDevice would not do here: it calls MainDeviceEntry, which on an empty list calls
  // ResetDevices again.
  AppendDevice(kDefaultMainScreen, SInt16(DeviceBit(gdDevType) | DeviceBit(mainScreen) |
                                          DeviceBit(screenDevice) | DeviceBit(screenActive)));
}

}  // namespace platform::sim
