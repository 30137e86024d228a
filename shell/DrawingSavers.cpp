/*
 * Saves and restores drawing state that belongs to a port. QuickDraw's clip and font setters act
 * on the current port, so the clip functions switch to the saver's port and back, while FontSaver
 * writes only if its port is already current.
 */
#include "shell/DrawingSavers.h"

namespace shell {

void SavePortAndSet(PortSaver* saver, GrafPtr port) {
  GetPort(&saver->port);
  if (port != saver->port) SetPort(port);
}

void RestoreSavedPort(const PortSaver* saver) { SetPort(saver->port); }

void RestoreSavedClip(const ClipSaver* saver) {
  GrafPtr previous = nullptr;
  GetPort(&previous);
  SetPort(saver->port);
  SetClip(saver->clip);
  SetPort(previous);
}

void RestoreClipAndDispose(ClipSaver* saver) {
  RestoreSavedClip(saver);
  DisposeRgn(saver->clip);
  saver->clip = nullptr;
}

void ClipToRectWithinSaved(const ClipSaver* saver, const Rect* rect) {
  GrafPtr previous = nullptr;
  GetPort(&previous);
  SetPort(saver->port);
  RgnHandle within = NewRgn();
  RectRgn(within, rect);
  // The cut is made with the saved region, not the port's present clip, so repeated calls do not
  // shrink the clip step by step.
  SectRgn(within, saver->clip, within);
  SetClip(within);
  DisposeRgn(within);
  SetPort(previous);
}

void FontSaver::Save() {
  GetPort(&port_);
  if (port_ == nullptr) return;
  font_ = GetPortTextFont(port_);
  size_ = GetPortTextSize(port_);
  face_ = GetPortTextFace(port_);
}

void FontSaver::Restore() {
  GrafPtr current = nullptr;
  GetPort(&current);
  // A null port_ means nothing was saved or it was already restored.
  if (port_ != nullptr && port_ == current) {
    if (GetPortTextFont(current) != font_) TextFont(font_);
    if (GetPortTextSize(current) != size_) TextSize(size_);
    if (GetPortTextFace(current) != face_) TextFace(face_);
  }
  port_ = nullptr;
}

}  // namespace shell
