// Styled text boxes: measuring and drawing a styled text in a rectangle
// without an editable field (a label, a cell's content, a button title).
//
// Two program-wide windowless text frames serve every request, one single
// line and one multi-line, so that no text object is made per label or
// cell: each request loads its text and style into one of them, lays the
// text out in the box and either answers its size or draws it through a
// painter (or into the current port without one). A text too wide for its
// box can be shortened, ending with "...".
//
// The frames exist from the framework's start (CreateSharedTextFrames, run
// by the controls' start hook) to its end (DisposeSharedTextFrames); before
// and after, every request returns at once. One request at a time, on the
// main thread.
#pragma once

#include "framework/core/VLookHandler.h"
#include "framework/system/VShape.h"
#include "platform/MacTypes.h"

class VFrameTextEdit;
class VIntlMgr;
class VPainter;
class VString;

// The options of the shared frames: single line scrolling vertically and
// transparent; multi-line, word-wrapped, scrolling vertically, transparent.
constexpr UInt32 kSharedSingleLineFrameOptions = 0x44;
constexpr UInt32 kSharedMultiLineFrameOptions = 0x80045;

// The box operations' justification (0 left, 1 centre, 2 right, others the
// frame's default) and vertical alignment (0 top, 1 centre, 2 bottom).
enum : SInt32 {
  kBoxJustifyLeft = 0,
  kBoxJustifyCentre = 1,
  kBoxJustifyRight = 2,
};
enum : SInt32 {
  kBoxAlignTop = 0,
  kBoxAlignCentre = 1,
  kBoxAlignBottom = 2,
};

// A text style as taken from a painter or from the current port.
struct StyledTextBoxStyle {
  SInt16 font = 0;
  SInt16 size = 0;  // points; 0 stands for 12
  PackedRGB color{};
  bool bold = false, italic = false, underline = false, outline = false;
  // Always equal: the box holds more than one and a half lines.
  bool wordWrap = false, multiLine = false;
};

// Makes both frames when they do not exist; the multi-line one becomes the
// current one.
void CreateSharedTextFrames();
// Deletes both frames when they exist.
void DisposeSharedTextFrames();
// Whether the frames exist.
bool HasSharedTextFrames();
// The frame of the request in progress, or of the last one; null while the
// frames do not exist.
VFrameTextEdit* GetCurrentSharedFrame();
// The single-line and multi-line frames; null while they do not exist.
VFrameTextEdit* GetSharedSingleLineFrame();
VFrameTextEdit* GetSharedMultiLineFrame();

// The style of the painter (or, without one, of the current port), with
// multiLine and wordWrap set when one and a half lines of the font are less
// than the box's height and singleLine is false. False, with out untouched,
// while the frames do not exist.
bool GetTextStyle(VPainter* painter, SInt32 boxHeight, StyledTextBoxStyle& out, bool singleLine);

// The size of the text laid out in the box; shortened with "..." when
// truncate is set and it is wider than the box. centreVertically measures
// it again in a box of its height centred in the given one. Outputs
// untouched while the frames do not exist.
void MeasureStyledTextBox(VPainter* painter, const VString& text, SInt32 justification,
                          const VRect& box, bool truncate, SInt32* width, SInt32* height,
                          bool centreVertically, bool singleLine);

// Draws the text laid out in the box, placed vertically by alignment (or
// centred on its own height with centreVertically), shortened as
// MeasureStyledTextBox does. A manager gives the frame its dialect (and the
// right-to-left direction of its script); without one, dialect 0's.
// printing says whether the drawing goes to the printer. Nothing while the
// frames do not exist.
void DrawStyledTextBox(VPainter* painter, const VString& text, SInt32 justification,
                       SInt32 verticalAlignment, const VRect& box, bool truncate, bool printing,
                       bool centreVertically, VIntlMgr* intlMgr, bool singleLine);

// Shortens the text in place to the most characters that, followed by
// "...", fit the width in the current frame's style with the font (102
// draws bullets); at least one character stays. Unchanged while the frames
// do not exist.
void TruncateWithEllipsis(VString& text, SInt32 width, SInt16 fontNumber);
