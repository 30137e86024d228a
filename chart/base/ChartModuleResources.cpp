/*
 * Fills the chart globals with drawing preferences and menu bar metrics from resources, and
 * supplies the module's messages, dialogs, patterns and zoom icon. Preferences load first, because
 * drawing the zoom icon reads the bar height that the menu style settled. Messages are fetched as
 * Pascal strings and shown by the host with the current port restored afterwards. A dialog is
 * centred by rewriting the bounds in its loaded resource before the window is built from it.
 */
#include "chart/base/ChartModuleResources.h"

#include <cstring>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartStrings.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextUtils.h"
#include "platform/draw/ColorIcons.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Windows.h"

namespace {

constexpr ResType kDrawPrefsType = MakeOSType("DPRF");
constexpr ResType kMenuStyleType = MakeOSType("MSTL");
constexpr ResType kCharListType = MakeOSType("CHR#");
constexpr ResType kDialogType = MakeOSType("DLOG");
constexpr ResType kAlertType = MakeOSType("ALRT");
constexpr ResType kItemListType = MakeOSType("DITL");

// A resource's bytes, at most `size` of them; 0 when it is missing.
Size CopyResourceBytes(ResType type, SInt16 id, UInt8* out, Size size) {
  Handle h = GetResource(type, id);
  if (!h || !*h) return 0;
  // A longer resource is cut to size; a shorter one leaves the rest of out untouched, which is why
  // the callers zero their buffers first.
  const Size n = std::min<Size>(GetHandleSize(h), size);
  std::memcpy(out, *h, size_t(n));
  return n;
}

// The style block keeps the resource's big-endian layout, so words go through these two accessors,
// with `at` as a byte offset. Reading as signed lets -1 survive as a marker.
SInt16 MenuStyleWord(const ChartGlobals* g, int at) {
  return SInt16(platform::ReadBE16(g->menuStyle + at));
}

void SetMenuStyleWord(ChartGlobals* g, int at, SInt16 v) {
  platform::WriteBE16(g->menuStyle + at, UInt16(v));
}

// The 'MSTL' words.
enum : int {
  kBarHeight = 0,
  kMenuFont = 2,
  kMenuSize = 4,
  kTitleSpacing = 6,
  kBaseline = 8,
  // Unlike the entries before it, the face is read and written as the single byte at this offset.
  kFace = 12
};

}  // namespace

void LoadModulePreferences(ChartGlobals* globals) {
  std::memset(globals->drawPrefs, 0, sizeof globals->drawPrefs);
  if (CopyResourceBytes(kDrawPrefsType, kChartPrefsID, globals->drawPrefs, kChartDrawPrefsSize) ==
      0) {
    // A Pascal string: the length byte 4 and its four characters, with no terminating zero.
    static constexpr UInt8 kSuffix[] = {4, '(', 'C', 'T', ')'};
    std::memcpy(globals->drawPrefs + 2, kSuffix, sizeof kSuffix);
  }
  LoadMenuStyle(globals);
  // The offscreen port is made again by the offscreen images when they
  // first draw; until then there is none.
  globals->displayDepth = 1;
  globals->offscreenPort = nullptr;
}

void LoadMenuStyle(ChartGlobals* globals) {
  std::memset(globals->menuStyle, 0, sizeof globals->menuStyle);
  if (CopyResourceBytes(kMenuStyleType, kChartPrefsID, globals->menuStyle, kChartMenuStyleSize) ==
      0) {
    // A negative height, spacing or baseline means "measure it from the font", which is done
    // below. A resource may use the same marker.
    SetMenuStyleWord(globals, kBarHeight, -1);
    SetMenuStyleWord(globals, kMenuFont, 1);
    SetMenuStyleWord(globals, kMenuSize, 9);
    SetMenuStyleWord(globals, kTitleSpacing, -1);
    SetMenuStyleWord(globals, kBaseline, -1);
    globals->menuStyle[kFace] = 1;  // bold
  }
  // Font numbers 0 and 1 mean the system and application fonts. The resolved number is stored
  // back, so later readers of the style need not repeat this.
  SInt16 font = MenuStyleWord(globals, kMenuFont);
  if (font == 0) font = GetSysFont();
  if (font == 1) font = GetAppFont();
  SetMenuStyleWord(globals, kMenuFont, font);

  // The metrics come from the font, size and face in a scratch port.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  CGrafPtr scratch = CreateNewPort();
  if (!scratch) return;
  SetPort(scratch);
  TextFont(font);
  TextSize(MenuStyleWord(globals, kMenuSize));
  TextFace(globals->menuStyle[kFace]);
  FontInfo info{};
  GetFontInfo(&info);
  if (MenuStyleWord(globals, kTitleSpacing) < 0)
    SetMenuStyleWord(globals, kTitleSpacing, SInt16(2 * CharWidth(' ')));
  // The baseline must be settled before the bar height, which adds it in. With ascent 9 and
  // descent 2, the baseline becomes 3 and the bar height 9 + 3 + 1 = 13.
  if (MenuStyleWord(globals, kBaseline) < 0)
    SetMenuStyleWord(globals, kBaseline, SInt16(info.descent + 1));
  if (MenuStyleWord(globals, kBarHeight) < 0)
    SetMenuStyleWord(globals, kBarHeight,
                     SInt16(info.ascent + MenuStyleWord(globals, kBaseline) + 1));
  // The caller's port goes back first, so the port being disposed is not the current one.
  SetPort(saved);
  DisposePort(scratch);
}

SInt32 ObjectLayerStartup(SInt32 argument) { return argument; }

namespace {

struct OSErrorIndex {
  SInt16 code;
  SInt16 index;
};

// The system's file, memory and scrap errors and their texts in 'STR#' 14520.
constexpr OSErrorIndex kOSErrorTexts[] = {
    {-33, 3},  {-34, 4},  {-36, 11}, {-37, 2},  {-38, 9},   {-39, 6},   {-42, 14},
    {-43, 8},  {-44, 18}, {-45, 7},  {-46, 15}, {-47, 16},  {-48, 5},   {-49, 19},
    {-54, 13}, {-57, 12}, {-59, 10}, {-61, 17}, {-102, 21}, {-108, 20},
};

}  // namespace

// Codes 1 to 66 index the module's own string list directly, and known system errors go through
// the table, so -43 gives string 8. Any other code gives string 1 with the number appended. The
// text buffer must have room for a Str255.
void ChartModuleErrorText(SInt16 code, StringPtr text) {
  text[0] = 0;
  if (code >= 1 && code <= 66) {
    GetIndString(text, kChartModuleErrorsID, code);
    return;
  }
  for (const OSErrorIndex& e : kOSErrorTexts) {
    if (e.code == code) {
      GetIndString(text, kChartOSErrorsID, e.index);
      return;
    }
  }
  GetIndString(text, kChartOSErrorsID, 1);
  Str255 number;
  NumToString(code, number);
  ChartAppendPString(text, number);
}

namespace {

// Runs show with the current port put back afterwards: the host's alert
// may leave its own window's port current.
template <class Show>
void KeepingPort(Show show) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  show();
  SetPort(saved);
}

}  // namespace

void ShowModuleError(ChartArea*, SInt16 code) {
  Str255 text;
  ChartModuleErrorText(code, text);
  KeepingPort([&] { ChartAlert(text); });
}

// Returns 1 only when a confirmation is accepted. A refusal, a plain alert and an unknown kind,
// which shows nothing, all return 2.
SInt16 AskUser(ChartArea*, SInt16, SInt16 kind, ConstStr255Param text) {
  SInt16 answer = 2;
  if (kind == kChartConfirmKind) {
    KeepingPort([&] { answer = ChartConfirm(text) ? 1 : 2; });
  } else if (kind == kChartAlertKind) {
    KeepingPort([&] { ChartAlert(text); });
  }
  return answer;
}

SInt16 AskUserIndexed(ChartArea* area, SInt16 ignored, SInt16 kind, SInt16 index) {
  Str255 text;
  GetIndString(text, kChartMessagesID, index);
  return AskUser(area, ignored, kind, text);
}

// Centres the rectangle across the screen and puts a third of the spare height above it, keeping
// its size. On a 640 by 480 screen with a 20-pixel menu bar, a 320 by 160 rectangle has 300 spare,
// so its top is 20 + 100 = 120 and its left 160. Returns the new top.
SInt16 PlaceRectOnScreen(ChartArea*, GDHandle device, Rect* rect) {
  Rect screen;
  bool menuBarCounts = true;
  if (!gChartGlobals || gChartGlobals->colorQD != 0) {
    GDHandle gd = device ? device : GetMainDevice();
    screen = gd ? (*gd)->gdRect : GetMainScreenBounds();
    // The menu bar takes room on the main device only; a null device counts as the main one.
    menuBarCounts = !device || device == GetMainDevice();
  } else {
    screen = gChartGlobals->screenRect;
  }
  const SInt32 mb = menuBarCounts ? GetMBarHeight() : 0;
  const SInt32 height = SInt32(rect->bottom) - rect->top;
  const SInt32 width = SInt32(rect->right) - rect->left;
  const SInt32 free = (SInt32(screen.bottom) - screen.top - mb) - height;
  // A rectangle taller than the space starts one pixel below the menu bar, so its top stays in
  // view and the excess runs off the bottom.
  const SInt32 top = screen.top + mb + (free < 0 ? 1 : free / 3);
  const SInt32 left = screen.left + (SInt32(screen.right) - screen.left - width) / 2;
  rect->top = platform::PinCoordinate(top);
  rect->left = platform::PinCoordinate(left);
  rect->bottom = platform::PinCoordinate(top + height);
  rect->right = platform::PinCoordinate(left + width);
  return rect->top;
}

// Both accepted types begin with the bounds as four big-endian words: top, left, bottom, right.
// Any other type, or a resource missing or under 8 bytes, changes nothing and yields an empty
// rectangle. The rect argument may be null.
void PlaceDialogResource(ChartArea* area, GDHandle device, ResType type, SInt16 id, Rect* rect) {
  const Rect empty{0, 0, 0, 0};
  Handle h = (type == kDialogType || type == kAlertType) ? GetResource(type, id) : nullptr;
  if (!h || !*h || GetHandleSize(h) < 8) {
    if (rect) *rect = empty;
    return;
  }
  auto* b = reinterpret_cast<UInt8*>(*h);
  Rect r{SInt16(platform::ReadBE16(b)), SInt16(platform::ReadBE16(b + 2)),
         SInt16(platform::ReadBE16(b + 4)), SInt16(platform::ReadBE16(b + 6))};
  // Room for the window's frame while it is placed.
  InsetRect(&r, -8, -8);
  PlaceRectOnScreen(area, device, &r);
  InsetRect(&r, 8, 8);
  // The new bounds go into the resource's loaded copy, where the dialog creation that follows
  // picks them up.
  platform::WriteBE16(b, UInt16(r.top));
  platform::WriteBE16(b + 2, UInt16(r.left));
  platform::WriteBE16(b + 4, UInt16(r.bottom));
  platform::WriteBE16(b + 6, UInt16(r.right));
  if (rect) *rect = r;
}

// Needs a dialog and an item list under the same id, and returns null if either fails to load. On
// success the dialog's port is left current, so a caller that needs its earlier port must save it
// beforehand.
DialogRef OpenModuleDialog(ChartArea* area, GDHandle device, SInt16 id, void* storage) {
  Handle dialog = GetResource(kDialogType, id);
  if (!dialog || ResError() != noErr) return nullptr;
  Handle items = GetResource(kItemListType, id);
  if (!items || ResError() != noErr) return nullptr;
  PlaceDialogResource(area, device, kDialogType, id, nullptr);
  // The window pointer -1 asks for the dialog in front of all other windows.
  DialogRef d = GetNewDialog(id, storage, reinterpret_cast<WindowRef>(-1));
  if (d) SetPort(GetDialogPort(d));
  return d;
}

void CloseModuleDialog(DialogRef dialog) {
  if (dialog) DisposeDialog(dialog);
  // Clicks and keystrokes still queued are dropped, even for a null dialog, so they don't act on
  // whatever lies behind it.
  FlushEvents(mDownMask | mUpMask | keyDownMask | keyUpMask | autoKeyMask, 0);
}

// The resource holds a two-byte count and then one byte per character. Index is 1-based, so index
// 1 reads byte 2. A missing resource or an index out of range gives 0.
UInt8 GetListChar(ChartArea*, SInt16 index, SInt16 id) {
  Handle h = GetResource(kCharListType, id);
  if (!h || !*h || GetHandleSize(h) < 2) return 0;
  const auto* b = reinterpret_cast<const UInt8*>(*h);
  const SInt32 count = SInt16(platform::ReadBE16(b));
  // A count beyond the bytes held reads only what is there.
  const SInt32 held = GetHandleSize(h) - 2;
  if (index < 1 || index > count || index > held) return 0;
  return b[1 + index];
}

namespace {

void PenPatWord(UInt32 word) {
  Pattern p;
  // The word's four bytes, highest first, fill rows 0 to 3 and again rows 4 to 7: 0xaa55aa55 gives
  // rows alternating AA and 55.
  for (int i = 0; i < 8; ++i) p.pat[i] = UInt8(word >> (24 - 8 * (i % 4)));
  PenPat(&p);
}

}  // namespace

void PenPatLightGray() { PenPatWord(0x77dd77dd); }
void PenPatGray() { PenPatWord(0xaa55aa55); }
void PenPatBlack() { PenPatWord(0xFFFFFFFF); }

void SetPatternBlack(ChartArea*, Pattern* pattern) {
  std::memset(pattern->pat, 0xFF, sizeof pattern->pat);
}
void SetPatternWhite(ChartArea*, Pattern* pattern) {
  std::memset(pattern->pat, 0x00, sizeof pattern->pat);
}

// Widens the clip to the current port's full bounds, replacing any narrower clip; with no port it
// does nothing.
void ClipToPort() {
  GrafPtr port = nullptr;
  GetPort(&port);
  if (!port) return;
  Rect bounds;
  GetPortBounds(port, &bounds);
  ClipRect(&bounds);
}

// A 9 by 9 box, 2 below the bar's top and 4 in from its right: a bar with top 1 and right 299
// gives top 3, left 286, bottom 12, right 295.
void ChartZoomBoxIconRect(const Rect& bar, Rect* out) {
  *out = Rect{SInt16(bar.top + 2), SInt16(bar.right - 13), SInt16(bar.top + 11),
              SInt16(bar.right - 4)};
}

// Draws in the current port, which the caller must have set. A null area or a missing icon draws
// nothing.
void DrawZoomBoxIcon(ChartArea* area) {
  if (!area) return;
  // The area's menu bar runs along the top of the area inside its frame.
  const SInt16 barHeight = gChartGlobals ? MenuStyleWord(gChartGlobals, kBarHeight) : SInt16(13);
  const Rect bar{SInt16(area->areaRect.top + 1), SInt16(area->areaRect.left + 1),
                 SInt16(area->areaRect.top + 1 + barHeight), SInt16(area->areaRect.right - 1)};
  Rect box;
  ChartZoomBoxIconRect(bar, &box);
  CIconHandle icon = GetCIcon(kChartZoomBoxIconID);
  if (!icon) return;
  PlotCIcon(&box, icon);
  // GetCIcon makes a new copy on each call, so it is released after every draw.
  DisposeCIcon(icon);
}
