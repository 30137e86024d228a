#include "framework/ui/ToolboxHelpers.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

constexpr PackedColor kStandardColors[8] = {
    PackedColor(0x000000), PackedColor(0xFFFFFF), PackedColor(0xDD0806), PackedColor(0x008011),
    PackedColor(0x0000D4), PackedColor(0x02ABEA), PackedColor(0xF20884), PackedColor(0xFCF305),
};

// 'pltt': entry count at 0, 16 bytes of header, then 16-byte entries whose
// first six bytes are the colour.
constexpr Size kPaletteHeader = 16;
constexpr Size kPaletteEntry = 16;

ToolboxHelperState gToolbox;

bool KeyDown(UInt8 keyCode) {
  KeyMapByteArray keys;
  GetKeys(keys);
  return (keys[keyCode / 8] >> (keyCode % 8)) & 1;
}

const std::vector<PackedColor>& Palette() {
  if (gToolbox.paletteFetched) return gToolbox.palette;
  gToolbox.paletteFetched = true;
  Handle h = GetResource(kPaletteResType, kApplicationPaletteID);
  if (!h || !*h) return gToolbox.palette;
  const Size size = GetHandleSize(h);
  if (size < kPaletteHeader) return gToolbox.palette;
  const SInt32 count = SInt16(platform::ReadBE16(*h));
  const SInt32 room = SInt32((size - kPaletteHeader) / kPaletteEntry);
  for (SInt32 i = 0; i < count && i < room; ++i) {
    const char* entry = *h + kPaletteHeader + i * kPaletteEntry;
    const RGBColor c{platform::ReadBE16(entry), platform::ReadBE16(entry + 2),
                     platform::ReadBE16(entry + 4)};
    gToolbox.palette.push_back(RGBColorToLong(c));
  }
  return gToolbox.palette;
}

PackedColor CodeColor(SInt16 code, bool background) {
  if (code == kColorAutomaticForeground) return kAutomaticForegroundColor;
  if (code == kColorAutomaticBackground) return kAutomaticBackgroundColor;
  if (code >= 0 && code <= 7) {
    if (background && code <= 1) code = SInt16(1 - code);
    return kStandardColors[code];
  }
  if (code >= kColorPaletteBase) {
    const auto& palette = Palette();
    if (palette.empty()) return kStandardColors[kColorBlack];
    const SInt32 entry = code - kColorPaletteBase;
    return entry < SInt32(palette.size()) ? palette[size_t(entry)] : palette.back();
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
  if (!Button()) return false;
  if (point) {
    GetGlobalMouse(point);
    Rect content;
    if (window && GetWindowBounds(window, kWindowContentRgn, &content) == noErr) {
      point->h = SInt16(point->h - content.left);
      point->v = SInt16(point->v - content.top);
    }
  }
  return true;
}

bool StillDownAtTimed(WindowRef window, Point* point) { return StillDownAt(window, point); }
bool StillDown() { return StillDownAt(nullptr, nullptr); }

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
  return MakePackedColor(UInt8(color.red >> 8), UInt8(color.green >> 8), UInt8(color.blue >> 8));
}

void GetPaletteColor(SInt16 foreground, SInt16 background, PackedColor* foregroundOut,
                     PackedColor* backgroundOut) {
  if (foregroundOut) *foregroundOut = CodeColor(foreground, false);
  if (backgroundOut) *backgroundOut = CodeColor(background, true);
}

ToolboxHelperState& ToolboxHelpers() { return gToolbox; }

void ForgetApplicationPalette() {
  gToolbox.paletteFetched = false;
  gToolbox.palette.clear();
}

void BeginGuardedSection() { ++gToolbox.recordCallGuard; }
void EndGuardedSection() {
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
    if (inside.empty() || inside.back() != ':') inside += ':';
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
