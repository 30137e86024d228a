/*
 * Supplies the font, size and token styles for showing method code, reading them on first use and
 * keeping them in two file-wide states. GetCodeFont loads the application's default first, then
 * reads the structure's preferences if SetCodeFontPrefs has marked them changed. Token styles are
 * loaded separately from their own resource and can be replaced one by one in memory.
 * ResetCodeFont clears both states, so the next request starts from the resources again.
 */
#include "shell/CodeFont.h"

#include <algorithm>
#include <cstring>

#include "platform/Endian.h"
#include "platform/Gestalt.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Theme.h"
#include "shell/ShellServices.h"

namespace shell {
namespace {

constexpr ResType kCodeFontStyleType = 'Styl';
constexpr SInt16 kCodeFontStyleId = 805;
constexpr SInt16 kCodeFontPrefId = 128;

// loaded says the default has been worked out; changed says preferences were written and not yet
// read back. font and size mean nothing until loaded is set.
struct CodeFontState {
  bool loaded = false;
  bool changed = false;
  SInt16 font = 0;
  SInt16 size = 0;
};
CodeFontState gCodeFont;

struct SyntaxStyleState {
  bool loaded = false;
  SyntaxStyle styles[kSyntaxStyleCount];
};
SyntaxStyleState gSyntaxStyles;

void LoadSyntaxStyles() {
  // Set before the lookup, so a missing resource is not searched for again on every request; the
  // styles then keep their initial black and plain.
  gSyntaxStyles.loaded = true;
  Handle h = GetResource(kSyntaxStyleType, kSyntaxStyleId);
  if (h == nullptr) return;
  const Size size = GetHandleSize(h);
  const auto* bytes = reinterpret_cast<const UInt8*>(*h);
  for (SInt16 n = 0; n < kSyntaxStyleCount; ++n) {
    const Size at = n * kSyntaxStyleEntryBytes;
    // Only whole entries are read. A resource of 20 bytes gives styles 0 and 1, because style 2
    // would need 24.
    if (at + kSyntaxStyleEntryBytes > size) break;
    SyntaxStyle& s = gSyntaxStyles.styles[n];
    s.color.red = platform::ReadBE16(bytes + at);
    s.color.green = platform::ReadBE16(bytes + at + 2);
    s.color.blue = platform::ReadBE16(bytes + at + 4);
    s.face = bytes[at + 6];
  }
}

SInt16 SyntaxStyleIndex(SInt16 style) {
  return style >= 0 && style < kSyntaxStyleCount ? style : SInt16(0);
}

// Copies a length-prefixed name held in `available` bytes, cut at the
// record's 63 characters and at the bytes there are.
void CopyFontName(const UInt8* bytes, Size available, Str255 name) {
  name[0] = 0;
  if (available < 1) return;
  // The smallest of the three wins: a length byte of 200 in a 3-byte block copies 2 characters,
  // since one byte is the length itself.
  const Size length = std::min<Size>({bytes[0], kCodeFontNameMax, available - 1});
  name[0] = UInt8(length);
  std::memcpy(name + 1, bytes + 1, size_t(length));
}

// The theme's small system font, by its name, and its size.
void UseSmallSystemFont() {
  Str255 name;
  SInt16 size = 0;
  if (GetThemeFont(kThemeSmallSystemFont, smSystemScript, name, &size, nullptr) != noErr) {
    name[0] = 0;
    size = 0;
  }
  // The system font is set first so that a font number exists even when the theme gives no name;
  // the size is then 0.
  gCodeFont.font = GetSysFont();
  if (name[0] != 0) GetFNum(name, &gCodeFont.font);
  gCodeFont.size = size;
}

bool RunningBeforeTenZero() {
  SInt32 version = 0;
  // A failed query counts as version 0 and therefore as an old system.
  if (Gestalt('sysv', &version) != noErr) version = 0;
  return version <= 0x0FFF;  // negative counts as old too
}

void LoadDefaultCodeFont() {
  gCodeFont.loaded = true;
  const bool old = RunningBeforeTenZero();
  Handle styles = GetResource(kCodeFontStyleType, kCodeFontStyleId);
  // The entry starts at 36 + 2 * 68 = 172 on an old system and at 36 + 3 * 68 = 240 on a later
  // one. The whole entry must be present, so the resource needs at least 240 or 308 bytes.
  const Size entry = kCodeFontHeaderBytes + (old ? 2 : 3) * kCodeFontEntryBytes;
  if (styles == nullptr || GetHandleSize(styles) < entry + kCodeFontEntryBytes) {
    if (!old) return UseSmallSystemFont();
    gCodeFont.font = applicationFont;
    gCodeFont.size = 9;
    return;
  }
  const auto* bytes = reinterpret_cast<const UInt8*>(*styles) + entry;
  Str255 name;
  CopyFontName(bytes, kCodeFontSizeOffset, name);
  if (name[0] == 0) return UseSmallSystemFont();
  GetFNum(name, &gCodeFont.font);
  gCodeFont.size = bytes[kCodeFontSizeOffset];
}

Handle GetPreference(ResType type) {
  // The service may be unset, which reads as a missing preference.
  const auto get = CurrentShellServices().getPseudoResource;
  return get ? get(type, kCodeFontPrefId) : nullptr;
}

// A 32-bit preference, or `fallback` when it is missing or short.
SInt16 ReadNumberPreference(ResType type, SInt16 fallback) {
  Handle h = GetPreference(type);
  if (h == nullptr || GetHandleSize(h) < 4) return fallback;
  return SInt16(SInt32(platform::ReadBE32(reinterpret_cast<const UInt8*>(*h))));
}

// The values in use serve as fallbacks, so a preference that has gone from the structure changes
// nothing. The default must therefore be loaded before this runs.
void ReadCodeFontPrefs() {
  gCodeFont.font = ReadNumberPreference('fnum', gCodeFont.font);
  gCodeFont.size = ReadNumberPreference('fsiz', gCodeFont.size);
  Handle h = GetPreference('fnam');
  if (h != nullptr) {
    Str255 name;
    CopyFontName(reinterpret_cast<const UInt8*>(*h), GetHandleSize(h), name);
    // The name is looked up last and so overrides the number read above; an empty name leaves that
    // number standing.
    if (name[0] != 0) GetFNum(name, &gCodeFont.font);
  }
  gCodeFont.changed = false;
}

Handle NumberBlock(SInt32 value) {
  Handle h = NewHandle(4);
  if (h != nullptr) platform::WriteBE32(reinterpret_cast<UInt8*>(*h), UInt32(value));
  return h;
}

}  // namespace

void GetCodeFont(SInt16* font, SInt16* size) {
  if (!gCodeFont.loaded) LoadDefaultCodeFont();
  if (gCodeFont.changed) ReadCodeFontPrefs();
  if (font) *font = gCodeFont.font;
  if (size) *size = gCodeFont.size;
}

// All three blocks are built before the first is added, so running out of memory leaves the
// structure's preferences as they were. Once added, the blocks are no longer disposed of here.
OSErr SetCodeFontPrefs(SInt16 font, SInt16 size, ConstStr255Param name) {
  const ShellServices& s = CurrentShellServices();
  if (!s.addPseudoResource) return resNotFound;  // no structure open
  Str255 cut{};
  // The name is cut to 63 characters, so its block is at most 64 bytes; a null name leaves the
  // single zero length byte.
  if (name != nullptr) CopyFontName(name, 256, cut);
  Handle named = nullptr;
  Handle number = NumberBlock(font);
  Handle points = NumberBlock(size);
  // The name block is made last, so the failure path has only the two number blocks to dispose of.
  if (number == nullptr || points == nullptr || PtrToHand(cut, &named, Size(cut[0]) + 1) != noErr) {
    DisposeHandle(number);
    DisposeHandle(points);
    return memFullErr;
  }
  s.addPseudoResource(number, 'fnum', kCodeFontPrefId);
  s.addPseudoResource(points, 'fsiz', kCodeFontPrefId);
  s.addPseudoResource(named, 'fnam', kCodeFontPrefId);
  gCodeFont.changed = true;
  return s.saveStructurePreferences ? s.saveStructurePreferences() : OSErr(noErr);
}

void UseCodeFont() {
  TextFace(0);
  SInt16 font = 0;
  SInt16 size = 0;
  GetCodeFont(&font, &size);
  TextFont(font);
  TextSize(size);
}

SyntaxStyle GetSyntaxStyle(SInt16 style) {
  if (!gSyntaxStyles.loaded) LoadSyntaxStyles();
  return gSyntaxStyles.styles[SyntaxStyleIndex(style)];
}

void SetSyntaxStyle(SInt16 style, const SyntaxStyle& value) {
  // Loading first matters: otherwise the first later read would load the resource over the style
  // set here.
  if (!gSyntaxStyles.loaded) LoadSyntaxStyles();
  // Unlike a read, a style out of range is ignored here and not taken as style 0, so it cannot
  // overwrite that entry.
  if (style >= 0 && style < kSyntaxStyleCount) gSyntaxStyles.styles[style] = value;
}

void GetStyleColorAndFace(SInt16 style, RGBColor* color, Style* face) {
  const SyntaxStyle s = GetSyntaxStyle(style);
  if (color) *color = s.color;
  if (face) *face = s.face;
}

// Fresh states also drop a change not yet read and any style given by SetSyntaxStyle.
void ResetCodeFont() {
  gCodeFont = CodeFontState{};
  gSyntaxStyles = SyntaxStyleState{};
}

}  // namespace shell
