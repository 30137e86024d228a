/*
 * Keeps one process-wide state record, from which ports get their fonts, colours, patterns and cut
 * text, and hands drawing descriptions to whichever handler is hooked in. Fonts and the packed
 * standard colours are worked out on first use and then kept; the pattern copies stay zero until
 * InitQDPatterns runs. The look colours overwrite three fields of the shared InterfaceColors() set
 * and three entries of the packed table, so both must be saved before the first installation and
 * put back together. Questions about the database look and the running process go through the
 * hooks, with a fixed answer where a hook is empty.
 */
#include "framework/system/DrawingUtilities.h"

#include <algorithm>
#include <cstring>

#include "framework/system/InterfaceColors.h"
#include "framework/system/PrintPortAccess.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Palettes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/Theme.h"

namespace {

// Until `looked` is set, both numbers are the reserved ones and must not be taken for the theme's
// families.
struct MappedFonts {
  bool looked = false;
  SInt16 system = systemFont;
  SInt16 application = applicationFont;
};

// The look colours of database look byte 3 and what they replace.
struct LookColorsState {
  // Stays true after a restore: it says that the saved colours are valid and were replaced at
  // least once, not that the look colours are in force now.
  bool installed = false;
  bool read = false;       // the first installation has run
  bool available = false;  // all three 'RGB ' resources were there
  RGBColor colors[3]{};    // 'RGB ' 0, 1, 2
  RGBColor savedText{}, savedShadow{}, savedHighlight{}, savedLight{}, savedMidShadow{};
  PackedRGB savedStandard[kStandardColorCount]{};
  // The complete table as it stands under the look colours, built once so that each later
  // installation is a plain copy.
  PackedRGB installedStandard[kStandardColorCount]{};
};

struct StandardPatterns {
  bool copied = false;
  Pattern darkGray{}, lightGray{}, gray{}, black{}, white{};
};

struct DrawingUtilityState {
  MappedFonts mappedFonts;
  LookColorsState look;
  StandardPatterns patterns;
  PackedRGB standard[kStandardColorCount]{};
  bool standardComputed = false;
  DrawingUtilityHookSet hooks;
};
DrawingUtilityState gDraw;

// The family of a theme font by its name; `fallback` when the theme or the
// name is unknown.
SInt16 ThemeFontNumber(ThemeFontID id, SInt16 fallback) {
  // An empty name counts as a failed lookup, so the reserved number stays in use instead of a
  // search for a nameless font.
  Str255 name;
  if (GetThemeFont(id, smSystemScript, name, nullptr, nullptr) != noErr || name[0] == 0)
    return fallback;
  SInt16 number = fallback;
  GetFNum(name, &number);
  return number;
}

// Access to the packed table goes through here, so nobody reads zeros before it is computed. The
// first call fixes the entries from the interface colours of that moment.
PackedRGB* StandardTable() {
  if (!gDraw.standardComputed) InitStandardColors();
  return gDraw.standard;
}

bool SameColor(const RGBColor& a, const RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Reads the three look colours; false (and nothing read) when one is
// missing or too short to hold three components.
bool ReadLookColors(RGBColor out[3]) {
  for (SInt16 id = 0; id < 3; ++id) {
    // Six bytes are three components of two bytes. On a failure at id 1 or 2 the earlier entries
    // of `out` are already filled; the caller ignores them because `available` stays false.
    Handle h = GetResource(kLookColorResType, id);
    if (!h || !*h || GetHandleSize(h) < 6) {
      platform::Logf(platform::LogLevel::kWarning,
                     "the look colours 'RGB ' %d are missing: the interface keeps its colours", id);
      return false;
    }
    out[id] =
        RGBColor{platform::ReadBE16(*h), platform::ReadBE16(*h + 2), platform::ReadBE16(*h + 4)};
  }
  return true;
}

// Without a hook the answer is -1, which counts as no look, gives no face background and leads to
// the default colours.
SInt16 LookByte() {
  return gDraw.hooks.databaseLookByte ? gDraw.hooks.databaseLookByte() : SInt16(-1);
}

// Draws the longest prefix of `text` that leaves room for the ellipsis,
// then the ellipsis; the whole text when it fits.
void DrawCut(const UInt8* text, SInt16 length, SInt16 width) {
  if (!text || length <= 0 || width <= 0) return;
  // The comparison is strict: a text exactly as wide as `width` is cut.
  if (TextWidth(text, 0, length) < width) {
    DrawText(text, 0, length);
    return;
  }
  static const UInt8 kEllipsis[] = {'.', '.', '.'};
  const SInt32 room = SInt32(width) - TextWidth(kEllipsis, 0, 3);
  SInt16 fit = 0;
  // Stops before the full length, since a cut text must lose at least one character. A prefix
  // exactly as wide as `room` still fits: if "abc" measures 30, the dots 10 and `width` is 40,
  // `room` is 30 and "abc..." is drawn; at 39 it is "ab...".
  for (SInt16 n = 1; n < length; ++n) {
    if (TextWidth(text, 0, n) > room) break;
    fit = n;
  }
  // The dots are not drawn alone. This also covers a negative `room`, when the width is smaller
  // than the dots themselves.
  if (fit == 0) return;
  DrawText(text, 0, fit);
  DrawText(kEllipsis, 0, 3);
}

}  // namespace

// -- Fonts --

void LookUpMappedFontNumbers() {
  gDraw.mappedFonts.system = ThemeFontNumber(kThemeSystemFont, systemFont);
  gDraw.mappedFonts.application = ThemeFontNumber(kThemeApplicationFont, applicationFont);
  gDraw.mappedFonts.looked = true;
}

// The theme's answer is kept after the first lookup, so a later change of theme fonts shows only
// after LookUpMappedFontNumbers runs again.
SInt16 MappedFontNumber(SInt16 font) {
  if (font != systemFont && font != applicationFont) return font;
  if (!gDraw.mappedFonts.looked) LookUpMappedFontNumbers();
  return font == systemFont ? gDraw.mappedFonts.system : gDraw.mappedFonts.application;
}

void SetTextFontMapped(SInt16 font) { TextFont(MappedFontNumber(font)); }

UInt32 GetSystemTextEncoding() {
  // The system's encoding (asked for when the application carries 'ISLA'
  // 128) and the font's script are one number here: the fonts are all of
  // the system script, whose code is its base text encoding.
  return UInt32(GetSystemScript());
}

DrawingUtilityHookSet& DrawingUtilityHooks() { return gDraw.hooks; }

// -- Colours --

void InitStandardColors() {
  const InterfaceColorSet& set = InterfaceColors();
  // The order of the sources is the meaning of each index; callers address the colours by number,
  // so moving one changes what they draw.
  const RGBColor* sources[kStandardColorCount] = {&set.text, &set.shadow, &set.face, &set.light,
                                                  &set.text, &set.shadow, &set.light};
  for (int i = 0; i < kStandardColorCount; ++i) gDraw.standard[i] = PackRGBColor(*sources[i]);
  gDraw.standardComputed = true;
}

PackedRGB GetStandardColorPacked(SInt32 index) {
  if (index < 0 || index >= kStandardColorCount) return kNoPackedRGB;
  return StandardTable()[index];
}

void LongToRGBColorQD(PackedRGB color, RGBColor* out) {
  if (out) PackedRGBToRGBColor(color, out);
}

void SetForeColorPacked(PackedRGB color) {
  RGBColor c;
  LongToRGBColorQD(color, &c);
  RGBForeColor(&c);
}

void SetBackColorPacked(PackedRGB color) {
  RGBColor c;
  LongToRGBColorQD(color, &c);
  RGBBackColor(&c);
}

void InstallLookColors() {
  LookColorsState& look = gDraw.look;
  InterfaceColorSet& set = InterfaceColors();
  // Runs once. The start-up values must be saved before the assignments below overwrite them, and
  // StandardTable() may compute the table here for the first time, which must also happen while
  // the set still holds the start-up colours.
  if (!look.read) {
    look.read = true;
    look.available = ReadLookColors(look.colors);
    if (!look.available) return;
    look.savedText = set.text;
    look.savedShadow = set.shadow;
    look.savedHighlight = set.highlight;
    look.savedLight = set.light;
    look.savedMidShadow = set.midShadow;
    PackedRGB* table = StandardTable();
    std::copy_n(table, kStandardColorCount, look.savedStandard);
    std::copy_n(table, kStandardColorCount, look.installedStandard);
    // Components shrink to their high bytes with red lowest: 0x1111, 0x2222, 0x3333 becomes
    // 0x332211. Entry 1 takes the mid shadow although set.shadow gets colour 2.
    look.installedStandard[2] = PackRGBColor(look.colors[0]);
    look.installedStandard[5] = PackRGBColor(look.colors[1]);
    look.installedStandard[1] = PackRGBColor(look.colors[1]);
  }
  if (!look.available) return;
  look.installed = true;
  set.highlight = look.colors[0];
  set.midShadow = look.colors[1];
  set.shadow = look.colors[2];
  std::copy_n(look.installedStandard, kStandardColorCount, StandardTable());
}

void RestoreDefaultColors() {
  LookColorsState& look = gDraw.look;
  // Without an installation the saved fields are still zero, and copying them would turn the
  // interface black.
  if (!look.installed) return;
  InterfaceColorSet& set = InterfaceColors();
  set.text = look.savedText;
  set.shadow = look.savedShadow;
  set.highlight = look.savedHighlight;
  set.light = look.savedLight;
  set.midShadow = look.savedMidShadow;
  std::copy_n(look.savedStandard, kStandardColorCount, StandardTable());
  // The flag stays: the next installation does not read the resources again.
}

void ApplyDatabaseLookColors() {
  if (LookByte() == 3)
    InstallLookColors();
  else
    RestoreDefaultColors();
}

bool LookUsesFaceBackground() {
  const SInt16 look = LookByte();
  // The process is asked only for looks 2 and 3; an empty process hook counts as not drawing
  // plainly.
  if (look != 2 && look != 3) return false;
  return !(gDraw.hooks.processDrawsPlainColors && gDraw.hooks.processDrawsPlainColors());
}

bool HasDatabaseLook() { return LookByte() > 0; }

void SaveColors(ColorSaver* saver) {
  if (!saver) return;
  GetBackColor(&saver->back);
  GetForeColor(&saver->fore);
}

void RestoreColors(const ColorSaver& saver) {
  RGBColor now;
  GetBackColor(&now);
  if (!SameColor(now, saver.back)) RGBBackColor(&saver.back);
  GetForeColor(&now);
  if (!SameColor(now, saver.fore)) RGBForeColor(&saver.fore);
}

void ResetPenAndColors() {
  PenNormal();
  BackPat(GetWhitePattern());
  RGBForeColor(&InterfaceColors().foreground);
  RGBBackColor(&InterfaceColors().white);
}

// -- Patterns --

void InitQDPatterns() {
  StandardPatterns& p = gDraw.patterns;
  if (p.copied) return;
  GetQDGlobalsDarkGray(&p.darkGray);
  GetQDGlobalsLightGray(&p.lightGray);
  GetQDGlobalsGray(&p.gray);
  GetQDGlobalsBlack(&p.black);
  GetQDGlobalsWhite(&p.white);
  p.copied = true;
}

// The getters return addresses inside the state record, so a pointer taken before InitQDPatterns
// shows the copied pattern afterwards.
const Pattern* GetDarkGrayPattern() { return &gDraw.patterns.darkGray; }
const Pattern* GetLightGrayPattern() { return &gDraw.patterns.lightGray; }
const Pattern* GetGrayPattern() { return &gDraw.patterns.gray; }
const Pattern* GetBlackPattern() { return &gDraw.patterns.black; }
const Pattern* GetWhitePattern() { return &gDraw.patterns.white; }

// -- Rectangles and text --

void OrderRectSides(Rect* r) {
  if (!r) return;
  if (r->right < r->left) std::swap(r->left, r->right);
  if (r->bottom < r->top) std::swap(r->top, r->bottom);
}

void DrawTextTruncated(const void* text, SInt16 length, SInt16 width) {
  DrawCut(static_cast<const UInt8*>(text), length, width);
}

void DrawPStringTruncated(ConstStr255Param text, SInt16 width) {
  if (text) DrawCut(text + 1, text[0], width);
}

SInt16 CountReturns(ConstStr255Param text) {
  if (!text) return 0;
  // The length byte bounds the scan, so the count is at most 255 and fits the result.
  return SInt16(std::count(text + 1, text + 1 + text[0], UInt8(13)));
}

// -- Bridges --

namespace {

// Look 6's handler draws the look rectangles and gauges.
constexpr SInt32 kThemeLook = 6;
constexpr SInt32 kPrintingLook = 1;

// An empty hook gives false. The bridges below ignore the result, so an undrawn description passes
// silently.
bool DrawThrough(SInt32 look, void* handler, const InterfaceDrawDescription& description) {
  return gDraw.hooks.drawObject && gDraw.hooks.drawObject(look, handler, description);
}

// Sets only the kind and the geometry; frame and gauge fields keep what the caller had. Reversed
// sides are not swapped and give a negative width or height.
void FillDescription(const Rect& r, SInt16 kind, InterfaceDrawDescription* d) {
  d->kind = kind;
  d->bounds = r;
  d->width = SInt16(r.right - r.left);
  d->height = SInt16(r.bottom - r.top);
}

}  // namespace

void DrawInterfaceRect(const Rect& r, void* handler, SInt16 frame) {
  InterfaceDrawDescription d;
  FillDescription(r, 11, &d);
  d.frame = frame;
  GrafPtr port = nullptr;
  GetPort(&port);
  const CGrafPtr printing = GetPrintingPort();
  // The null check keeps a missing printing port from matching a missing current port. While
  // printing, the caller's handler is dropped in favour of look 1.
  if (printing && port == printing) {
    DrawThrough(kPrintingLook, nullptr, d);
    return;
  }
  DrawThrough(0, handler, d);
}

void DrawLookRectWithLookColors(const Rect& r) {
  InterfaceDrawDescription d;
  FillDescription(r, 1, &d);
  // The handler reads the shared colours while it draws, so the call must stand between installing
  // and restoring. With the resources missing it draws in the start-up colours.
  InstallLookColors();
  DrawThrough(kThemeLook, nullptr, d);
  RestoreDefaultColors();
  NormalizeThemeDrawingState();
}

void SetupLookRect(const Rect& r, InterfaceDrawDescription* description) {
  if (description) FillDescription(r, 11, description);
}

void DrawLookGauge(InterfaceDrawDescription* d, double first, double second, double third,
                   double maximum, SInt16 style, ConstStr255Param label) {
  if (!d) return;
  // Makes the gauge square on its longer side: 80 by 30 becomes 80 by 80. The caller's description
  // is changed, while its `bounds` stay as they were.
  const SInt16 size = std::max(d->width, d->height);
  d->width = d->height = size;
  RGBForeColor(&InterfaceColors().text);
  RGBBackColor(&InterfaceColors().face);
  d->maximum = maximum;
  d->values[0] = first;
  d->values[1] = second;
  d->values[2] = third;
  d->style = style;
  d->isGauge = true;
  // The label holds a length byte and 31 characters; a longer text is clipped so that the copy
  // stays inside it.
  const UInt8 n = label ? std::min<UInt8>(label[0], 31) : 0;
  d->label[0] = n;
  if (n) std::memcpy(d->label + 1, label + 1, n);
  if (gDraw.hooks.applyColors) {
    gDraw.hooks.applyColors(nullptr, -1);
    gDraw.hooks.applyColors(nullptr, -2);
  }
  DrawThrough(kThemeLook, nullptr, *d);
}

namespace framework {
void ResetMappedFontNumbersForTests() { gDraw.mappedFonts = MappedFonts{}; }
// Forgets the saved colours without writing them back; the interface colour set lives outside this
// record.
void ResetDrawingUtilitiesForTests() { gDraw = DrawingUtilityState{}; }
}  // namespace framework

PackedRGB PackPaletteColor(SInt32 index) {
  PaletteHandle palette = GetAppPalette();
  const SInt16 count = CountPaletteEntries(palette);
  if (palette == nullptr || count <= 0) return PackedRGB(0);
  // Clamped before narrowing, because a large index cast first could wrap into the valid range:
  // 65536 would become 0 instead of the last entry.
  const SInt16 entry = SInt16(std::clamp<SInt32>(index, 0, count - 1));
  RGBColor color{0, 0, 0};
  GetEntryColor(palette, entry, &color);
  return PackRGBColor(color);
}
