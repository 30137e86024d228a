// TextEdit: editing one run of plain text in one font, size and face inside
// a rectangle of a port. A record keeps the text (at most 32,767 bytes), the
// selection, and the table of line starts, which every change recomputes:
// a line ends after a carriage return, or before the first character that
// would pass the destination rectangle's width, at the last blank that fits
// (blanks after it hang past the edge), else after the last character that
// fits (at least one; never inside a two-byte character). A record whose
// crOnly is below 0 does not wrap: its lines end only after carriage returns.
//
// Drawing goes through DrawText in the record's text state, one call per
// line, clipped to the view rectangle; the selection shows inverted and the
// empty selection as a one-pixel caret that TEIdle blinks on the program's
// clock (GetCaretTime ticks on, the same off). Offsets and counts are limited
// to the text; a key or an insertion that would make the text longer than
// kTEMaxLength does nothing.
//
// The cut, copied and pasted text goes through one program-wide TextEdit
// scrap; TEToScrap and TEFromScrap move it to and from the clipboard
// (platform/Scrap.h) as flavour 'TEXT'.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

enum : SInt32 { kTEMaxLength = 32767 };

// Justification of a record's lines: the default (left to right here),
// centred, flush right, flush left.
enum : SInt16 { teFlushDefault = 0, teCenter = 1, teFlushRight = -1, teFlushLeft = -2 };

struct TERec {
  Rect destRect{0, 0, 0, 0};  // lines wrap at its width; its top-left is the first line's
  Rect viewRect{0, 0, 0, 0};  // what shows: drawing is clipped to it
  Rect selRect{0, 0, 0, 0};   // the caret's rectangle (one pixel wide) when last placed
  SInt16 lineHeight = 0;      // ascent + descent + leading of the record's font
  SInt16 fontAscent = 0;
  Point selPoint{0, 0};  // the click that made the selection, local
  SInt16 selStart = 0;
  SInt16 selEnd = 0;
  SInt16 active = 0;
  UInt32 clickTime = 0;   // tick of the latest click, for double clicks
  SInt16 clickLoc = -1;   // offset of the latest click
  UInt32 caretTime = 0;   // tick the caret last blinked
  SInt16 caretState = 0;  // 1 while the caret shows
  SInt16 just = teFlushDefault;
  SInt16 teLength = 0;
  Handle hText = nullptr;  // exactly teLength bytes
  SInt16 txFont = 0;
  Style txFace = 0;
  SInt16 txMode = 1;  // srcOr
  SInt16 txSize = 0;
  GrafPtr inPort = nullptr;
  bool autoView = false;
  SInt16 crOnly = 0;  // below 0: no wrap at the destination's width (TECalText after a change)
  SInt16 nLines = 0;
  // nLines + 1 entries: the first offset of each line, then teLength.
  std::vector<SInt16> lineStarts;
  // -- styled records (TEStyleNew) --
  struct TEStyleRec* styleRec = nullptr;  // null: monostyled; owned
  bool (*clickLoop)(TERec*) = nullptr;    // TESetClickLoop
};
using TEPtr = TERec*;
using TEHandle = TERec**;
using CharsHandle = Handle;

// A record for the current port in its text state; null without a port.
TEHandle TENew(const Rect* destRect, const Rect* viewRect);
void TEDispose(TEHandle hTE);
// Replaces the text with a copy of length bytes (cut at kTEMaxLength; a
// negative length is none), selection at the end. Does not draw.
void TESetText(const void* text, SInt32 length, TEHandle hTE);
// The record's own text handle (teLength bytes); do not dispose.
CharsHandle TEGetText(TEHandle hTE);
// Recomputes the line starts after a change of rectangle or text state.
void TECalText(TEHandle hTE);
// Draws the lines that cross rUpdate (local) in the record's port, then the
// selection or the caret when active.
void TEUpdate(const Rect* rUpdate, TEHandle hTE);
// Erases box and draws the text wrapped in it, in the current port's text
// state, with the justification given.
void TETextBox(const void* text, SInt32 length, const Rect* box, SInt16 just);
void TESetSelect(SInt32 selStart, SInt32 selEnd, TEHandle hTE);
void TEActivate(TEHandle hTE);
void TEDeactivate(TEHandle hTE);
// Blinks the caret of an active record with an empty selection.
void TEIdle(TEHandle hTE);
// A typed character: backspace (8), forward delete (127), the arrows
// (28 left, 29 right, 30 up, 31 down: up and down keep the caret's
// horizontal place on the line above or below), else the byte replaces the
// selection.
void TEKey(SInt16 key, TEHandle hTE);
// A click at pt (local): places the caret, extends the selection with
// extend, selects a word on a double click. A record with a click loop
// (TESetClickLoop) then follows the mouse while the button is held.
void TEClick(Point pt, bool extend, TEHandle hTE);
// Inserts before the selection (which moves with its text); the scrap is
// untouched.
void TEInsert(const void* text, SInt32 length, TEHandle hTE);
// Removes the selection; the scrap is untouched.
void TEDelete(TEHandle hTE);
void TECut(TEHandle hTE);
void TECopy(TEHandle hTE);
// Replaces the selection with the TextEdit scrap.
void TEPaste(TEHandle hTE);
// The TextEdit scrap to the clipboard / from the clipboard's 'TEXT'.
OSErr TEToScrap();
OSErr TEFromScrap();
Handle TEGetScrapHandle();
SInt32 TEGetScrapLength();
// teFlushDefault, teCenter, teFlushRight or teFlushLeft; another value is
// ignored.
void TESetAlignment(SInt16 just, TEHandle hTE);
// Moves the text by dh, dv pixels (the destination rectangle moves) and
// redraws the view.
void TEScroll(SInt16 dh, SInt16 dv, TEHandle hTE);
// With fAuto, a change of selection or text scrolls the caret into view.
void TEAutoView(bool fAuto, TEHandle hTE);

// ---- Styled TextEdit ----
//
// A record made by TEStyleNew keeps runs of styles (font, face, size,
// colour) over its text: a table of the distinct styles with reference
// counts, the runs that point into it, and one height and ascent per line
// (the tallest style on the line). Lines break and measure as in a
// monostyled record, each character in its own run's style, so the one
// layout serves both kinds; drawing goes run by run in each run's style and
// colour. Typed and inserted text takes the style before the insertion point,
// or the style TESetStyle gave an empty selection (the null style) until the
// selection moves. The monostyled calls above work on styled records too.
//
// The style scrap ('styl', a handle of big-endian bytes as stored on the
// clipboard and in resources): a 16-bit count, then count elements of 20
// bytes: 32-bit start offset, 16-bit line height, 16-bit ascent, 16-bit font,
// 8-bit face, 8-bit pad, 16-bit size, three 16-bit colour components. A
// style table element where stored is the same less the start offset, after
// a 16-bit reference count: 18 bytes. TECut and TECopy of a styled record
// keep the selection's style scrap beside the text of the TextEdit scrap;
// TEToScrap and TEFromScrap move it as flavour 'styl'.

// TESetStyle's and TEContinuousStyle's mode bits.
enum : SInt16 {
  doFont = 1,
  doFace = 2,
  doSize = 4,
  doColor = 8,
  doAll = 15,
  addSize = 16,   // the size is added to each style's
  doToggle = 32,  // with doFace: the face bits set in every character of the range go off, else on
};

struct TextStyle {
  SInt16 tsFont = 0;
  Style tsFace = 0;
  SInt16 tsSize = 0;
  RGBColor tsColor{0, 0, 0};
};

// A style of the record's style table (host order).
struct STElement {
  SInt16 stCount = 0;  // runs using it
  SInt16 stHeight = 0;
  SInt16 stAscent = 0;
  SInt16 stFont = 0;
  Style stFace = 0;
  SInt16 stSize = 0;
  RGBColor stColor{0, 0, 0};
};

struct StyleRun {
  SInt16 startChar = 0;
  SInt16 styleIndex = 0;
};

struct TEStyleRec {
  SInt16 nRuns = 0;    // runs in use; runs has nRuns + 1 entries, the last starting at teLength + 1
  SInt16 nStyles = 0;  // entries of styleTab
  std::vector<STElement> styleTab;
  // One entry per line: its height and ascent, the tallest run's.
  std::vector<SInt16> lhTab;
  std::vector<SInt16> ascentTab;
  std::vector<StyleRun> runs;
  TextStyle nullStyle;  // the style set on an empty selection
  bool nullStyleSet = false;
};
using TEStyleHandle = TEStyleRec**;

// The style scrap ('styl') handle: stored bytes, big-endian.
using StScrpHandle = Handle;
enum : SInt32 { kScrpSTElementSize = 20, kSTElementSize = 18, kStyleScrapHeaderSize = 2 };

// One element of a style scrap, host order.
struct ScrpSTElement {
  SInt32 scrpStartChar = 0;
  SInt16 scrpHeight = 0;
  SInt16 scrpAscent = 0;
  SInt16 scrpFont = 0;
  Style scrpFace = 0;
  UInt8 scrpPad = 0;  // the byte after the face, kept as read
  SInt16 scrpSize = 0;
  RGBColor scrpColor{0, 0, 0};
};

// A styled record for the current port, its text state the first style;
// null without a port.
TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect);
// The record's style record; null for a monostyled record.
TEStyleHandle TEGetStyleHandle(TEHandle hTE);
// Sets the mode's attributes of newStyle on the selection (on the null
// style when the selection is empty); with fRedraw the lines are computed
// again and drawn, else only computed. Nothing for a monostyled record.
void TESetStyle(SInt16 mode, const TextStyle* newStyle, bool fRedraw, TEHandle hTE);
// Whether each attribute of *mode is the same over the whole selection (for
// an empty selection, the style typing would take); the bits of the ones
// that are not are cleared from *mode, the others' values go to *aStyle.
// True when every asked attribute is continuous. A monostyled record has
// one style: always true.
bool TEContinuousStyle(SInt16* mode, TextStyle* aStyle, TEHandle hTE);
// The style of the character at offset, with its line's height and ascent.
void TEGetStyle(SInt32 offset, TextStyle* theStyle, SInt16* lineHeight, SInt16* fontAscent,
                TEHandle hTE);
// A new style scrap (the caller disposes it) of the selection's styles, its
// offsets from the selection's start; for an empty selection, the one style
// typing would take. A monostyled record gives its one style.
StScrpHandle TEGetStyleScrapHandle(TEHandle hTE);
// Applies the scrap's styles to [rangeStart, rangeEnd) (offsets of the
// scrap from rangeStart; the last element runs to rangeEnd). A scrap whose
// count runs past its bytes changes nothing.
void TEUseStyleScrap(SInt32 rangeStart, SInt32 rangeEnd, StScrpHandle newStyles, bool fRedraw,
                     TEHandle hTE);
// Inserts before the selection as TEInsert, the text taking the scrap's
// styles (no scrap, or one that runs past its bytes: the style typing
// would take).
void TEStyleInsert(const void* text, SInt32 length, StScrpHandle hST, TEHandle hTE);
// TEPaste with the TextEdit scrap's styles when it holds some.
void TEStylePaste(TEHandle hTE);
// The style scrap kept with the TextEdit scrap; null when the scrap text
// came without styles. Do not dispose.
StScrpHandle TEGetScrapStyles();
// The local point of an offset at the bottom of its line, as the caret
// stands: h its left edge, v its line's top plus the line's height.
Point TEGetPoint(SInt16 offset, TEHandle hTE);
// Sum of the heights of lines startLine..endLine (0-based, clamped).
SInt32 TEGetHeight(SInt32 endLine, SInt32 startLine, TEHandle hTE);
// The height and ascent of one line (0-based); 0 past the last line.
SInt16 TEGetLineHeight(SInt32 line, TEHandle hTE);
// Scrolls the destination rectangle so the selection's end shows in the
// view, when automatic scrolling is on (TEAutoView).
void TESelView(TEHandle hTE);
// Moves the text as TEScroll, never past its first line's top or its last
// line's bottom.
void TEPinScroll(SInt16 dh, SInt16 dv, TEHandle hTE);
// Called by TEClick after each step while the button stays down; false
// ends the click.
using TEClickLoopProcPtr = bool (*)(TEPtr pTE);
using TEClickLoopUPP = TEClickLoopProcPtr;
void TESetClickLoop(TEClickLoopUPP clikProc, TEHandle hTE);
// Runs of distinct styles in [rangeStart, rangeEnd) (1 for a monostyled
// record).
SInt32 TENumStyles(SInt32 rangeStart, SInt32 rangeEnd, TEHandle hTE);

namespace platform {
// The scrap's elements; false (nothing read) when the bytes are fewer than
// its count says, or fewer than its header.
bool ReadStyleScrap(const void* bytes, SInt32 length, std::vector<ScrpSTElement>* out);
// A new handle holding the elements as a stored scrap.
StScrpHandle NewStyleScrap(const std::vector<ScrpSTElement>& elements);
// The same of one element at offset.
void ReadScrapElement(const UInt8* at, ScrpSTElement* out);
void WriteScrapElement(const ScrpSTElement& element, UInt8* at);
}  // namespace platform

namespace platform {
// The offset (a character boundary) nearest to pt in the record's layout.
SInt16 TEOffsetOfPoint(Point pt, TEHandle hTE);
// The local point (on the line's top) of an offset.
Point TEPointOfOffset(SInt16 offset, TEHandle hTE);
}  // namespace platform

namespace platform::sim {
// Empties the TextEdit scrap between test cases.
void ResetTEScrap();
}  // namespace platform::sim
