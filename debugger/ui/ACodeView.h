// ACodeView: the debugger window's view of the method a stopped process is
// in.
//
// The view shows the method's lines as tokenized code in the code font,
// each line indented by its control structure and drawn token by token in
// its syntax colours, plus one line for the end of the method. A margin
// left of the text holds each line's breakpoint mark and the arrow at the
// line that runs next. In it the user sets and removes breakpoints by
// clicking the margin, drags the arrow (only in the newest level of the
// call chain) to choose the next line, points at a name to see its value in
// a tip, selects text of one line to copy it, drag it to a watch list or
// retype the line, and scrolls with the two scrollers and the wheel.
//
// The "frame" the view shows is the interpreter's run of the method
// (language::MethodRunState): its current line, its lines (each starting
// with its marker word: 0 none, a breakpoint id, -3 a step-out stop), its
// line count, its end-of-method marker and the default table that turns
// tokens into text. The view writes the current line when the arrow is
// dropped, the markers it changes by margin clicks and a rewritten line.
//
// Two TextEdit records serve the text: the hover editor holds the line under
// the mouse for hit tests and is rebuilt when the mouse moves to another
// line; once the user selects text in it, it becomes the line editor and
// draws that line itself until the next click elsewhere, a rewrite or a new
// frame. TextEdit here is monostyled, so a line shown by the line editor
// lacks its syntax colours.
#pragma once

#include <string>

#include "debugger/ui/AView.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextEdit.h"
#include "platform/draw/TextMetrics.h"

namespace language {
struct MethodRunState;
class AWatch;
}  // namespace language

namespace debugger {

inline constexpr OSType kCodeViewKind = 'code';

// Messages the view takes through DoMessage.
inline constexpr SInt32 kArmLineEditMessage = 100;     // the next 101 may rewrite a line
inline constexpr SInt32 kCommitLineEditMessage = 101;  // rewrite the edited line
inline constexpr SInt32 kDisarmLineEditMessage = 102;
// The command the view sends its owner for a Command-click in the selected
// text: the owner adds the selection as a watch.
inline constexpr SInt32 kAddSelectionAsWatchCommand = 26;

// Pictures and texts.
inline constexpr SInt16 kCodeArrowIcon = 852;
inline constexpr SInt16 kBreakMarginCursor = 851;  // 'crsr'
inline constexpr SInt16 kCodeTipTexts = 104;       // 'STR#': the tip's middle word
inline constexpr SInt16 kCodeTipMiddleItem = 23;

// Geometry (pixels).
inline constexpr SInt16 kCodeTextInset = 27;    // text left = bounds.left + 27
inline constexpr SInt16 kCodeSeparatorAt = 24;  // separator at bounds.left + 24
inline constexpr SInt16 kCodeMarkSize = 12;     // mark and arrow squares
inline constexpr SInt16 kCodeHorizontalRange = 15000;
inline constexpr SInt16 kCodeMinimumDrawSize = 20;
// Past this many ticks, a press held on a token drags its text.
inline constexpr UInt32 kTokenHoldTicks = 29;

// The indentation walk over the first token of each line: `running` is the
// level carried from line to line; answers the level the line itself shows
// (never below 0) and leaves in *running the level of the lines after it.
SInt16 IndentForFirstToken(UInt8 kind, SInt16* running);

class ACodeView : public AView {
 public:
  explicit ACodeView(language::MethodRunState* frame = nullptr);
  ~ACodeView() override;

  bool DoMessage(SInt32 message, MsgWord word1 = 0, MsgWord word2 = 0) override;
  void DrawContent() override;
  bool AdjustCursor(Point point) override;
  bool Idle() override { return true; }
  void Click(Point point, UInt16 modifiers, bool mouseUp) override;
  void MouseDragged(Point point) override;
  void WheelMoved(SInt32 delta, UInt16 modifiers) override;
  void BeginDrag(Point point, ADropDataHandler* drag) override;
  bool GetDragData(OSType flavor, Ptr* data, SInt32* size) override;
  bool Scrolled(SInt16 part, SInt32 oldValue, SInt32* newValue, bool horizontal) override;
  void SetBounds(const Rect& rect, bool redraw) override;
  bool Clicked(Point point, UInt16 modifiers) override;
  bool CanDraw() override;

  // Shows a frame (or none): drops the line editor, reloads the font, puts
  // the arrow at the frame's current line, lays out centred, notes whether
  // the frame is the newest level of the running process's chain, and
  // invalidates.
  void SetFrame(language::MethodRunState* frame);
  language::MethodRunState* GetFrame() const { return frame; }
  // Line count, visible lines and the first line shown (centred on the
  // arrow when asked); then the scrollers.
  void Layout(bool centre);

  // The indentation level line n (1-based) is shown at.
  SInt16 IndentLevel(SInt16 line);
  // The line at a point; *outside is set when the point lies above or below
  // the lines shown.
  SInt16 LineAt(Point point, bool* outside);
  // The watch item of the token under the point on a line (and the
  // rectangle of the tokens it covers); null when none. The caller deletes
  // the item.
  language::AWatch* TokenAt(Point point, SInt16 line, Rect* rect);
  // A TextEdit record in the code font holding the line's text as shown
  // (two spaces per indentation level, then the tokens); null when none.
  TEHandle BuildLineEditor(SInt16 line);
  // A click in the text of a line.
  void ClickText(Point point, SInt16 line, UInt16 modifiers);
  // Rewrites the edited line from the line editor's text. A text that does
  // not tokenize leaves the line as it was.
  void CommitLineEdit();
  // The hover tip for a point of the text rectangle.
  void ShowHoverTip(Point point);

  // The text of a line as the user reads it (indentation included; for the
  // end-of-method line an empty text); empty for a line outside the method.
  std::string LineText(SInt16 line);
  // The line editor's selected text; empty when nothing is selected.
  std::string SelectedText() const;
  // Where the line editor's selection shows (empty without one).
  Rect SelectionRect() const;

  // Geometry.
  SInt16 LineHeight() const;
  Rect TextRect() const;
  Rect MarkRect(SInt16 line) const;
  Rect ArrowRect(SInt16 line) const;
  // The line's marker word (the end-of-method marker for the last line).
  SInt16 LineMarker(SInt16 line) const;
  bool ArrowDragging() const { return draggingArrow; }

  void DropHoverEditor();
  void DropLineEditor();

  SInt16 arrowLine = 0;
  SInt16 firstLine = 0;
  SInt16 visibleLines = 10;
  SInt16 lineCount = 0;
  SInt16 horizontalRange = kCodeHorizontalRange;
  SInt16 horizontalOffset = 0;
  language::MethodRunState* frame = nullptr;
  SInt16 textSize = 0;
  SInt16 textFont = 0;
  FontInfo fontInfo = {0, 0, 0, 0};
  TEHandle hoverEditor = nullptr;
  SInt16 hoverLine = -1;
  TEHandle lineEditor = nullptr;
  SInt16 editedLine = -1;
  bool isTopFrame = false;
  bool editArmed = false;

 private:
  void LoadFont();
  void DrawLine(SInt16 line, SInt16 level);
  void DrawArrow(SInt16 line);
  void DrawMark(SInt16 line);
  void EraseArrow(SInt16 line);
  void SetLineMarker(SInt16 line, SInt16 marker);
  Handle LineHandle(SInt16 line) const;
  Point LineTextOrigin(SInt16 line, SInt16 level) const;
  void PlaceEditor(TEHandle te, SInt16 line) const;
  bool InSelection(Point point) const;
  void ScrollByLine(SInt16 direction);
  void UpdateScrollers();
  void RedrawLine(SInt16 line);
  void RedrawAll();
  void TakeHoverAsLineEditor(SInt16 line);
  bool RunBreakDialog(SInt32 id);

  bool draggingArrow = false;
  // The characters of the tokens TokenAt found last, in the hover editor.
  SInt16 tokenStart_ = 0;
  SInt16 tokenEnd_ = 0;
  Rect dragOutline_ = {0, 0, 0, 0};
};

}  // namespace debugger
