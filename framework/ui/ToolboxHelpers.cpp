/*
 * Gives the program its colour codes as packed values or as the current port's colours, the live
 * key and mouse state, file marks and ends, and path texts. The two colour routes, GetPaletteColor
 * and SetForeBackColors, share the palette that ApplicationPalette fetches once, but use different
 * tables for codes 0 to 7 and different fallbacks when there is no palette. The cached palette and
 * the guard's count live in one global state, which ToolboxHelpers() hands out by reference.
 */
#include "framework/ui/ToolboxHelpers.h"

#include <cstring>
#include <string>
#include <vector>

#include "framework/system/DrawingUtilities.h"
#include "framework/system/InterfaceColors.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/Theme.h"

namespace {

// Indexed by code. These are not the colours the classic constants give: code 2 is 0xDD0806 here,
// while ForeColor(redColor) sets 0xFF0000.
constexpr PackedColor kStandardColors[8] = {
    PackedColor(0x000000), PackedColor(0xFFFFFF), PackedColor(0xDD0806), PackedColor(0x008011),
    PackedColor(0x0000D4), PackedColor(0x02ABEA), PackedColor(0xF20884), PackedColor(0xFCF305),
};

ToolboxHelperState gToolbox;

bool KeyDown(UInt8 keyCode) {
  KeyMapByteArray keys;
  GetKeys(keys);
  // The map holds one bit per key, lowest bit first: key code 55 is bit 7 of byte 6. The map has
  // 16 bytes, so the code must be below 128.
  return (keys[keyCode / 8] >> (keyCode % 8)) & 1;
}

// The classic colour constants of the standard colour codes 0 to 7.
constexpr SInt32 kClassicColors[8] = {blackColor, whiteColor, redColor,     greenColor,
                                      blueColor,  cyanColor,  magentaColor, yellowColor};

// The palette entry of a code of 256 and above.
SInt16 PaletteEntry(SInt16 code) {
  return code >= 2 * kColorPaletteBase ? SInt16(255) : SInt16(code - kColorPaletteBase);
}

PackedColor CodeColor(SInt16 code, bool background) {
  // The automatic codes must be tested before the palette range, which also covers them: 1000
  // would otherwise be read as entry 744.
  if (code == kColorAutomaticForeground) return kAutomaticForegroundColor;
  if (code == kColorAutomaticBackground) return kAutomaticBackgroundColor;
  if (code >= 0 && code <= 7) {
    if (background && code <= 1) code = SInt16(1 - code);
    return kStandardColors[code];
  }
  if (code >= kColorPaletteBase) {
    PaletteHandle palette = ApplicationPalette();
    const SInt16 count = CountPaletteEntries(palette);
    // With a count of 0 the clamp below would ask for entry -1.
    if (count == 0) return kStandardColors[kColorBlack];
    const SInt16 entry = SInt16(code - kColorPaletteBase);
    RGBColor color{0, 0, 0};
    // Past the end the last entry answers: code 300 is entry 44, which in a palette of 16 becomes
    // entry 15.
    GetEntryColor(palette, entry < count ? entry : SInt16(count - 1), &color);
    return RGBColorToLong(color);
  }
  // Negative codes and 8-255 name no colour.
  return kStandardColors[kColorBlack];
}

}  // namespace

bool IsCommandKeyDown() { return KeyDown(kCommandKeyCode); }
bool IsShiftKeyDown() { return KeyDown(kShiftKeyCode); }
bool IsOptionKeyDown() { return KeyDown(kOptionKeyCode); }
bool IsControlKeyDown() { return KeyDown(kControlKeyCode); }
bool IsMouseButtonDown() { return Button(); }

bool StillDownAt(WindowRef window, Point* point) {
  // With the button up *point is left unwritten, so callers must check the answer before using it.
  if (!Button()) return false;
  if (point) {
    GetGlobalMouse(point);
    Rect content;
    // If the window's bounds can't be had, the point stays global and the answer is still true.
    if (window && GetWindowBounds(window, kWindowContentRgn, &content) == noErr) {
      point->h = SInt16(point->h - content.left);
      point->v = SInt16(point->v - content.top);
    }
  }
  return true;
}

bool StillDownAtTimed(WindowRef window, Point* point) { return StillDownAt(window, point); }
bool StillDown() { return StillDownAt(nullptr, nullptr); }

// --- tracking: the button's release ---
bool WaitMouseUp() {
  if (Button()) return true;
  // The release's own event would otherwise reach the next event loop as a
  // mouse-up that no press of its began.
  EventRecord up;
  // EventAvail only looks; FlushEvents then removes every queued mouse-up, and leaves events of
  // other kinds alone.
  if (EventAvail(mUpMask, &up)) FlushEvents(mUpMask, 0);
  return false;
}
// --- end tracking ---

bool IsContextualClick(const EventRecord& event) {
  return event.what <= 15 && event.what == mouseDown && (event.modifiers & controlKey) != 0;
}

void LongToRGBColor(PackedColor color, RGBColor* out) {
  if (!out) return;
  const UInt32 v = UInt32(color);
  out->red = UInt16(((v >> 16) & 0xFF) * 0x101);
  out->green = UInt16(((v >> 8) & 0xFF) * 0x101);
  out->blue = UInt16((v & 0xFF) * 0x101);
}

PackedColor RGBColorToLong(const RGBColor& color) {
  // Keeps the high byte of each channel, so a colour from LongToRGBColor comes back exactly, while
  // 0x1234 is cut to 0x12.
  return MakePackedColor(UInt8(color.red >> 8), UInt8(color.green >> 8), UInt8(color.blue >> 8));
}

void GetPaletteColor(SInt16 foreground, SInt16 background, PackedColor* foregroundOut,
                     PackedColor* backgroundOut) {
  if (foregroundOut) *foregroundOut = CodeColor(foreground, false);
  if (backgroundOut) *backgroundOut = CodeColor(background, true);
}

ToolboxHelperState& ToolboxHelpers() { return gToolbox; }

void ForgetApplicationPalette() {
  DisposePalette(gToolbox.palette);
  gToolbox.palette = nullptr;
  gToolbox.paletteFetched = false;
}

PaletteHandle ApplicationPalette() {
  if (!gToolbox.paletteFetched) {
    // Set before the fetch and whatever it gives, so a missing palette is remembered as null and
    // not looked up again. A palette added later is seen only after ForgetApplicationPalette.
    gToolbox.paletteFetched = true;
    gToolbox.palette = GetNewPalette(kApplicationPaletteID);
  }
  return gToolbox.palette;
}

namespace {

void SetPaletteColor(SInt16 code, bool background) {
  const SInt16 entry = PaletteEntry(code);
  if (PaletteHandle palette = ApplicationPalette()) {
    const SInt16 count = CountPaletteEntries(palette);
    RGBColor color{0, 0, 0};
    // Two limits apply in turn: code 700 is first held to entry 255 by PaletteEntry, then to the
    // last entry of the application's palette, 15 when it has 16.
    GetEntryColor(palette, entry < count ? entry : SInt16(count - 1), &color);
    background ? RGBBackColor(&color) : RGBForeColor(&color);
  } else {
    background ? PmBackColor(entry) : PmForeColor(entry);
  }
}

}  // namespace

void SetForeBackColors(SInt16 foreground, SInt16 background) {
  const bool face = LookUsesFaceBackground();
  const InterfaceColorSet& set = InterfaceColors();
  if (foreground >= 0 && foreground <= 7)
    ForeColor(kClassicColors[foreground]);
  else if (foreground == kColorAutomaticForeground)
    RGBForeColor(face ? &set.text : &set.foreground);
  else if (foreground >= kColorPaletteBase)
    SetPaletteColor(foreground, false);
  if (background >= 0 && background <= 7)
    BackColor(kClassicColors[background <= 1 ? 1 - background : background]);
  else if (background == kColorAutomaticBackground)
    RGBBackColor(face ? &set.face : &set.white);
  else if (background >= kColorPaletteBase)
    SetPaletteColor(background, true);
}

bool TrackBoxWrapper(WindowRef window, Point thePt, SInt16 partCode) {
  return TrackBox(window, thePt, partCode);
}
void AutoViewText(TEHandle text) { TEAutoView(true, text); }
SInt16 MenuBarHeight() { return GetMBarHeight(); }
void CopyBitsWrapper(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect,
                     const Rect* dstRect, SInt16 mode, RgnHandle maskRgn) {
  CopyBits(srcBits, dstBits, srcRect, dstRect, mode, maskRgn);
}
OSStatus NormalizeThemeState() { return NormalizeThemeDrawingState(); }

void ApplyColorsWrapper(void* handler, SInt16 code) {
  if (DrawingUtilityHooks().applyColors) DrawingUtilityHooks().applyColors(handler, code);
}
void ApplyObjectColorsWrapper(void* object, SInt16 objectKind) {
  if (DrawingUtilityHooks().applyObjectColors)
    DrawingUtilityHooks().applyObjectColors(object, objectKind);
}

OSStatus SwallowEvent(EventHandlerCallRef, EventRef event, void*) {
  (void)GetEventKind(event);
  // Answering noErr marks the event as handled, which ends its dispatch, so the control's standard
  // drawing does not run.
  return noErr;
}

// A count rather than a flag, so that sections can nest: the end of an inner one leaves the guard
// raised for the outer one.
void BeginGuardedSection() { ++gToolbox.recordCallGuard; }
void EndGuardedSection() {
  // An end without a begin is ignored; a count of -1 would cancel the next begin.
  if (gToolbox.recordCallGuard > 0) --gToolbox.recordCallGuard;
}
SInt16 RecordCallGuard() { return gToolbox.recordCallGuard; }

OSErr GetForkEOF(SInt16 refNum, SInt32* size) {
  if (!size) return paramErr;
  SInt32 mark = 0;
  OSErr err = GetFPos(refNum, &mark);
  if (err != noErr) return err;
  err = SetFPos(refNum, fsFromLEOF, 0);
  const OSErr readErr = err == noErr ? GetFPos(refNum, size) : err;
  // The mark is put back even when a step before failed. The first error is the one reported, and
  // *size may already be filled when only the restoring fails.
  const OSErr restoreErr = SetFPos(refNum, fsFromStart, mark);
  return readErr != noErr ? readErr : restoreErr;
}

OSErr SetForkEOF(SInt16 refNum, SInt32 size) { return SetEOF(refNum, size); }
OSErr GetFileMark(SInt16 refNum, SInt32* position) { return GetFPos(refNum, position); }
OSErr SetFileMark(SInt16 refNum, UInt16 mode, SInt32 offset) {
  return SetFPos(refNum, mode, offset);
}

namespace {

void SetPathText(StringPtr dest, const std::string& path) {
  // Cleared first, so an empty or too long path leaves an empty string. The destination needs room
  // for 256 bytes, the length byte included.
  dest[0] = 0;
  if (path.empty() || path.size() > 255) return;
  dest[0] = UInt8(path.size());
  std::memcpy(dest + 1, path.data(), path.size());
}

}  // namespace

void FileSpecToPathText(StringPtr dest, const FSRef& file) {
  SetPathText(dest, file.posixPath.empty() ? std::string() : FSRefGetColonPath(file));
}

void FileSpecToRelativePathText(StringPtr dest, const FSRef& file, const FSRef& folder) {
  std::string path = file.posixPath.empty() ? std::string() : FSRefGetColonPath(file);
  if (!path.empty() && !folder.posixPath.empty()) {
    // The folder's path as the path of an item inside it, without the item.
    std::string inside = FSRefGetColonPath(folder);
    // The closing colon keeps a sibling that starts alike from matching: "disk:db:" is no prefix
    // of "disk:db2:a".
    if (inside.empty() || inside.back() != ':') inside += ':';
    // The path must be longer than the prefix, so something is left after it. With "disk:db:" as
    // the prefix, "disk:db:logs:a" gives ":logs:a". The length limit is applied to this shortened
    // text, so it can fit where the full path doesn't.
    if (path.size() > inside.size() && path.compare(0, inside.size(), inside) == 0)
      path = std::string(":").append(path, inside.size());
  }
  SetPathText(dest, path);
}

OSErr FlushVolumeAsync(SInt16 volumeRefNum) {
  (void)volumeRefNum;
  return FlushVolumes();
}

ConstStringPtr DebugMessageStub(ConstStringPtr text) { return text; }
