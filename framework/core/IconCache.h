// The icon cache: the application's colour icons ('cicn'), loaded once and
// shared by every list, appearance handler and tool bar through one
// program-wide AIconList (ResListeners.h). Idle icons stay loaded until the
// program runs short of memory (PurgeIconCache). An AIcon is a light handle
// to one cached icon, often kept for a single drawing.
#pragma once

#include "framework/core/ACachedResourceArray.h"
#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "platform/draw/ColorIcons.h"

// Entries hold colour icon handles (CIconHandle); no load context.
class AIconArray : public ACachedResourceArray {
 public:
  AIconArray() : ACachedResourceArray(5, false) {}
  ~AIconArray() override;
  // GetCIcon of the id.
  Handle LoadResource(SInt16 id, const void* context) override;
  // Disposes the colour icon; answers its handle's size.
  SInt32 ReleaseResource(Handle handle, SInt16 id) override;
};

class AIcon : public VObject {
 public:
  // Takes a use of the cached icon when the icon list exists. With
  // plainIconFallback, a missing colour icon draws the 'ICON' of the id.
  AIcon(SInt16 id, bool plainIconFallback);
  // Gives the use back when it holds one and the list still exists.
  ~AIcon() override;
  AIcon(const AIcon&) = delete;
  AIcon& operator=(const AIcon&) = delete;

  // At its own size at the rectangle's top-left (centred in it when asked).
  // Selected: in two tones, one pixel down and right, cut out of the
  // rectangle erased to the highlight colour.
  void Draw(const Rect* r, bool selected, bool centred);
  // Disabled: its colours halfway to white; otherwise dimmed (DimColor).
  void DrawTransformed(const Rect* r, bool centred, bool disabled);
  // Its greys in the theme's: black in the icon tint (InterfaceText), grey
  // 0xB800-0xC7FF as 0xC000, 0x3800-0x47FF as 0x4000.
  void DrawThemed(const Rect* r, bool centred);
  // The colour icon's bounds; 0 by 0 without one.
  void GetSize(SInt16* width, SInt16* height) const;
  CIconHandle GetIcon() const { return fIcon; }
  SInt16 GetId() const { return fId; }

 private:
  // The rectangle the icon is drawn in: its own size at r's top-left, or
  // centred in r.
  Rect Place(const Rect* r, bool centred) const;
  // The 'ICON' of the id, when allowed; true when it was drawn.
  bool DrawPlainIcon(const Rect* r) const;

  SInt16 fId;
  UInt8 fPlainIconFallback;
  CIconHandle fIcon = nullptr;
};

// A temporary AIcon (with the plain fallback) drawn and dropped.
void DrawIconById(const Rect* r, SInt16 id, bool selected, bool centred);
void DrawIconByIdTransformed(const Rect* r, SInt16 id, bool centred, bool disabled);
// Acquires the icon, plots it at its own size at r's top-left when loaded,
// releases it; answers the entry's index (-1 when it could not be loaded).
SInt32 PlotCachedIcon(const Rect* r, SInt16 id);
// Purge(0) of the icon list: every idle icon; the bytes freed (0 without a
// list).
SInt32 PurgeIconCache();
