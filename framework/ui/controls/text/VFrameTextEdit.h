// VFrameTextEdit: the framework's styled Unicode text field, a frame that
// shows and edits one text through its text object record (MLTEText.h).
// Geometry in the parent's coordinates becomes the engine's rectangle in
// window coordinates; strings become UTF-16 through the frame's
// international manager; the public option word (kFrameText... below) maps
// onto the record's option indexes; keys come through the framework's key
// path (HandleKey, then MLTEHandleKey). `changed` is set by every user edit
// and cleared only by the owner.
//
// Also here: VNoDrawFrameTextEdit, which suppresses the frame's drawing
// while it lives, VFrameTextEditDropInfo, what a drop handler receives, and
// VFrameTextEditSpellCheckerCom, the frame's side of the spell checker.
#pragma once

#include "framework/core/VLookHandler.h"
#include "framework/ui/controls/spelling/VNLSAPISpellChecker.h"
#include "framework/ui/controls/text/MLTEText.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "framework/ui/views/VFrame.h"
#include "platform/ui/Drag.h"

class VIntlMgr;
class VString;
class VFrameTextEdit;

// The public option word.
enum : UInt32 {
  kFrameTextMultiLine = 0x1,
  kFrameTextVScrollBar = 0x2,
  kFrameTextScrollsVertically = 0x4,
  kFrameTextHScrollBar = 0x8,
  kFrameTextScrollsHorizontally = 0x10,
  kFrameTextTransparent = 0x40,
  kFrameTextPassword = 0x200,
  kFrameTextReadOnly = 0x400,
  kFrameTextSelectionAlwaysShown = 0x4000,
  kFrameTextEnterable = 0x20000,
  kFrameTextVisible = 0x40000,
  kFrameTextWordWrap = 0x80000,
  kFrameTextStyled = 0x200000,
  kFrameTextDragAndDrop = 0x400000,
  kFrameTextNoDraw = 0x800000,
};

inline constexpr SInt16 kPasswordFontNumber = 102;

class VFrameTextEditDropInfo {
 public:
  VFrameTextEditDropInfo() = default;
  ~VFrameTextEditDropInfo();
  VFrameTextEditDropInfo(const VFrameTextEditDropInfo&) = delete;
  VFrameTextEditDropInfo& operator=(const VFrameTextEditDropInfo&) = delete;

  SInt32 GetOffset() const { return offset; }
  // Kind 2 as UTF-16, kind 3 as 8-bit text of character set 0.
  void GetText(VString& out) const;

  SInt32 offset = 0;
  UInt8* data = nullptr;  // the dropped bytes and two zero bytes; owned
  SInt32 length = 0;
  SInt32 kind = 0;  // 2 UTF-16, 3 8-bit text
  bool fromSameSource = false;
  UInt8 dropFlags[3] = {0, 0, 0};  // Shift, Option, Command
};

using VFrameTextEditDropHandler = SInt32 (*)(VFrameTextEdit* frame, VFrameTextEditDropInfo* info,
                                             void* refCon);

class VFrameTextEdit : public VFrame {
 public:
  // `extra` is accepted and not used.
  VFrameTextEdit(VView* parent, UInt32 options, const VRect* bounds, const void* extra = nullptr);
  ~VFrameTextEdit() override;

  // -- VFrame's slots --
  void MoveTo(SInt32 h, SInt32 v, bool redraw) override;
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  void Draw(VPainter* painter) override;
  SInt32 HandleKey(const VKeySwitch& key) override;
  void MarkModified(SInt32 value) override;
  void ResignTarget(VFrame* newTarget) override;
  void BecomeTarget() override;
  void Idle(bool eventPending) override;
  // Entering (phase 0) makes the frame's screen rectangle the drag's target
  // rectangle; then the text object's drag tracking.
  void DrawDragFeedback(VDragger* dragger, const VPoint& point, SInt32 phase, VPainter* painter,
                        void* data) override;
  bool CanAcceptDrag(VDragger* drag, void* data) override;
  void ReceiveDrop(VDragger* dragger, const VPoint& point, void* data) override;
  VDragDropProperties* GetDragDropProperties() override;

  // -- its own slots, in their order --
  // The characters read; a range starting past the end gives "" and 0.
  virtual SInt32 GetTextRange(VString& out, SInt32 start, SInt32 end);
  virtual void Cut();
  virtual void Copy();
  virtual void Paste();
  virtual void Undo();
  using VFrame::CanUndo;
  virtual bool CanUndo();
  virtual void Redo();
  virtual bool CanRedo();
  virtual void Clear(bool wholeText);
  // keepUserSelection without forceSelect moves the selected text to the
  // offset (a drop inside the field).
  virtual void InsertTextAt(const VString& text, SInt32 offset, bool keepUserSelection,
                            SInt32 ignored, bool forceSelect);
  virtual bool ClickText(VClic* clic);
  virtual void SetFocus(bool on);
  virtual void AdjustCursor();
  // The selected characters as the program draws them, on white, in an
  // image as large as the frame less its scroll bars (16 each); null when
  // no image could be made. The caller releases it.
  virtual CGImageRef MakeDragImage();
  virtual void ReplaceSelection(const VString& text, bool replaceSelection);

  void SetText(const VString& text, bool replaceSelection) {
    ReplaceSelection(text, replaceSelection);
  }
  // The bytes as Mac Roman text (character set 0).
  void SetMacText(const UInt8* bytes, SInt32 count, bool replaceSelection);
  void GetSelection(SInt32* start, SInt32* end);
  void SetSelection(SInt32 start, SInt32 end);
  void SelectAll();
  void ScrollToSelection(bool useEnd, bool horizontally, bool vertically);
  SInt32 GetFirstVisibleOffset();
  // (h, v) relative to the frame; -1 when no character is there.
  SInt32 PointToOffset(SInt32 h, SInt32 v);
  void OffsetToPoint(SInt32 offset, SInt32* h, SInt32* v);
  // The string's size as the frame would lay it out; without one, the
  // frame's own text.
  void MeasureText(SInt32* width, SInt32* height, const VString* text);
  // Draws the string (none: the frame's own text) laid out in the rectangle
  // of the painter's port (moved by its local origin less its origin), or of
  // the current port without a painter. Printing draws the same way: the
  // program has no print text switch.
  void DrawStyledText(VPainter* painter, const VRect& rect, bool printing, const VString* text);
  // The same with the string as count UTF-16 units (none: the frame's own
  // text), for callers that hold them already.
  void DrawStyledUnits(VPainter* painter, const VRect& rect, const UniChar* units, UInt32 count);
  // Takes the manager of the dialect instead of the current one.
  void SetTextEncoding(SInt32 dialect);

  // Options by public bit: SetOption answers the engine's result (non-zero
  // for a value that is not one bit of the word); TestOption 0 for those.
  SInt32 SetOption(UInt32 bit, bool value);
  SInt32 TestOption(UInt32 bit);
  void SetOptionFlags(UInt32 word);
  // Every option but word wrap.
  UInt32 GetOptionFlags();
  static UInt32 MakeCreationFlags(UInt32 options);

  // Targets: 0 the whole text, 1 the selection; others do nothing.
  void SetFont(SInt16 fontNumber, SInt32 target);
  void SetFontSize(SInt32 points, SInt32 target);
  void SetBold(bool on, SInt32 target);
  void SetItalic(bool on, SInt32 target);
  void SetUnderline(bool on, SInt32 target);
  void SetOutline(bool on, SInt32 target);  // no visible effect
  void SetPlainStyle(SInt32) {}             // accepted, no effect
  void SetTextColor(PackedRGB color, SInt32 target);
  // 16-bit channels reduced to 8 (divided by 257).
  void SetTextRGBColor(const RGBColor& color, SInt32 target);
  // 0 with *out set, or 1 for a mixed style (out untouched).
  SInt32 GetBold(SInt16* out, SInt32 target);
  SInt32 GetItalic(SInt16* out, SInt32 target);
  SInt32 GetUnderline(SInt16* out, SInt32 target);
  // 1 left, 2 right, 3 centre, others the default (0).
  void SetJustification(SInt32 j, bool force);
  SInt32 GetJustification();
  void SetBackgroundColor(PackedRGB color);
  void SetBackgroundRGBColor(const RGBColor& color);
  // The data-entry layer's calls that change nothing.
  VFrameTextEdit* IgnoreValue(SInt16, SInt32) { return this; }
  VFrameTextEdit* IgnoreFlag(bool) { return this; }
  VFrameTextEdit* IgnorePointer(void*) { return this; }
  VFrameTextEditDropHandler SetDropHandler(VFrameTextEditDropHandler handler, void* refCon);
  void SetMultiLine(bool multi);
  void CheckSpelling();

  MLTEText* GetTextObject() const { return textObject; }
  bool IsChanged() const { return changed; }
  void SetChanged(bool value) { changed = value; }
  VIntlMgr* GetIntlMgr() const { return intlMgr; }

 private:
  void UpdateEngineRect();
  std::vector<UniChar> ToUnits(const VString& text) const;
  static SInt32 EngineDrop(MLTEText* t, const void* data, UInt64 byteCount, SInt32 kind,
                           Point where, bool fromSameSource, const DragDropInfo* info,
                           void* refCon);

  MLTEText* textObject = nullptr;
  SInt32 savedTransparent = 0;
  bool changed = false;
  VFrameTextEditDropHandler dropHandler = nullptr;
  void* dropHandlerRefCon = nullptr;
  SInt32 justification = -1;
  VDragDropProperties dragProperties;
  WindowRef window = nullptr;
  VIntlMgr* intlMgr = nullptr;
};

// Suppresses every redraw of the frame while it lives; nests.
class VNoDrawFrameTextEdit {
 public:
  explicit VNoDrawFrameTextEdit(VFrameTextEdit* frame);
  ~VNoDrawFrameTextEdit();
  VNoDrawFrameTextEdit(const VNoDrawFrameTextEdit&) = delete;
  VNoDrawFrameTextEdit& operator=(const VNoDrawFrameTextEdit&) = delete;

 private:
  SInt32 savedNoDraw = 0;
  VFrameTextEdit* frame = nullptr;
};

class VFrameTextEditSpellCheckerCom : public VNLSAPISpellCheckerCom {
 public:
  explicit VFrameTextEditSpellCheckerCom(VFrameTextEdit* frame) : frame_(frame) {}
  bool ReplaceRange(const VString& text, SInt32 start, SInt32 end) override;
  void SelectRange(SInt32 start, SInt32 end) override;
  void GetCheckRange(SInt32* start, SInt32* end) override;
  // At most 32,000 characters from start; a unit above 255 reads '*'; a
  // chunk of 31,999 characters or more is cut after its last sentence end
  // (return, '!', '.', '?').
  void GetTextRange(SInt32 start, SInt32 end, VString& out) override;
  void BeginCheck() override;
  void EndCheck(bool completed) override;

 protected:
  ~VFrameTextEditSpellCheckerCom() override = default;

 private:
  VFrameTextEdit* frame_;
  SInt32 savedSelectionShown_ = 0;
};

// The UTF-16 units of a string as the text frames hand it to the text
// object, read in one pass when the string keeps its text so.
std::vector<UniChar> TextFrameUnits(const VString& text);

// Whether a frame is a text frame; what the text drop locator asks
// (VDropFrameLocatorVFrameTextEdit::SetTextEditTest, installed by
// InstallTextFrameDropTest at the controls' start).
bool IsFrameTextEdit(const VFrame* frame);
void InstallTextFrameDropTest();
