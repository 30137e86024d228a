// Small drawing helpers the forms, reports, appearance handlers, the server
// window and the printing code share: the interface colours and the look
// colours of database look byte 3, packed colours, the five standard
// patterns, pen and colour resets, fonts by reserved number, text cut with
// an ellipsis, and the bridges that let plain code draw a rectangle or a
// gauge through the current look's appearance handler.
//
// The colour set itself lives in InterfaceColors.h; StandardColors (seven
// PackedRGB values, 0x00BBGGRR) are derived from it at start-up
// (InitStandardColors) and replaced while the look colours are installed.
//
// What other subsystems own (the database's 'Look' byte, the running
// process's printing and web flags, the appearance handlers and their
// drawing descriptions, the print port) reaches these helpers through
// DrawingUtilityHooks(), which app/ fills as the owners exist; an empty hook
// answers as when there is no database, no process and no appearance
// handler.
#pragma once

#include "framework/core/VLookHandler.h"
#include "framework/system/SystemColors.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

// -- Fonts --

// TextFont on the current port with the two reserved numbers mapped to the
// theme's fonts: 0 to the theme system font's family, 1 to the theme
// application font's (looked up by name, LookUpMappedFontNumbers); any
// other number passes unchanged. Forms, reports and style sheets set their
// fonts through it.
void SetTextFontMapped(SInt16 font);
// The number SetTextFontMapped sets for `font`.
SInt16 MappedFontNumber(SInt16 font);
// Looks up the theme system and application fonts' numbers by their names
// (GetThemeFont, GetFNum) for SetTextFontMapped; start-up calls it once the
// font lists are built, and the first mapping does when nobody has.
void LookUpMappedFontNumbers();
// The text encoding of the system script.
UInt32 GetSystemTextEncoding();

// -- Hooks to the subsystems above --

// A drawing description of the appearance handlers: what a bridge hands to
// the handler that draws it. Kinds: 1 look rectangle, 11 interface
// rectangle set up by SetupLookRect; a gauge carries its values.
struct InterfaceDrawDescription {
  SInt16 kind = 0;
  Rect bounds{};
  SInt16 width = 0;
  SInt16 height = 0;
  SInt16 frame = 0;
  double maximum = 0;
  // The gauge record: its three values, style and label (at most 31).
  double values[3] = {0, 0, 0};
  SInt16 style = 0;
  Str31 label{};
  bool isGauge = false;
};

// What the drawing utilities ask of the layers above: app/DrawingServices.cpp
// installs the tool bar, look and process answers; app/AppearanceServices.cpp
// installs the appearance handlers' members (drawObject, applyColors,
// applyObjectColors). Empty: no tool bar (0), no look (-1), the face
// background allowed, nothing drawn (false) and no colours applied.
struct DrawingUtilityHookSet {
  // The application tool bar's height (0 when it does not exist).
  SInt16 (*toolBarHeight)() = nullptr;
  // The structure's 'Look' 128 byte; -1 when it is not loaded.
  SInt16 (*databaseLookByte)() = nullptr;
  // Whether the running process (not the main one) is printing or rendering
  // a web form, which keeps the face background off.
  bool (*processDrawsPlainColors)() = nullptr;
  // Draws a description through the appearance handler of a look (0: the
  // given or current handler, `handler` may be null); false when no handler
  // drew it.
  bool (*drawObject)(SInt32 look, void* handler,
                     const InterfaceDrawDescription& description) = nullptr;
  // The appearance handlers' own colours of a code (-1, -2, ...) applied to
  // the current port, and the colours of a form object by its kind.
  void (*applyColors)(void* handler, SInt16 code) = nullptr;
  void (*applyObjectColors)(void* object, SInt16 objectKind) = nullptr;
};
DrawingUtilityHookSet& DrawingUtilityHooks();

// -- Colours --

// The seven standard colours; entries 0 and 4 text, 1 and 5 shadow, 2 face,
// 3 and 6 light (while the look colours are installed: 2 'RGB ' 0, 1 and 5
// 'RGB ' 1).
constexpr int kStandardColorCount = 7;
// Computes StandardColors from the interface colour set (start-up).
void InitStandardColors();
// Entry `index` (0..6); kNoPackedRGB outside.
PackedRGB GetStandardColorPacked(SInt32 index);
// A component packs as its high byte (PackRGBColor, SystemColors.h) and
// unpacks as byte x 257.
void LongToRGBColorQD(PackedRGB color, RGBColor* out);
void SetForeColorPacked(PackedRGB color);
void SetBackColorPacked(PackedRGB color);
// The packed colour of entry `index` of the application's palette (the
// language's colour numbers, 0..255): an index below 0 is entry 0, one beyond
// the palette its last entry; black when there is no palette.
PackedRGB PackPaletteColor(SInt32 index);

// The resource type of the look colours: 'RGB ' 0 highlight, 1 mid shadow,
// 2 shadow, three 16-bit big-endian components each.
inline constexpr ResType kLookColorResType = 0x52474220;  // 'RGB '

// At the first call saves the start-up colours and reads 'RGB ' 0, 1 and 2;
// every call then installs them. When one of the three is missing or short,
// nothing is installed, now or later, and that is logged once: the start-up
// colours stay.
void InstallLookColors();
// Puts back the start-up colours when the look colours were installed.
void RestoreDefaultColors();
// Look byte 3 installs the look colours; any other restores the defaults.
void ApplyDatabaseLookColors();
// Whether the database look paints with the face colour behind the text
// (look bytes 2 and 3), unless a process is printing or rendering a form.
bool LookUsesFaceBackground();
// The structure's 'Look' byte is loaded and above 0.
bool HasDatabaseLook();

// The current port's background and foreground colours.
struct ColorSaver {
  RGBColor back{};
  RGBColor fore{};
};
void SaveColors(ColorSaver* saver);
// Sets each colour back only when the port's differs in some component.
void RestoreColors(const ColorSaver& saver);
// PenNormal, white background pattern, the interface foreground and white.
void ResetPenAndColors();

// -- Patterns --

// Copies QuickDraw's dark grey, light grey, grey, black and white patterns
// once (start-up); the getters answer the copies, which are all zero until
// then.
void InitQDPatterns();
const Pattern* GetDarkGrayPattern();
const Pattern* GetLightGrayPattern();
const Pattern* GetGrayPattern();
const Pattern* GetBlackPattern();
const Pattern* GetWhitePattern();

// -- Rectangles and text --

// Swaps left and right, and top and bottom, where they are reversed.
void OrderRectSides(Rect* r);
// Draws the text at the pen when it fits in `width`, else its longest
// prefix that leaves room for "..." followed by "..."; nothing when no
// character fits, the text is empty or the width is 0 or less. Measured in
// the port's current font.
void DrawTextTruncated(const void* text, SInt16 length, SInt16 width);
void DrawPStringTruncated(ConstStr255Param text, SInt16 width);
// The number of carriage returns (13) in a length-prefixed text.
SInt16 CountReturns(ConstStr255Param text);

// -- Bridges to the appearance handlers --

// Draws an interface rectangle through an appearance handler: look 1's
// while the current port is the printing port (GetPrintingPort), else
// `handler`, else the current one. Draws nothing until the appearance
// handlers exist.
void DrawInterfaceRect(const Rect& r, void* handler, SInt16 frame);
// A look rectangle (kind 1) drawn by look 6's handler with the look colours
// installed for the time of the drawing.
void DrawLookRectWithLookColors(const Rect& r);
// Fills a description for an interface rectangle (kind 11).
void SetupLookRect(const Rect& r, InterfaceDrawDescription* description);
// A gauge in the description's rectangle, drawn by look 6's handler in the
// interface text and face colours.
void DrawLookGauge(InterfaceDrawDescription* description, double first, double second, double third,
                   double maximum, SInt16 style, ConstStr255Param label);

namespace framework {
void ResetMappedFontNumbersForTests();
// Forgets the mapped fonts, the look colours, the pattern copies, the hooks
// and the standard colours (recomputed from the current set when next read).
void ResetDrawingUtilitiesForTests();
}  // namespace framework
