// VInputFilter: a small object attached to a text editor frame that
// decides, key by key, which characters the user may type.
//
// The frame routes every key through FilterKey and every click through
// FilterClick while a filter is attached. The filter looks only at the
// typed character and the start of the selection; it neither parses the
// text nor checks ranges. Keys that move or delete (Tab, Return, Enter,
// the arrows, Delete, forward Delete) are never filtered. A refused key is
// answered as not handled, so it goes on along the key chain, where a menu
// shortcut may take it.
//
// The four text operations are hooks through which a filter could format
// the text it puts into its editor or read back; the numeric filters
// (VNumericInputFilters.h) pass the text through unchanged.
//
// The editors live with the controls: the native editor frame implements
// VFilteredEditFrame, the TextEdit-based editor VFilteredTextEditor. The
// frame refers to its filter without owning it; the edit box that made the
// filter deletes it.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VClic;
class VKeySwitch;
class VString;

// What a filter needs of the native editor frame it is attached to.
class VFilteredEditFrame {
 public:
  virtual ~VFilteredEditFrame() = default;
  // The offset of the first selected character (the caret's when the
  // selection is empty).
  virtual SInt32 GetSelectionStart() = 0;
  // The frame's own key handling, as without a filter: 1 when not handled.
  virtual SInt32 HandleKeyUnfiltered(const VKeySwitch& key) = 0;
  // The frame's own click handling, as without a filter.
  virtual bool ClickUnfiltered(VClic* clic) = 0;
  // The text engine's whole text: replaced, and read from 0 to the end.
  virtual void SetEngineText(const VString& text) = 0;
  virtual void GetEngineText(VString& out) = 0;
};

// What a filter needs of a TextEdit-based editor: its whole text.
class VFilteredTextEditor {
 public:
  virtual ~VFilteredTextEditor() = default;
  virtual void SetWholeText(const VString& text) = 0;
  virtual void GetWholeText(VString& out) = 0;
};

class VInputFilter : public VObject {
 public:
  VInputFilter() = default;
  ~VInputFilter() override;

  // -- the virtual slots, in their order --
  // Puts the text into the editor (its own set-text operation).
  virtual void SetEditorText(const VString& text, VFilteredTextEditor* editor);
  // Reads the editor's whole text.
  virtual void GetEditorText(VFilteredTextEditor* editor, VString& out);
  // Puts the text into the native editor frame; the frame calls this
  // whenever its text is set while the filter is attached.
  virtual void SetNativeEditorText(const VString& text, VFilteredEditFrame* frame);
  // Reads the frame's whole text.
  virtual void GetNativeEditorText(VString& out, VFilteredEditFrame* frame);
  // The entry mask, or null: no filter of this program uses one.
  virtual const VString* GetMask();
  // Without a mask every position is editable: both leave it unchanged.
  virtual void NextEditablePosition(SInt32* position);
  virtual void PreviousEditablePosition(SInt32* position);
  // Whether *ch may be typed with the selection starting at position (a
  // position below 0 counts as 0). A filter may replace *ch.
  virtual bool IsCharAccepted(UniChar* ch, SInt32 position) = 0;

  // -- non-virtual --
  // In place of the frame's own key handling; the answer is that of
  // VFrame::HandleKey (1: not handled, the key goes on).
  SInt32 FilterKey(const VKeySwitch& key, VFilteredEditFrame* frame);
  // In place of the frame's own click handling: the click goes to the
  // editor as without a filter.
  bool FilterClick(VClic* clic, VFilteredEditFrame* frame);
  // Whether the key is one that is never filtered.
  static bool IsNeverFiltered(const VKeySwitch& key);
};

// The filter of an edit box's filter code: -1 integer, -2 positive
// integer, -3 real, -4 positive real; null for every other code. The
// caller owns the filter.
VInputFilter* NewInputFilterForCode(SInt32 code);
