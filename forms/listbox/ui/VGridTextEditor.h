// VGridTextEditor: the text area of a list box cell editor, a filtered text
// area (forms/entry/ui/VFilteredTextEdit.h) that also knows the kind of
// value its text turns into and the column's lists that judge it. The
// helpers below turn an array element into editing text and the edited
// text back into a value of the element's kind; the cell editors
// (VGridInputControl.h) and the grid view's commit use them.
#pragma once

#include "forms/entry/ui/VFilteredTextEdit.h"
#include "platform/MacTypes.h"

class VFrameTextEdit;
class VGridFormat;
class VString;
class VValue;

// The text-area option words of a cell editor: the ordinary one, and the
// one taken when the owner form's text encoding has both script flags set.
inline constexpr UInt32 kGridEditorOptions = 409681;
inline constexpr UInt32 kGridEditorScriptOptions = 409937;

class VGridTextEditor : public VFilteredTextEdit {
 public:
  // The filtered area's arguments without an owner object; the value kind
  // starts as text and the three lists as none.
  VGridTextEditor(VView* parent, UInt32 options, const VRect* bounds);
  ~VGridTextEditor() override;

  // 'LBTE'.
  OSType GetFrameType() const override;

  // The language type (LangValueType) the text is converted to.
  SInt32 GetValueKind() const { return fValueKind; }
  void SetValueKind(SInt32 kind) { fValueKind = kind; }
  // The column's lists (-1: none) the converted text is judged by.
  void SetLists(SInt16 choiceList, SInt16 requiredList, SInt16 excludedList) {
    fChoiceListId = choiceList;
    fRequiredListId = requiredList;
    fExcludedListId = excludedList;
  }
  SInt16 GetChoiceListId() const { return fChoiceListId; }
  SInt16 GetRequiredListId() const { return fRequiredListId; }
  SInt16 GetExcludedListId() const { return fExcludedListId; }

  // The pointer that names this area in its cell editor: cleared when the
  // area goes first (its window deletes it), so the editor never deletes
  // it twice.
  void SetOwnerSlot(VGridTextEditor** slot) { fOwnerSlot = slot; }

  // The text as entered: the whole text for dates (4) and times (11), the
  // entered characters (a mask's literals removed) for every other kind.
  void GetTextForConversion(VString& out);

 private:
  VGridTextEditor** fOwnerSlot = nullptr;
  SInt32 fValueKind = 2;
  SInt16 fChoiceListId = -1;
  SInt16 fRequiredListId = -1;
  SInt16 fExcludedListId = -1;
};

// The language type a framework value of this kind is edited as: texts
// keep text (2), numbers become reals (1), dates 4, times 11, booleans 6;
// 5 (undefined) for a value that cannot be edited as text.
SInt32 GridEditKindOfValue(const VValue& value);

// The editing text of a value: texts as they are; numbers through the
// entry filter text as their display format when it is one, else plainly;
// dates and times through the format's date and time formats.
void FormatValueForEditing(const VValue& value, const VString& entryFilterText,
                           const VGridFormat& format, VString& out);

// The value the text stands for as a value of language type valueKind
// (alpha 0, real 1, text 2, date 4, boolean 6, integer 8, longint 9, time
// 11, fixed string 24, 8-byte integer 25), or null when the text is not
// acceptable: it does not read as the kind, or the required list (-1 none)
// does not hold it, or the excluded list holds it. A text is cut to the
// kind's length (80 for alpha, 255 for a fixed string, 32,000 for text).
// The caller owns the value.
VValue* MakeValueFromText(const VString& text, SInt32 valueKind, SInt16 choiceList,
                          SInt16 requiredList, SInt16 excludedList);
