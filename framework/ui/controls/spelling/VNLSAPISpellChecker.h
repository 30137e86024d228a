// The spell checker: checks a range of an owner's text word by word with
// the loaded spelling bundle (VNLSAPISpellState.h) and lets the user act on
// each misspelled word in the spelling dialog (VNLSAPISpellingDialog.h).
// It knows nothing of the owner: it reads, selects and replaces text only
// through the owner's VNLSAPISpellCheckerCom. The text frame implements it
// for its text; anything holding Mac Roman text can.
//
// Text travels in chunks that the owner delimits (GetTextRange may give
// less than asked); the bundle sees a chunk's bytes in place. What the
// bundle answers is checked before use: a word found past the chunk is cut
// to the chunk, and only whole zero-terminated suggestions inside the work
// buffer's suggestion area are read, so a faulty bundle can never make the
// checker read, select or replace outside the text.
#pragma once

#include "framework/core/VByteString.h"
#include "framework/core/VObject.h"
#include "framework/ui/controls/spelling/SpellBundleApi.h"
#include "platform/MacTypes.h"

class VNLSAPISpellingDialog;
class VString;

// The owner's side of a check. Offsets are 0-based byte offsets into the
// owner's text. Made with a count of 1; Release deletes it at 0.
class VNLSAPISpellCheckerCom : public VObject {
 public:
  virtual SInt32 Retain() { return ++fRefCount; }
  virtual void Release() {
    if (fRefCount-- == 1) delete this;
  }
  // Replaces [start, end) by text; false when the owner could not.
  virtual bool ReplaceRange(const VString& text, SInt32 start, SInt32 end) = 0;
  // Selects (shows) [start, end).
  virtual void SelectRange(SInt32 start, SInt32 end) = 0;
  virtual void GetCheckRange(SInt32* start, SInt32* end) = 0;
  // The Mac Roman text of [start, end) or a shorter start of it.
  virtual void GetTextRange(SInt32 start, SInt32 end, VString& out) = 0;
  // Once before the dialog, once after it (completed: the range's end was
  // reached).
  virtual void BeginCheck() {}
  virtual void EndCheck(bool completed) { (void)completed; }
  virtual void Reserved() {}
  // [start, end) was checked and stays as it is.
  virtual void RangePassed(SInt32 start, SInt32 end) {
    (void)start;
    (void)end;
  }

 protected:
  ~VNLSAPISpellCheckerCom() override = default;

 private:
  SInt32 fRefCount = 1;
};

class VNLSAPISpellChecker : public VObject {
 public:
  // Retains the callback; the destructor releases it.
  explicit VNLSAPISpellChecker(VNLSAPISpellCheckerCom* callback);
  ~VNLSAPISpellChecker() override;
  VNLSAPISpellChecker(const VNLSAPISpellChecker&) = delete;
  VNLSAPISpellChecker& operator=(const VNLSAPISpellChecker&) = delete;

  // The whole check with its modal dialog; nothing without a bundle or a
  // work buffer.
  void Check();
  // Advances to the next misspelled word and selects it (automatic changes
  // are made on the way); false when the range is done.
  bool FindNextMisspelling();
  // Fills the dialog's text array with the current word's suggestions.
  void FillSuggestions(VNLSAPISpellingDialog& dialog, const char* arrayName);
  // Reports the current word as passed and steps over it.
  void SkipWord();
  // Replaces the current word by with and steps over the replacement.
  void ReplaceWord(const VString& with);

  // The current word (Mac Roman), as the dialog shows it.
  void GetCurrentWord(VString& out) const;
  VNLSAPISpellCheckerCom* GetCallback() const { return fCallback; }
  // For a check run without the dialog (Check's steps 2 and 3, and 5):
  // false when there is no bundle or no work buffer.
  bool BeginSession();
  void EndSession(bool completed);

 private:
  // Cuts what the bundle answered about the word to the chunk.
  void ClampWord();
  // The first string of the work buffer (an automatic change).
  bool FirstSuggestion(VString& out) const;

  VNLSAPISpellCheckerCom* fCallback;
  SIS fInput;
  SRS fResult;
  VMacText fChunk;
  SInt32 fPosition = 0;
  SInt32 fEnd = 0;
  bool fNeedText = true;
  // The chunk's bytes while locked.
  const UInt8* fChunkBytes = nullptr;
};
