// Savers that put the drawing state back: the current port, a port's clip,
// a port's text font, size and face. Code that draws into a port it did not
// choose fills one, draws, and restores, so its caller's state survives.
#pragma once

#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

namespace shell {

struct PortSaver {
  GrafPtr port = nullptr;
};

// Filled by its user: a new region with GetClip, and the current port.
struct ClipSaver {
  RgnHandle clip = nullptr;
  GrafPtr port = nullptr;
};

// Remembers the current port and makes `port` current when it is another.
void SavePortAndSet(PortSaver* saver, GrafPtr port);
void RestoreSavedPort(const PortSaver* saver);
// Sets the saver's port's clip to the saved region, that port current only
// for the call.
void RestoreSavedClip(const ClipSaver* saver);
// RestoreSavedClip, then disposes the saved region (the saver's region
// becomes null).
void RestoreClipAndDispose(ClipSaver* saver);
// The saver's port's clip becomes the part of `rect` inside the saved clip.
void ClipToRectWithinSaved(const ClipSaver* saver, const Rect* rect);

// A port's text font, size and face. A restore puts back only into the port
// it saved from, and only while that port is current; either way the saver
// forgets the port, so a second restore does nothing.
class FontSaver {
 public:
  explicit FontSaver(bool saveNow = false) {
    if (saveNow) Save();
  }
  virtual ~FontSaver() { Restore(); }
  FontSaver(const FontSaver&) = delete;
  FontSaver& operator=(const FontSaver&) = delete;

  void Save();
  void Restore();

 private:
  GrafPtr port_ = nullptr;
  SInt16 font_ = 0;
  SInt16 size_ = 0;
  Style face_ = 0;
};

}  // namespace shell
