// The text object engine: editable styled Unicode text under the toolbox's
// TXN names, with no window of its own, laid out and drawn through the
// ports of the drawing layer.
//
// An object keeps UTF-16 text cut into attribute runs (font name, size,
// face, colour, encoding), a selection, an undo list, the rectangles it
// lays out in and shows, and its object controls. Lines break at the
// line-break opportunities of the text (platform/draw/LineBreak.h, which
// asks ICU) by the drawing layer's measures, so a line is never wider than
// the destination rectangle unless one word is. Layout stays left to right:
// there is no bidirectional reordering and no shaping; the line direction
// control 'lndr' is kept and answered but changes nothing.
//
// Characters are measured and drawn through the Mac Roman bytes of the
// drawing layer; a character without one draws and measures as "?" (one
// character, one glyph, so offsets and positions stay in step).
//
// Drawing: an object draws into its window's port (TextObjectWindows()
// finds it) or into the port TXNDraw is given. A change to the text, the
// selection or the layout redraws the object at once when it is visible
// and has a port; 'visb' off draws and erases nothing. The selection of an
// active, focused object shows inverted (hilite mode), an empty one as a
// one-pixel caret; an inactive one shows only with 'dsln'.
//
// Offsets count UTF-16 units from 0; kTXNEndOffset is the end of the text;
// kTXNUseCurrentSelection (in attribute calls) the current selection. Every
// change (typing, replacing, attributes, cut, paste, drop) is one undoable
// step; TXNUndo and TXNRedo walk the list both ways and a change after an
// undo drops what could have been redone. Consecutive typed characters at
// the caret join one step.
//
// Everything runs on the main thread; the engine's state is one program-wide
// record that platform::sim::ResetTextObjects puts back.
#pragma once

#include <vector>

#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"

struct OpaqueWindowPtr;
using WindowRef = OpaqueWindowPtr*;

struct OpaqueTXNObject;
using TXNObject = OpaqueTXNObject*;
using TXNFrameID = UInt32;
using TXNFrameOptions = UInt32;
using TXNFrameType = UInt32;
using TXNFileType = OSType;
using TXNDataType = OSType;
using TXNPermanentTextEncodingType = UInt32;
using TXNOffset = UInt32;
using TXNObjectRefcon = void*;
using TXNInitOptions = UInt32;
using TXNControlTag = FourCharCode;
using TXNTypeRunAttributes = FourCharCode;
using TXNContinuousFlags = UInt32;
using TXNTextBoxOptions = UInt32;
using TXNScrollUnit = UInt32;
using TXNScrollBarState = UInt32;
using TXNRectKey = UInt32;
using TXNActionKey = UInt32;
using TXNBackgroundType = UInt32;
using TextEncoding = UInt32;
using ByteCount = UInt64;
using ItemCount = UInt64;

enum : OSStatus {
  kTXNEndIterationErr = -22000,
  kTXNCannotAddFrameErr = -22001,
  kTXNInvalidFrameIDErr = -22002,
  kTXNIllegalToCrossDataBoundariesErr = -22003,
  kTXNUserCanceledOperationErr = -22004,
  kTXNBadDefaultFileTypeWarning = -22005,
  kTXNCannotSetAutoIndentErr = -22006,
  kTXNRunIndexOutofBoundsErr = -22007,
  kTXNNoMatchErr = -22008,
  kTXNAttributeTagInvalidForRunErr = -22009,
  kTXNSomeOrAllTagsInvalidForRunErr = -22010,
  kTXNInvalidRunIndex = -22011,
  kTXNAlreadyInitializedErr = -22012,
  kTXNCannotTurnTSMOffWhenUsingUnicodeErr = -22013,
  kTXNCopyNotAllowedInEchoModeErr = -22014,
  kTXNDataTypeNotAllowedErr = -22015,
  kTXNATSUIIsNotInstalledErr = -22016,
  kTXNOutsideOfLineErr = -22017,
  kTXNOutsideOfFrameErr = -22018,
};

inline constexpr TXNOffset kTXNStartOffset = 0;
inline constexpr TXNOffset kTXNEndOffset = 0x7FFFFFFF;
inline constexpr TXNOffset kTXNUseCurrentSelection = 0xFFFFFFFF;

// Data types of TXNSetData and TXNGetDataEncoded: UTF-16 ('utxt', 2 bytes a
// character, no terminator) and Mac Roman ('TEXT', converted both ways).
inline constexpr TXNDataType kTXNUnicodeTextData = 0x75747874;  // 'utxt'
inline constexpr TXNDataType kTXNTextData = 0x54455854;         // 'TEXT'
inline constexpr TXNFileType kTXNTextensionFile = 0x7478746E;   // 'txtn'

// Frame options of TXNNewObject (the bits the program passes; others are
// kept and do nothing).
enum : TXNFrameOptions {
  kTXNDrawGrowIconMask = 1u << 0,
  kTXNShowWindowMask = 1u << 1,
  kTXNWantHScrollBarMask = 1u << 2,
  kTXNWantVScrollBarMask = 1u << 3,
  kTXNReadOnlyMask = 1u << 5,
  kTXNNoSelectionMask = 1u << 7,
  kTXNSaveStylesAsSTYLResourceMask = 1u << 8,
  kOutputTextInUnicodeEncodingMask = 1u << 9,
  kTXNDoNotInstallDragProcsMask = 1u << 10,
  kTXNAlwaysWrapAtViewEdgeMask = 1u << 11,
  kTXNDontDrawCaretWhenInactiveMask = 1u << 12,
  kTXNDontDrawSelectionWhenInactiveMask = 1u << 13,
  kTXNSingleLineOnlyMask = 1u << 14,
  kTXNDisableDragAndDropMask = 1u << 15,
  kTXNMonostyledTextMask = 1u << 17,
};

enum : TXNFrameType { kTXNTextEditStyleFrameType = 1 };
enum : TXNPermanentTextEncodingType {
  kTXNSystemDefaultEncoding = 0,
  kTXNMacOSEncoding = 1,
  kTXNUnicodeEncoding = 2,
};
enum : TXNScrollBarState { kScrollBarsAlwaysActive = 1, kScrollBarsSyncWithFocus = 0 };

// Object controls (TXNSetTXNObjectControls).
inline constexpr TXNControlTag kTXNIOPrivilegesTag = 0x696F7076;               // 'iopv'
inline constexpr TXNControlTag kTXNSelectionStateTag = 0x736C7374;             // 'slst'
inline constexpr TXNControlTag kTXNLineDirectionTag = 0x6C6E6472;              // 'lndr'
inline constexpr TXNControlTag kTXNJustificationTag = 0x6A757374;              // 'just'
inline constexpr TXNControlTag kTXNWordWrapStateTag = 0x77777273;              // 'wwrs'
inline constexpr TXNControlTag kTXNVisibilityTag = 0x76697362;                 // 'visb'
inline constexpr TXNControlTag kTXNDrawSelectionWhenInactiveTag = 0x64736C6E;  // 'dsln'
inline constexpr TXNControlTag kTXNNoKeyboardSyncTag = 0x6B627379;             // 'kbsy'

// 'iopv': 1 read-only (programmatic changes too are refused), 0 editable.
enum : UInt32 { kTXNReadWrite = 0, kTXNReadOnly = 1 };
// 'wwrs': 0 wrap at the destination's width, 1 no wrap.
enum : UInt32 { kTXNAutoWrap = 0, kTXNNoAutoWrap = 1 };
// 'lndr': 0 left to right, 1 right to left (kept, not laid out).
enum : UInt32 { kTXNLeftToRight = 0, kTXNRightToLeft = 1 };
// 'just' values.
enum : SInt32 {
  kTXNFlushDefault = 0,
  kTXNFlushLeft = 1,
  kTXNFlushRight = 2,
  kTXNCenter = 4,
  kTXNFullJust = 8,
};

union TXNControlData {
  UInt32 uValue;
  SInt32 sValue;
};

// Attributes of text runs.
inline constexpr TXNTypeRunAttributes kTXNQDFontNameAttribute = 0x666E746E;    // 'fntn'
inline constexpr TXNTypeRunAttributes kTXNQDFontSizeAttribute = 0x73697A65;    // 'size'
inline constexpr TXNTypeRunAttributes kTXNQDFontStyleAttribute = 0x66616365;   // 'face'
inline constexpr TXNTypeRunAttributes kTXNQDFontColorAttribute = 0x6B6C6F72;   // 'klor'
inline constexpr TXNTypeRunAttributes kTXNTextEncodingAttribute = 0x656E6364;  // 'encd'
// Attribute sizes: the name is a length-prefixed string in a Str255; the
// size is 16.16 fixed points in 4 bytes or whole points in 2 (reading
// answers in the size asked, 4 when it is 0); the face one
// byte of QuickDraw style; the colour an RGBColor; the encoding 4 bytes.
enum : ByteCount {
  kTXNFontNameAttributeSize = 256,
  kTXNFontSizeAttributeSize = 4,
  kTXNQDFontSizeAttributeSize = 2,
  kTXNQDFontStyleAttributeSize = 1,
  kTXNQDFontColorAttributeSize = 6,
  kTXNTextEncodingAttributeSize = 4,
};

union TXNAttributeData {
  void* dataPtr;     // name (Str255), colour (RGBColor)
  UInt32 dataValue;  // fixed size, face, encoding
};

struct TXNTypeAttributes {
  TXNTypeRunAttributes tag;
  ByteCount size;
  TXNAttributeData data;
};

// Which asked attributes hold one value over the whole range.
enum : TXNContinuousFlags {
  kTXNFontContinuousMask = 1u << 0,
  kTXNSizeContinuousMask = 1u << 1,
  kTXNStyleContinuousMask = 1u << 2,
  kTXNColorContinuousMask = 1u << 3,
  kTXNEncodingContinuousMask = 1u << 5,
};

enum : TXNScrollUnit {
  kTXNScrollUnitsInPixels = 0,
  kTXNScrollUnitsInLines = 1,
  kTXNScrollUnitsInViewRects = 2,
};

// The rectangles of TXNGetRectBounds: the view (what shows), the
// destination (what the text lays out in; its top-left is the first line's,
// so scrolling moves it) and the text's own bounds in the destination.
struct TXNLongRect {
  SInt32 top;
  SInt32 left;
  SInt32 bottom;
  SInt32 right;
};

// Steps of the undo list, as TXNCanUndo and TXNCanRedo name them.
enum : TXNActionKey {
  kTXNTypingAction = 0,
  kTXNCutAction = 1,
  kTXNPasteAction = 2,
  kTXNClearAction = 3,
  kTXNChangeFontAction = 4,
  kTXNChangeFontColorAction = 5,
  kTXNChangeFontSizeAction = 6,
  kTXNChangeStyleAction = 7,
  kTXNDropAction = 12,
  kTXNMoveAction = 13,
  kTXNSetDataAction = 14,  // TXNSetData and every other change the program makes
  kTXNUndoLastAction = 1024,
};

enum : TXNBackgroundType { kTXNBackgroundTypeRGB = 1 };
struct TXNBackground {
  TXNBackgroundType bgType;
  RGBColor color;
};

// The default font of TXNInitTextension. A point size of 0 or less and the
// style kTXNDefaultFontStyle keep the engine's own size and face.
enum : Style { kTXNDefaultFontStyle = 255 };
struct TXNMacOSPreferredFontDescription {
  UInt32 fontID;  // a family number (0 and 1: the system and application fonts)
  Fixed pointSize;
  TextEncoding encoding;
  Style fontStyle;
};

// ---- Styles of the program's own text boxes (the type system's style
// objects). A style holds a font (from FMGetFontFromFontFamilyInstance), a
// size, a colour and the italic and underline flags; bold comes with the
// font found for the bold face. ----

struct OpaqueATSUStyle;
using ATSUStyle = OpaqueATSUStyle*;
using ATSUAttributeTag = UInt32;
using ATSUAttributeValuePtr = void*;
using ConstATSUAttributeValuePtr = const void*;
using ATSUFontID = UInt32;

enum : ATSUAttributeTag {
  kATSUQDBoldfaceTag = 256,   // Boolean
  kATSUQDItalicTag = 257,     // Boolean
  kATSUQDUnderlineTag = 258,  // Boolean
  kATSUFontTag = 261,         // ATSUFontID
  kATSUSizeTag = 262,         // Fixed
  kATSUColorTag = 263,        // RGBColor
};
enum : OSStatus {
  kATSUInvalidStyleErr = -8801,
  kATSUInvalidAttributeTagErr = -8806,
  kATSUInvalidAttributeValueErr = -8807,
  kATSUInvalidAttributeSizeErr = -8808,
  kATSUNotSetErr = -8818,
};

OSStatus ATSUCreateStyle(ATSUStyle* oStyle);
OSStatus ATSUDisposeStyle(ATSUStyle iStyle);
// Back to no attribute set (the defaults: the application font, 12 points,
// black, plain).
OSStatus ATSUClearStyle(ATSUStyle iStyle);
// Sets iCount attributes; a tag not listed above, or a size that does not
// match its tag, fails the whole call with nothing set.
OSStatus ATSUSetAttributes(ATSUStyle iStyle, ItemCount iAttributeCount,
                           const ATSUAttributeTag iTag[], const ByteCount iValueSize[],
                           const ATSUAttributeValuePtr iValue[]);
// One attribute's value (the default when it is not set, with kATSUNotSetErr);
// *oActualValueSize (may be null) its size.
OSStatus ATSUGetAttribute(ATSUStyle iStyle, ATSUAttributeTag iTag, ByteCount iExpectedValueSize,
                          ATSUAttributeValuePtr oValue, ByteCount* oActualValueSize);

// Font references of the type system: a family in one of its faces.
using FMFont = UInt32;
using FMFontStyle = SInt16;
// The family of a name as GetFNum finds it (ignoring case; the classic
// names answer their bundled family); -1 when no family has it.
FMFontFamily FMGetFontFamilyFromName(ConstStr255Param iName);
// The font of a family in a face: the family's bold face for the bold bit
// (its intrinsic style then 1), else its plain one (intrinsic 0).
// kFMInvalidFontFamilyErr for an unknown family.
OSStatus FMGetFontFromFontFamilyInstance(FMFontFamily iFontFamily, FMFontStyle iStyle,
                                         FMFont* oFont, FMFontStyle* oIntrinsicStyle);

// ---- Text boxes drawn or measured without an object. ----

enum : TXNTextBoxOptions {
  kTXNSetFlushnessMask = 1u << 0,
  kTXNSetJustificationMask = 1u << 1,
  kTXNUseFontFallBackMask = 1u << 2,
  kTXNDontUpdateBoxRectMask = 1u << 5,
  kTXNDontDrawTextMask = 1u << 6,
  kTXNDontWrapTextMask = 1u << 9,
};
// Flushness as a 2.30 fraction: 0 start, 0x20000000 middle, 0x40000000 end.
inline constexpr Fract kATSUStartAlignment = 0;
inline constexpr Fract kATSUCenterAlignment = 0x20000000;
inline constexpr Fract kATSUEndAlignment = 0x40000000;

struct TXNTextBoxOptionsData {
  TXNTextBoxOptions optionTags;
  Fract flushness;
  Fract justification;
  Fixed rotation;
  void* options;
};

// Lays iText out in *ioBox in iStyle (null: the defaults), wrapped at the
// box's width unless kTXNDontWrapTextMask (then carriage returns alone end
// lines), each line placed by the flushness, and draws it into the current
// port (its clip applies, not the box), unless kTXNDontDrawTextMask.
// Unless kTXNDontUpdateBoxRectMask, *ioBox becomes the laid-out text's
// bounds: top and left kept, right = left + the widest line, bottom = top +
// the lines' heights. Blanks hanging at a line's end count in its width only
// when the style underlines (the underline shows them). paramErr for a null
// text with a count, or a null box.
OSStatus TXNDrawUnicodeTextBox(const UniChar iText[], UniCharCount iLen, Rect* ioBox,
                               ATSUStyle iStyle, const TXNTextBoxOptionsData* iOptions);

// ---- The engine. ----

// Starts the engine with its default font (the first description; none: the
// application font at 12 points). kTXNAlreadyInitializedErr the second time.
OSStatus TXNInitTextension(const TXNMacOSPreferredFontDescription iDefaultFonts[],
                           ItemCount iCountDefaultFonts, TXNInitOptions iUsageFlags);
// Ends the engine; objects still alive keep working on the defaults.
void TXNTerminateTextension();

// A new empty object laid out in iFrame (its view and destination
// rectangle, local coordinates of the port it draws in), drawing in
// iWindow's port (none: windowless, drawn only by TXNDraw with a port).
// kTXNSingleLineOnlyMask keeps the text on one line that never wraps;
// kTXNWantVScrollBarMask narrows nothing (the caller keeps room for bars);
// kTXNReadOnlyMask starts read-only; with kTXNMonostyledTextMask the text
// keeps one style (attributes set over any range go to the whole text and
// to what is typed next). iFileSpec must be null (no file); the
// file type and encoding are kept. iRefCon is the caller's.
OSStatus TXNNewObject(const void* iFileSpec, WindowRef iWindow, const Rect* iFrame,
                      TXNFrameOptions iFrameOptions, TXNFrameType iFrameType, TXNFileType iFileType,
                      TXNPermanentTextEncodingType iPermanentEncoding, TXNObject* oTXNObject,
                      TXNFrameID* oTXNFrameID, TXNObjectRefcon iRefCon);
void TXNDeleteObject(TXNObject iTXNObject);

// Active objects show their selection (hilite) and take clicks and keys.
OSStatus TXNActivate(TXNObject iTXNObject, TXNFrameID iTXNFrameID, TXNScrollBarState iActiveState);
// Focus on shows the caret (and the selection) of an active object.
void TXNFocus(TXNObject iTXNObject, Boolean iBecomingFocused);

// Sets or reads object controls, one value per tag. An unknown tag fails
// with paramErr; the tags before it are set. iClearAll first puts every
// control back to its default (read-write, selectable, left to right,
// default justification, wrap, visible, no inactive selection, keyboard
// sync).
OSStatus TXNSetTXNObjectControls(TXNObject iTXNObject, Boolean iClearAll, ItemCount iControlCount,
                                 const TXNControlTag iControlTags[],
                                 const TXNControlData iControlData[]);
OSStatus TXNGetTXNObjectControls(TXNObject iTXNObject, ItemCount iControlCount,
                                 const TXNControlTag iControlTags[], TXNControlData oControlData[]);

// Echo mode: with iOn the object shows (and measures) iEchoCharacter for
// every character, and copy and cut are refused
// (kTXNCopyNotAllowedInEchoModeErr); the text itself is unchanged.
OSStatus TXNEchoMode(TXNObject iTXNObject, UniChar iEchoCharacter, TextEncoding iEncoding,
                     Boolean iOn);

// Replaces [iStartOffset, iEndOffset) (offsets past the end are the end;
// kTXNUseCurrentSelection twice: the selection) with iDataSize bytes of
// 'utxt' or 'TEXT' (a null or empty data deletes). The new text takes the
// attributes of the character before the range (the typing attributes in
// an empty text); the selection becomes the caret after it. One undoable
// step. kTXNDataTypeNotAllowedErr for another type, paramErr for an odd
// 'utxt' size; a read-only object refuses with kTXNReadOnly's error
// (permErr).
OSStatus TXNSetData(TXNObject iTXNObject, TXNDataType iDataType, const void* iDataPtr,
                    ByteCount iDataSize, TXNOffset iStartOffset, TXNOffset iEndOffset);
// A new handle (the caller disposes of it) holding the range as 'utxt' or
// 'TEXT' (characters without a Mac Roman byte become "?"). Offsets past the
// end are the end.
OSStatus TXNGetDataEncoded(TXNObject iTXNObject, TXNOffset iStartOffset, TXNOffset iEndOffset,
                           Handle* oDataHandle, TXNDataType iEncoding);
// The text's size in bytes of UTF-16.
ByteCount TXNDataSize(TXNObject iTXNObject);

void TXNGetSelection(TXNObject iTXNObject, TXNOffset* oStartOffset, TXNOffset* oEndOffset);
// Offsets are put in order and pinned to the text; kTXNEndOffset is the end.
OSStatus TXNSetSelection(TXNObject iTXNObject, TXNOffset iStartOffset, TXNOffset iEndOffset);
void TXNSelectAll(TXNObject iTXNObject);
// Scrolls so the selection's start (its end with iShowEnd) shows.
void TXNShowSelection(TXNObject iTXNObject, Boolean iShowEnd);

// The clipboard (platform/Scrap.h): copy and cut put the selection on it as
// 'utxt' and 'TEXT'; paste replaces the selection with its 'utxt' (else its
// 'TEXT'), in the attributes of the character before the selection.
OSStatus TXNCut(TXNObject iTXNObject);
OSStatus TXNCopy(TXNObject iTXNObject);
OSStatus TXNPaste(TXNObject iTXNObject);
OSStatus TXNClear(TXNObject iTXNObject);
// Whether the clipboard holds text the object can paste.
Boolean TXNIsScrapPastable();

// Undo and redo of the last step (any kind); a read-only object does
// nothing and answers false to both questions. The selection after either
// is the range the step changed.
void TXNUndo(TXNObject iTXNObject);
void TXNRedo(TXNObject iTXNObject);
// *oTXNActionKey (may be null) names the step.
Boolean TXNCanUndo(TXNObject iTXNObject, TXNActionKey* oTXNActionKey);
Boolean TXNCanRedo(TXNObject iTXNObject, TXNActionKey* oTXNActionKey);

// A mouse-down at iEvent->where (local): places the caret, extends the
// selection with Shift, selects a word on a double click (within the
// double-click time and 4 pixels of the last click), and follows the mouse
// while the button stays down (platform/Events.h Button and GetGlobalMouse,
// so a platform::sim mouse path drags the selection).
void TXNClick(TXNObject iTXNObject, const EventRecord* iEvent);
// Does nothing: the engine keeps no cursor of its own (the frame that holds
// the object sets it through the framework's cursor).
void TXNAdjustCursor(TXNObject iTXNObject, RgnHandle ioCursorRgn);
// A key-down or auto-key event: its character code (Mac Roman) as
// TXNTypeCharacters takes it.
void TXNKeyDown(TXNObject iTXNObject, const EventRecord* iEvent);

// Draws the object into iDrawPort (null: its window's port), clipped to the
// view: background, text, then the selection or caret as the state shows it.
void TXNDraw(TXNObject iTXNObject, GWorldPtr iDrawPort);

// Scrolls by *ioVerticalDelta and *ioHorizontalDelta units (pixels, the
// line at the view's top, or the view's size; positive: the text moves up,
// left), pinned between the text's start at the view's top-left and its end
// at the view's bottom (and one pixel past its widest line, for the caret,
// at the view's right); on return the deltas are the pixels scrolled.
OSStatus TXNScroll(TXNObject iTXNObject, TXNScrollUnit iVerticalScrollUnit,
                   TXNScrollUnit iHorizontalScrollUnit, SInt32* ioVerticalDelta,
                   SInt32* ioHorizontalDelta);

// Any of the outputs may be null.
OSStatus TXNGetRectBounds(TXNObject iTXNObject, Rect* oViewRect, TXNLongRect* oDestinationRect,
                          TXNLongRect* oTextRect);
// Either input may be null (unchanged). iUpdate redraws.
OSStatus TXNSetRectBounds(TXNObject iTXNObject, const Rect* iViewRect,
                          const TXNLongRect* iDestinationRect, Boolean iUpdate);
void TXNGetViewRect(TXNObject iTXNObject, Rect* oViewRect);

// Lines of the current layout (an empty text has one).
OSStatus TXNGetLineCount(TXNObject iTXNObject, ItemCount* oLineTotal);
// A line's width (its characters' advances, trailing blanks included) and
// height (ascent + descent + leading of its tallest run), 16.16 fixed.
// kTXNOutsideOfLineErr past the last line.
OSStatus TXNGetLineMetrics(TXNObject iTXNObject, UInt32 iLineNumber, Fixed* oLineWidth,
                           Fixed* oLineHeight);
// Lays the text out again (after a change of fonts the engine cannot see).
OSStatus TXNRecalcTextLayout(TXNObject iTXNObject);

// The top-left of the character at iOffset (the end: after the last one;
// an offset past the end is the end) in the port's local coordinates, the
// top being its line's top.
OSStatus TXNOffsetToPoint(TXNObject iTXNObject, TXNOffset iOffset, Point* oPoint);
// The offset nearest to iPoint (local): the line under it (the first above,
// the last below) and the character boundary nearest on it. paramErr for a
// null output.
OSStatus TXNPointToOffset(TXNObject iTXNObject, Point iPoint, TXNOffset* oOffset);

// Sets attributes over a range (kTXNUseCurrentSelection twice: the
// selection; an empty selection sets the typing attributes the next
// character takes). Read-only objects refuse (permErr). One undoable step.
// kTXNAttributeTagInvalidForRunErr for an unknown tag or a wrong size;
// nothing is set then.
OSStatus TXNSetTypeAttributes(TXNObject iTXNObject, ItemCount iAttrCount,
                              const TXNTypeAttributes iAttributes[], TXNOffset iStartOffset,
                              TXNOffset iEndOffset);
// The attributes of the selection (the typing attributes when it is empty):
// each asked attribute gets the value of the selection's first run, and
// *oContinuousFlags says which hold over the whole selection. The name is
// copied into the caller's Str255 (dataPtr), the colour into its RGBColor,
// size, face and encoding into dataValue. paramErr for a null output or an
// unknown tag.
OSStatus TXNGetContinuousTypeAttributes(TXNObject iTXNObject, TXNContinuousFlags* oContinuousFlags,
                                        ItemCount iCount, TXNTypeAttributes ioTypeAttributes[]);

// The view's background colour (TXNBackground with kTXNBackgroundTypeRGB).
OSStatus TXNSetBackground(TXNObject iTXNObject, const TXNBackground* iBackgroundInfo);

namespace platform {

// TXNGetContinuousTypeAttributes over any range (offsets past the end are
// the end; an empty range asks the attributes a character inserted there
// would take).
OSStatus TXNGetContinuousTypeAttributesInRange(TXNObject object, TXNOffset start, TXNOffset end,
                                               TXNContinuousFlags* oContinuousFlags,
                                               ItemCount count, TXNTypeAttributes ioAttributes[]);

// Typed characters as the keyboard gives them: backspace (8) deletes the
// selection or the character before the caret, forward delete (127) the
// selection or the character after; the arrows (28 left, 29 right, 30 up,
// 31 down) move the caret, extending the selection with Shift
// (modifiers of EventRecord); every other character (carriage return
// included, except in a single-line object) replaces the selection.
// Nothing happens to a read-only object but the arrows.
void TXNTypeCharacters(TXNObject object, const UniChar* chars, UniCharCount count,
                       UInt16 modifiers);
// An input method's update of the active input area: the text it is
// composing now replaces what it showed before; with fixedLength -1 or the
// whole count, the text is confirmed (typed, one undoable step) and the
// area ends; otherwise its first fixedLength characters are confirmed and
// the rest is kept aside, no part of the text (neither drawn nor returned by
// TXNGetDataEncoded) until an update confirms it.
void TXNUpdateActiveInputArea(TXNObject object, const UniChar* chars, UniCharCount count,
                              SInt32 fixedLength);

// The window an object was made for (none for a windowless one), and the
// refCon given to TXNNewObject.
WindowRef TXNGetWindow(TXNObject object);
TXNObjectRefcon TXNGetRefCon(TXNObject object);
// The object of the window that TXNFocus focused last and that still has
// the focus; null when none has (or for a null window).
TXNObject TXNGetFocusedObject(WindowRef window);

// How an object with a window finds the port to draw into. Installed by
// platform/ui/Windows.cpp (GetWindowPort) when it makes a window; null (the
// default here, and in programs without windows): objects with a window
// draw only through TXNDraw given a port.
struct TextObjectWindowHooks {
  CGrafPtr (*windowPort)(WindowRef window) = nullptr;
};
TextObjectWindowHooks& TextObjectWindows();

}  // namespace platform

namespace platform::sim {

// Deletes nothing, but ends the engine, forgets its default font and sets
// the counters back to 0.
void ResetTextObjects();
// Calls that change an object's text, attributes, controls or layout
// (TXNSetData, TXNSetTypeAttributes, TXNSetTXNObjectControls, TXNEchoMode,
// TXNCut, TXNPaste, TXNClear, TXNUndo, TXNRedo, TXNSetBackground,
// TXNSetRectBounds, TXNScroll), counted since the last reset, so a test
// sees that a caller made no engine call.
UInt64 TextObjectChangeCalls();
// Times an object has drawn (into any port) since the last reset.
UInt64 TextObjectDraws();

}  // namespace platform::sim
