// The spelling dialog: the modal form dialog "Spelling" in which the user
// handles each word the spell checker stops on. It shows the word in
// "vWrongWord", the suggestions in "ListSuggestions" and the replacement in
// "vCorrectWord", and acts on the buttons "butIgnore", "butIgnoreAll",
// "butChange", "butChangeAll" and "butAdd" and on a double click in the
// list. It knows the form only by these names and the text only through
// its checker.
#pragma once

#include "framework/ui/views/dialogs/VDialQ7.h"

class VNLSAPISpellChecker;

class VNLSAPISpellingDialog : public VDialQ7 {
 public:
  // checker is not owned and outlives the dialog.
  explicit VNLSAPISpellingDialog(VNLSAPISpellChecker* checker);
  // True when the check reached the end of its range.
  bool IsCompleted() const { return fCompleted; }

  bool OnInit() override;
  bool OnLoad() override;
  void OnObjectEvent(const VString& objectName, SInt16 page) override;
  void OnDoubleClick(const VString& objectName, SInt16 page, SInt16 x, SInt16 y) override;

 private:
  // Shows the next misspelled word, or ends the dialog accepted.
  void NextWord();
  // The selected element of "ListSuggestions" into "vCorrectWord"; false
  // when none is selected.
  bool TakeSelectedSuggestion();

  bool fCompleted = true;
  VNLSAPISpellChecker* fChecker;
};
