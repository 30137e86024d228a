/*
 * Runs the user's side of a spelling check: each misspelled word is shown in the form, and a
 * button or a double click settles it before the next one is fetched. OnInit looks for the first
 * word and answers false when there is none, while OnLoad fills the form. The handlers act on the
 * current word and go through NextWord, which refills the form or accepts the dialog. The checker
 * holds the position in the text, and the spelling state supplies the session and the personal
 * dictionary.
 */
#include "framework/ui/controls/spelling/VNLSAPISpellingDialog.h"

#include <cstring>

#include "framework/core/VByteString.h"
#include "framework/ui/controls/spelling/VNLSAPISpellChecker.h"
#include "framework/ui/controls/spelling/VNLSAPISpellState.h"

namespace {

constexpr const char* kWrongWord = "vWrongWord";
constexpr const char* kCorrectWord = "vCorrectWord";
constexpr const char* kSuggestions = "ListSuggestions";

// A Mac Roman word as the zero-terminated bytes a bundle takes.
std::string Bytes(const VString& text) {
  VMacText mac(text);
  const char* p = static_cast<const char*>(mac.LockBuffer());
  std::string out(p, size_t(mac.GetLength()));
  mac.UnlockBuffer();
  return out;
}

void AddToDictionary(UInt16 id, const VString& word, const VString* replacement) {
  SpellAddUserProc add = SpellAddEntry();
  // Without a resolved entry nothing is recorded, and the handlers still move on to the next word.
  if (!add) return;
  std::string w = Bytes(word);
  // The local strings keep the bytes alive and writable during the call. An empty replacement
  // still goes over as a pointer to a zero byte; null is kept for no replacement at all.
  std::string r = replacement ? Bytes(*replacement) : std::string();
  (void)add(GetSpellState().session, id, reinterpret_cast<uint8_t*>(w.data()),
            replacement ? reinterpret_cast<uint8_t*>(r.data()) : nullptr);
}

}  // namespace

VNLSAPISpellingDialog::VNLSAPISpellingDialog(VNLSAPISpellChecker* checker)
    : VDialQ7(nullptr, "Spelling", true), fChecker(checker) {}

bool VNLSAPISpellingDialog::OnInit() {
  ClearStringArray(kSuggestions);
  SetText(kWrongWord, VMacText());
  SetText(kCorrectWord, VMacText());
  // A word found is pending until the user acts on it, even when the form
  // then fails to open.
  const bool found = fChecker->FindNextMisspelling();
  // When nothing is found, fCompleted keeps its initial true, so a text without misspellings
  // counts as completed.
  if (found) fCompleted = false;
  return found;
}

bool VNLSAPISpellingDialog::OnLoad() {
  fCompleted = false;
  VMacText word;
  fChecker->GetCurrentWord(word);
  SetText(kWrongWord, word);
  fChecker->FillSuggestions(*this, kSuggestions);
  VMacText first;
  // List elements count from 1, which is why 0 or less means no selection in
  // TakeSelectedSuggestion.
  GetArrayText(kSuggestions, 1, first);
  SetText(kCorrectWord, first);
  return true;
}

void VNLSAPISpellingDialog::NextWord() {
  if (fChecker->FindNextMisspelling()) {
    (void)OnLoad();
  } else {
    fCompleted = true;
    Accept();
  }
}

bool VNLSAPISpellingDialog::TakeSelectedSuggestion() {
  const SInt32 selected = GetSelectedIndex(kSuggestions);
  if (selected <= 0) return false;
  VMacText text;
  GetArrayText(kSuggestions, selected, text);
  SetText(kCorrectWord, text);
  return true;
}

void VNLSAPISpellingDialog::OnObjectEvent(const VString& objectName, SInt16 /*page*/) {
  const SpellState& state = GetSpellState();
  VMacText word;
  fChecker->GetCurrentWord(word);
  if (objectName.CompareCStringExact("butIgnore") == 0) {
    fChecker->SkipWord();
    NextWord();
  } else if (objectName.CompareCStringExact("butIgnoreAll") == 0) {
    AddToDictionary(kSpellIgnoreList, word, nullptr);
    fChecker->SkipWord();
    NextWord();
  } else if (objectName.CompareCStringExact("butChange") == 0) {
    VMacText with;
    GetText(kCorrectWord, with);
    fChecker->ReplaceWord(with);
    NextWord();
  } else if (objectName.CompareCStringExact("butChangeAll") == 0) {
    VMacText with;
    GetText(kCorrectWord, with);
    // The pair is keyed by the word fetched before ReplaceWord changes the text.
    AddToDictionary(kSpellChangeList, word, &with);
    fChecker->ReplaceWord(with);
    NextWord();
  } else if (objectName.CompareCStringExact("butAdd") == 0) {
    // Without a personal dictionary the word is not stored but still skipped, so the dialog moves
    // on.
    if (state.session != 0 && state.personalDictionary != 0)
      AddToDictionary(state.personalDictionary, word, nullptr);
    fChecker->SkipWord();
    NextWord();
  } else if (objectName.CompareCStringExact(kSuggestions) == 0) {
    (void)TakeSelectedSuggestion();
  }
}

void VNLSAPISpellingDialog::OnDoubleClick(const VString& objectName, SInt16 /*page*/, SInt16,
                                          SInt16) {
  if (objectName.CompareCStringExact(kSuggestions) != 0 || !TakeSelectedSuggestion()) return;
  VMacText with;
  GetText(kCorrectWord, with);
  fChecker->ReplaceWord(with);
  NextWord();
}
