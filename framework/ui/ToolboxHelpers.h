// Small routines between the program and the toolbox layer that every
// window-handling or drawing part needs: the modifier keys, mouse tracking,
// the program's colour codes and its palette, file marks and ends, and a
// guard around record loading and saving.
//
// Colour codes (16-bit): 0 to 7 the eight standard colours (black, white,
// red, green, blue, cyan, magenta, yellow); as a background, 0 and 1 are
// exchanged; 256 + e is entry e of the application's palette 'pltt' 1010
// (a negative entry or one past the end means its last entry; no palette
// means black); 1000 is the automatic foreground and 1001 the automatic
// background, answered as -1 and -2.
//
// A PackedColor holds 0x00RRGGBB, the high byte of each channel of a
// platform colour; it is not the looks' PackedRGB (0x00BBGGRR).
#pragma once

#include <vector>

#include "framework/system/SystemServices.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"
#include "platform/draw/Palettes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextEdit.h"
#include "platform/ui/CarbonEvents.h"
#include "platform/ui/Windows.h"

enum class PackedColor : SInt32 {};

inline constexpr PackedColor MakePackedColor(UInt8 red, UInt8 green, UInt8 blue) {
  return PackedColor((SInt32(red) << 16) | (SInt32(green) << 8) | SInt32(blue));
}

enum : SInt16 {
  kColorBlack = 0,
  kColorWhite = 1,
  kColorAutomaticForeground = 1000,
  kColorAutomaticBackground = 1001,
  kColorPaletteBase = 256,
};
inline constexpr PackedColor kAutomaticForegroundColor = PackedColor(-1);
inline constexpr PackedColor kAutomaticBackgroundColor = PackedColor(-2);
inline constexpr ResType kPaletteResType = 0x706C7474;  // 'pltt'
inline constexpr SInt16 kApplicationPaletteID = 1010;

// The key codes of the key map are SystemServices.h's.

bool IsCommandKeyDown();
bool IsShiftKeyDown();
bool IsOptionKeyDown();
bool IsControlKeyDown();
bool IsMouseButtonDown();
// False when the button is up; otherwise the mouse in the window's local
// coordinates (global without a window) goes to *point.
bool StillDownAt(WindowRef window, Point* point);
bool StillDownAtTimed(WindowRef window, Point* point);
bool StillDown();
// --- tracking: the button's release ---
// True while the button is held; once it is up, the mouse-up event the
// release queued is taken out of the queue and the answer is false.
bool WaitMouseUp();
// --- end tracking ---
// Whether a mouse event (kind 15 or less) asks for a contextual menu:
// Control held with the click.
bool IsContextualClick(const EventRecord& event);

// Each byte repeated into 16 bits (0xAB becomes 0xABAB).
void LongToRGBColor(PackedColor color, RGBColor* out);
PackedColor RGBColorToLong(const RGBColor& color);
// The packed colours of a foreground and a background code.
void GetPaletteColor(SInt16 foreground, SInt16 background, PackedColor* foregroundOut,
                     PackedColor* backgroundOut);
// The palette is fetched once; this forgets it (tests, a new resource chain).
void ForgetApplicationPalette();

// Sets the current port's colours from a foreground and a background code:
// the eight standard colours through the classic constants (as a
// background 0 is white and 1 black), 1000 and 1001 the interface's
// automatic text and background colours (the face colours while the
// database look uses the face background), 256 + e entry e of the
// application's palette (e taken as 255 from code 512 on; 'pltt' 1010 when
// the application has one, else the Palette Manager's application palette).
// Other codes leave the colour as it is.
void SetForeBackColors(SInt16 foreground, SInt16 background);
// The application's palette 'pltt' 1010; null when it has none.
PaletteHandle ApplicationPalette();

// Pass-throughs under the names the rest of the program calls.
bool TrackBoxWrapper(WindowRef window, Point thePt, SInt16 partCode);
void AutoViewText(TEHandle text);
SInt16 MenuBarHeight();
void CopyBitsWrapper(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect,
                     const Rect* dstRect, SInt16 mode, RgnHandle maskRgn);
OSStatus NormalizeThemeState();
// The appearance handlers' colours of a code, and a form object's colours
// by its kind (DrawingUtilityHooks; nothing until they exist).
void ApplyColorsWrapper(void* handler, SInt16 code);
void ApplyObjectColorsWrapper(void* object, SInt16 objectKind);
// An event handler that handles its event by doing nothing: installed on a
// control's draw event, it keeps the control invisible.
OSStatus SwallowEvent(EventHandlerCallRef call, EventRef event, void* userData);

struct ToolboxHelperState {
  bool paletteFetched = false;
  PaletteHandle palette = nullptr;  // the application's 'pltt' 1010
  SInt16 recordCallGuard = 0;       // see BeginGuardedSection
};
ToolboxHelperState& ToolboxHelpers();

// The record-call guard: while raised and the running process is process 1,
// the plug-in interface's record calls do nothing.
void BeginGuardedSection();
void EndGuardedSection();
SInt16 RecordCallGuard();

// With the platform's file calls: the end of a file found by moving the mark
// to the end (the mark is put back), and the plain pass-throughs.
OSErr GetForkEOF(SInt16 refNum, SInt32* size);
OSErr SetForkEOF(SInt16 refNum, SInt32 size);
OSErr GetFileMark(SInt16 refNum, SInt32* position);
OSErr SetFileMark(SInt16 refNum, UInt16 mode, SInt32 offset);

// The full colon path of a file or folder as a length-prefixed string;
// empty when it does not fit in 255 characters (a cut path would name
// another file).
void FileSpecToPathText(StringPtr dest, const FSRef& file);
// The file's path relative to `folder` (":" then the rest) when the file
// lies inside it, else its full path; empty when it does not fit.
void FileSpecToRelativePathText(StringPtr dest, const FSRef& file, const FSRef& folder);
// Flushes the volume's written data. There are no volume reference numbers
// here and no background I/O: every fork open for writing is made durable
// before the call returns, and the result is the flush's.
OSErr FlushVolumeAsync(SInt16 volumeRefNum);

// Does nothing and answers its argument (debug messages are not written).
ConstStringPtr DebugMessageStub(ConstStringPtr text);
