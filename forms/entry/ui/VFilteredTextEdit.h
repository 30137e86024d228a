// VFilteredTextEdit: the enterable text area of the text engine (a
// VFrameTextEdit) with an entry filter (forms/entry/EntryFilters.h). It
// keeps a compiled filter of its own, or uses the one of the form object it
// serves, and holds the mask or the character filter while the user types,
// clicks, pastes or drops text and while the program puts a value in.
//
// The filter in force is the owner object's compiled filter when there is
// an owner, else the area's own (SetEntryFilter).
#pragma once

#include <vector>

#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "platform/MacTypes.h"

namespace forms {
class VFormObject;
}
class VString;

class VFilteredTextEdit : public VFrameTextEdit {
 public:
  // The base's four arguments; owner: the form object whose filter the
  // area follows, or null.
  VFilteredTextEdit(VView* parent, UInt32 options, const VRect* bounds, const void* extra,
                    forms::VFormObject* owner);
  // Frees the own filter when SetEntryFilter made it.
  ~VFilteredTextEdit() override;

  // Replaces the own filter by the compiled text (cut to 255 characters);
  // a filter with a mask shows its mask text. An empty text removes the
  // own filter and leaves the text as it is.
  void SetEntryFilter(const VString& filterText);
  // The byte that receives, on the next replace, 1 when the text went
  // through a mask and 0 otherwise; cleared after use.
  void SetMaskResultPointer(UInt8* result) { maskResult = result; }
  // The entered characters (with a mask only those at placeholder
  // positions); answers their count.
  SInt32 GetEnteredText(VString& out);

  // The compiled filter in force (the owner's or the own), or null.
  Handle GetFilterInForce() const;
  forms::VFormObject* GetOwnerObject() const { return ownerObject; }

  // 1 when the key was refused or only moved the caret, 2 when a mask
  // became full or the caret was outside every segment, else the base key
  // handling's answer.
  SInt32 HandleKey(const VKeySwitch& key) override;
  // With a mask nothing; with a character filter the clipboard's 'TEXT'
  // keeps only the allowed characters; without a filter the base paste.
  void Paste() override;
  void InsertTextAt(const VString& text, SInt32 offset, bool keepUserSelection, SInt32 ignored,
                    bool forceSelect) override;
  // The base click, then the mask's caret rule.
  bool ClickText(VClic* clic) override;
  // With a mask the text is laid into the placeholder positions.
  void ReplaceSelection(const VString& text, bool replaceSelection) override;

 private:
  // The whole text as 8-bit text, and a text put in its place (whole, or
  // the selection) through the base replace.
  std::vector<UInt8> GetMacText();
  void ReplaceWithMacText(const std::vector<UInt8>& bytes, bool replaceSelection);
  // Selects the one character at c and keeps c as the filter's caret.
  void SelectMaskPosition(Handle filter, SInt32 c);
  // Keeps the bytes the character filter allows and puts them in place of
  // the selection; nothing when none is left.
  void InsertThroughCharacterFilter(Handle filter, const std::vector<UInt8>& bytes);

  Handle ownFilter = nullptr;
  UInt8 ownsFilter = 0;
  UInt8* maskResult = nullptr;
  forms::VFormObject* ownerObject = nullptr;
};
