// MLTEText: the text object record of the framework's styled text frames,
// one engine object (platform/draw/TextObjects.h) with the state the engine
// does not keep or that the program wants to control itself, and the free
// functions over it.
//
// The record is a plain structure; its owner allocates and frees it, and
// brackets its life with MLTEInitText and MLTEDisposeText. All text crosses
// the engine as UTF-16 ('utxt', no terminator); offsets count characters
// from 0, kTXNEndOffset is the end of the text.
//
// Two rules hold for every operation below:
// - Lifting read-only: a change the engine refuses on a read-only object is
//   made with 'iopv' set to 0 and put back to 1 afterwards, so the program
//   can change what the user may not.
// - Lifting no-draw: work that must measure or scroll while option 23
//   suppresses drawing sets option 23 to 0, does the work and sets it back.
//
// Windows that hold text objects carry the property 'Q7TX'/'CNTR' (8 bytes:
// a 32-bit count of the window's objects, then the keyboard handler
// installed while one of them has the focus), so the handler is installed
// once per window whatever the number of objects.
#pragma once

#include "framework/core/VLookHandler.h"  // PackedRGB, 0x00BBGGRR
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextObjects.h"
#include "platform/ui/CarbonEvents.h"

class VDragger;
class DragDropInfo;
class VPainter;
class VScrap;

struct MLTEText;

// Called with a copy of the dropped bytes followed by two zero bytes, their
// count (without the zeros), the kind (2 'utxt', 3 'TEXT'), the drop point,
// whether the drag comes from this frame, the drop's keys and the refCon.
using MLTEDropCallback = SInt32 (*)(MLTEText* t, const void* data, UInt64 byteCount, SInt32 kind,
                                    Point where, bool fromSameSource, const DragDropInfo* info,
                                    void* refCon);

struct MLTEText {
  TXNObject object = nullptr;
  TXNFrameID frameID = 0;
  ATSUStyle atsuStyle = nullptr;  // the program's own drawing of the text
  SInt32 styleValid = 0;          // atsuStyle reflects the attributes
  SInt32 option13 = 0;
  SInt32 option17 = 0;
  SInt32 option20 = 0;
  SInt32 option8 = 0;
  SInt32 passwordOn = 0;
  SInt32 verticalScrollBar = 0;
  SInt32 horizontalScrollBar = 0;
  SInt32 dragEnabled = 0;
  SInt32 multiLine = 0;
  PackedRGB backColor{};
  SInt32 transparent = 0;  // option 7: own drawing leaves the background
  WindowRef window = nullptr;
  Rect destRect{0, 0, 0, 0};  // as the program last set it (window coordinates)
  SInt16 ownerProcess = 0;
  MLTEDropCallback dropCallback = nullptr;
  void* dropRefCon = nullptr;  // also names the frame drags come from (see MLTEReceiveDrop)
  bool ownDrawUnfocused = false;
  bool focused = false;
  bool visible = true;
  bool noDraw = false;
  bool centredSingleLine = false;
  bool option5 = false;  // may scroll horizontally while a drag is over it
  bool option3 = false;  // may scroll vertically while a drag is over it
  SInt32 dropCaretShown = -1;
  SInt32 dropCaretTarget = -1;
  Str255 requestedFontName = {0};  // windowless objects: the name asked for
  SInt32 requestedFontSize = -1;   // windowless objects: the size asked for
};

// Creation flags of MLTEInitText.
enum : UInt32 {
  kMLTECreateMultiLine = 0x2,
  kMLTECreateVScrollBar = 0x4,
  kMLTECreateHScrollBar = 0x10,
  kMLTECreateOwnDrawUnfocused = 0x80,
  kMLTECreatePassword = 0x400,
  kMLTECreateEnterable = 0x40000,  // without it the object is read-only
  kMLTECreateStyled = 0x200000,
  kMLTECreateDragAndDrop = 0x400000,
  kMLTECreateNoDraw = 0x800000,
};

inline constexpr OSType kMLTEWindowPropertyCreator = 0x51375458;  // 'Q7TX'
inline constexpr OSType kMLTEWindowPropertyTag = 0x434E5452;      // 'CNTR'

// ---- The record, its options, focus, geometry (creation to scrolling). ----

void MLTEInitText(MLTEText* t, const Rect* frame, WindowRef window, UInt32 creationFlags);
void MLTEDisposeText(MLTEText* t);
// Options by index 1 to 23: 0, or 1 for an index outside them and for 14.
SInt32 MLTESetOption(MLTEText* t, SInt32 index, SInt32 value);
SInt32 MLTEGetOption(MLTEText* t, SInt32 index);
void MLTESetVisible(MLTEText* t, bool visible);
bool MLTEIsVisible(const MLTEText* t);
void MLTESetFocus(MLTEText* t, bool on);
void MLTEResizeDest(MLTEText* t, const Rect* newView);
void MLTEGetViewRect(MLTEText* t, Rect* view);
// j: 0 default, 1 left, 2 right, 3 centre.
void MLTESetJustification(MLTEText* t, SInt32 j, bool force);
SInt32 MLTEGetJustification(MLTEText* t);
// Points relative to the view's top-left.
SInt32 MLTEPointToOffset(MLTEText* t, SInt32 h, SInt32 v);
void MLTEOffsetToPoint(MLTEText* t, SInt32 offset, SInt32* h, SInt32* v);
SInt32 MLTEGetLineCount(MLTEText* t);
OSStatus MLTEGetLineMetrics(MLTEText* t, SInt32 line, Fixed* width, Fixed* height);
SInt32 MLTEGetFirstVisibleOffset(MLTEText* t);
void MLTEScrollToSelection(MLTEText* t, bool useEnd, bool horizontally, bool vertically);
void MLTEClick(MLTEText* t, const EventRecord* event);
void MLTEAdjustCursor(MLTEText* t);
void MLTEIdle(MLTEText* t);
MLTEDropCallback MLTESetDropCallback(MLTEText* t, MLTEDropCallback callback, void* refCon);
void MLTEInvalidateStyle(MLTEText* t);

// The systems from 10.3 on ('sysv' above 0x102F); read at the first creation.
bool MLTEModernSystem();
// Set by the keyboard handler while an input method has unconfirmed text.
bool& MLTEInlineInputPending();
// Back to before the first creation: the next one starts the engine and
// reads the system again (the framework's shut-down, and tests).
void MLTEResetProgramState();

// ---- Keyboard input: the window's keyboard handler, which focusing
// installs on the window's event target, and the key path's end. ----

// The handler of ('text', 2), ('text', 1) and on older systems ('keyb',
// 1 to 3) events of windows holding text objects; userData is the owner
// process number.
OSStatus MLTEWindowKeyboardHandler(EventHandlerCallRef call, EventRef event, void* userData);
// A key that the framework's key path brought to the focused text frame;
// true when the object took it.
bool MLTEHandleKey(MLTEText* t, const EventRecord* event);

// ---- Text, selection, clipboard, undo, attributes. ----

// The UTF-16 bytes of [start, end) (end -1: the end of the text); with
// buffer, copied into the caller's handle, resized to them.
UInt64 MLTEGetText(MLTEText* t, Handle buffer, SInt32 start, SInt32 end);
// kind 2 bytes, 3 characters, 4 characters up to 32,000; else 0.
SInt32 MLTEGetTextLength(MLTEText* t, SInt32 kind);
void MLTESetText(MLTEText* t, UInt64 byteCount, const UniChar* text, bool replaceSelection);
void MLTEClear(MLTEText* t, bool wholeText);
void MLTEGetSelection(MLTEText* t, SInt32* start, SInt32* end);
OSStatus MLTESetSelection(MLTEText* t, SInt32 start, SInt32 end);
void MLTESelectAll(MLTEText* t);
void MLTECut(MLTEText* t);
void MLTECopy(MLTEText* t);
void MLTEPaste(MLTEText* t);
void MLTEUndo(MLTEText* t);
void MLTERedo(MLTEText* t);
bool MLTECanUndo(MLTEText* t);
bool MLTECanRedo(MLTEText* t);
// name: zero-terminated 8-bit or null; size -1 and charset -1: unchanged.
void MLTESetFont(MLTEText* t, const char* name, SInt32 size, SInt32 charset);
// 0, or 1 when an asked attribute has no single value (outputs untouched).
// name receives a zero-terminated string of up to 255 bytes.
SInt32 MLTEGetFont(MLTEText* t, char* name, SInt32* size, SInt32* charset);
void MLTESetColor(MLTEText* t, PackedRGB color);
PackedRGB MLTEGetColor(MLTEText* t);
void MLTESetBold(MLTEText* t, bool on);
void MLTESetItalic(MLTEText* t, bool on);
void MLTESetUnderline(MLTEText* t, bool on);
void MLTESetOutline(MLTEText* t, bool on);
// 0 off, 1 on, 2 mixed.
SInt32 MLTEGetBold(MLTEText* t);
SInt32 MLTEGetItalic(MLTEText* t);
SInt32 MLTEGetUnderline(MLTEText* t);
void MLTESetSelectionFont(MLTEText* t, const char* name, SInt32 size, SInt32 charset);
void MLTESetSelectionColor(MLTEText* t, PackedRGB color);
void MLTESetSelectionBold(MLTEText* t, bool on);
void MLTESetSelectionItalic(MLTEText* t, bool on);
void MLTESetSelectionUnderline(MLTEText* t, bool on);
void MLTESetSelectionOutline(MLTEText* t, bool on);
SInt32 MLTEGetSelectionBold(MLTEText* t);
SInt32 MLTEGetSelectionItalic(MLTEText* t);
SInt32 MLTEGetSelectionUnderline(MLTEText* t);
void MLTESetBackground(MLTEText* t, PackedRGB color);
PackedRGB MLTEGetBackground(MLTEText* t);

// Windows character sets and the engine's text encodings, both ways.
TextEncoding CharsetToTextEncoding(SInt32 charset);
SInt32 TextEncodingToCharset(TextEncoding encoding);

// ---- Drawing, measuring, drags and drops. ----

void MLTEDraw(MLTEText* t, GWorldPtr port);
// Draws text (null: the object's own) in *box, or with draw false measures
// it and answers its bounds in *box (unchanged when measuring fails).
// text is a Pascal string of UTF-16 units: count first.
void MLTEDrawTextBox(MLTEText* t, Rect* box, const UniChar* text, UInt32 count, bool draw);
void MLTEDrawClipped(MLTEText* t, GWorldPtr port, const Rect* box, const UniChar* text,
                     UInt32 count);
void MLTEMeasure(MLTEText* t, SInt32* width, SInt32* height, const UniChar* text, UInt32 count);
void MLTEBuildStyle(MLTEText* t);
void MLTEDrawMacTextBox(MLTEText* t, GWorldPtr port, const Rect* box, const Rect* other,
                        const UInt8* text, SInt32 byteCount);
SInt32 MLTEFindLineBreak(MLTEText* t, const UInt8* text, SInt32 length, SInt32 width);
SInt32 MLTEFitChars(MLTEText* t, SInt32 length, const UInt8* text, SInt16* widths, SInt32 width);
// kind 0 enter, 1 leave, 2 within; point in window coordinates.
void MLTETrackDrag(MLTEText* t, VDragger* dragger, Point where, SInt32 kind, VPainter* painter);
void MLTEDrawDropCaret(MLTEText* t, VDragger* dragger, Point where, SInt32 kind, VPainter* painter);
// The drag is from this frame when its source is the frame dropRefCon
// names (the text frame passes itself).
SInt32 MLTEReceiveDrop(MLTEText* t, VDragger* dragger, Point where, const DragDropInfo* info);
// What MLTEReceiveDrop does once the drag's data and source are known.
SInt32 MLTEReceiveDropFrom(MLTEText* t, VScrap* scrap, bool fromSameSource, Point where,
                           const DragDropInfo* info);
