// VTeTextEditor: the framework's styled text editor over TextEdit, a view
// scroller whose one scrolled view is its text zone (VTeTextZone.h), which
// holds the styled TextEdit record and does the keys, clicks, edit
// commands, drawing and the one level of undo.
//
// The editor is what owners talk to: it sets and reads text and styles,
// moves the selection, finds and replaces, switches undo, and tells its
// parent of changes (VTextEditorImp). The text is at most
// kTeTextEditorMaxLength bytes of Mac Roman; every operation that adds text
// checks the limit first and changes nothing when it would be passed.
// Offsets are byte offsets from 0. Colours are 0x00BBGGRR (red in the low
// byte); a TextEdit colour component is its byte times 257 and is read back
// through its low byte. Faces are TextEdit's face bits.
//
// A style edit is one undo step over the styles only; a text edit one step
// over text and styles. Every operation that changes text or style ends by
// marking the editor changed (SetChanged(true)), except a font, size or
// colour set to what the whole selection already has.
#pragma once

#include "framework/ui/views/VViewScroller.h"
#include "framework/ui/views/splitters/VInputFilter.h"
#include "platform/MacTypes.h"

class VString;

inline constexpr SInt32 kTeTextEditorMaxLength = 32700;

// The commands UpdateStyleCommands sets from the selection's style.
enum : SInt32 {
  kTeCommandFontName = 541,   // the font's name (a string)
  kTeCommandSize = 542,       // 600 + the size
  kTeCommandTextColor = 544,  // 0x00BBGGRR
  kTeCommandBold = 545,       // 0 or 1, the same for the three below
  kTeCommandItalic = 546,
  kTeCommandUnderline = 547,
};
// The editor's contextual menu, 'XMNU' of the framework's resources.
inline constexpr SInt16 kTeTextEditorMenuID = 540;

class VTeTextEditor : public VTextEditorImp, public VFilteredTextEditor {
 public:
  class VTeTextZone;

  // A parent switches on the scroller's offscreen scrolling and inline
  // input.
  VTeTextEditor(VView* parent, bool verticalBar, bool horizontalBar);
  // Deletes the zone unless the parent's teardown destroys it.
  ~VTeTextEditor() override;

  // -- VTextEditorImp's slots replaced --
  Handle GetTextHandle(bool wholeText) override;
  bool SetTextBytes(const char* text, SInt32 length, bool replaceAll) override;
  // -- VFrame's slots replaced --
  // The zone's: whether an undo is possible.
  bool HandlesEditCommands() override;
  // The contextual menu's commands ('XMNU' 540): the font command sets the
  // font its value names; bold, italic and underline set their face bit on
  // the selection as their command's value says (1 on), or without the
  // command toggle it; the size command's 600 + size sets the size. Every other message goes up as
  // the scroller sends it.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  // -- VFilteredTextEditor: the whole text, set and read --
  void SetWholeText(const VString& text) override;
  void GetWholeText(VString& out) override;

  // -- new virtual slots, in their order (the selection's stacks and the
  // change message are VTextEditorImp's; the base declares the operations
  // its loaders call, marked override here) --
  virtual void DeleteText(bool all);
  virtual SInt32 GetTextLength(bool whole);
  // 0 default, 1 centred, 2 right, 3 left; another value changes nothing
  // but still counts as a style edit.
  virtual void SetAlignment(SInt32 alignment);
  virtual void SetFont(SInt16 font);
  virtual void SetSize(SInt16 size);
  virtual void SetBold(bool on);
  virtual void SetItalic(bool on);
  virtual void SetUnderline(bool on);
  virtual void SetOutline(bool on);
  virtual void SetShadow(bool on);
  virtual void SetCondensed(bool on);
  virtual void SetExtended(bool on);
  virtual void SetPlain();
  // The zone's background colour (0x00BBGGRR).
  virtual void SetBackColor(UInt32 color);
  virtual void SetTextColor(UInt32 color);
  // The look handler's theme font of the kind for the window's port;
  // "Geneva" 12 plain without one. One undo step.
  virtual void SetThemeFont(SInt32 kind);
  virtual void SetFontByName(const VString& name);
  virtual void SetBackColorByKind(SInt32 kind);
  virtual void SetBackColorRGB(UInt8 red, UInt8 green, UInt8 blue);
  virtual void SetTextColorByKind(SInt32 kind);
  virtual void SetTextColorRGB(UInt8 red, UInt8 green, UInt8 blue);
  // Commands 541, 542, 544 .. 547 of this view (and their controls) take
  // the selection's style.
  virtual void UpdateStyleCommands();
  // Each getter answers whether the whole selection has one value.
  virtual bool GetFontName(VString& out);
  virtual bool GetFace(UInt8* out);
  // A size of 0 or less is reported as 9.
  virtual bool GetSize(SInt16* out);
  virtual bool GetTextColor(UInt32* out);
  // Clamped to the text. Drawn when the editor holds the target and shows,
  // else stored without drawing (and only when start <= end).
  void SetSelection(SInt32 start, SInt32 end) override;
  void GetSelection(SInt32* start, SInt32* end) override;
  virtual void ScrollToSelection();
  virtual void SelectAll();
  virtual void CollapseSelection(bool toEnd);
  // The first offset from `from` where the bytes equal `what` (as Mac
  // Roman, at most 255 bytes; longer: -1), selected when select; -1 when
  // none.
  virtual SInt32 FindText(SInt32 from, const VString& what, bool select);
  // start -1: the selection; count -1: the replacement's length. Refused
  // (false, no beep) past the limit. With a start the old selection
  // offsets come back as they were.
  virtual bool ReplaceText(SInt32 start, SInt32 count, const VString& with);
  virtual void EnableUndo();
  virtual void DisableUndo();
  virtual bool IsUndoEnabled();
  virtual void ClearUndo();
  virtual void DoUndo();
  virtual void Undo();
  // Past the limit: beep 1, false, nothing changed. Length 0 or less
  // empties the text (or the selection) and resets the theme font 6.
  bool PutTextBytes(const char* text, SInt32 length, bool replaceAll) override;
  // A new framework-memory handle with a copy of the whole text or of the
  // selected bytes; the caller disposes it.
  Handle CopyTextHandle(bool wholeText) override;
  // A style scrap (16-bit count, 20-byte elements, big-endian): whole text
  // from 0, else each element's run from its offset to the next one's.
  // False (nothing applied) when the count runs past the bytes.
  bool PutStyleScrap(const void* scrap, SInt32 length, bool wholeText) override;
  // The selection's style scrap in a new framework-memory handle.
  virtual Handle CopyStyleScrap();
  virtual bool GetFont(SInt32* out);
  virtual void SetUseInlineInput(bool use);
  // The field and HasTSMTextEdit.
  virtual bool UsesInlineInput();
  // Sets or clears one face bit on the selection (toggled, then toggled
  // again when the selection's face does not follow).
  virtual void SetFaceBit(UInt8 bit, bool on);

  // -- non-virtual --
  VTeTextZone* GetZone() const { return fZone; }

 private:
  // Runs one style change as one undo step, then adjusts, scrolls and
  // redraws as a style edit does.
  template <typename Change>
  void StyleEdit(Change change);

  VTeTextZone* fZone = nullptr;
  bool fInlineInput = false;
};
