/*
 * Walks a range of the owner's text with the bundle's check call, keeping two cursors in step:
 * fPosition in the owner's text and fInput.next in a locked chunk of it. BeginSession must succeed
 * before a word can be found, and EndSession gives back what it took. When FindNextMisspelling
 * returns true, the word at both cursors is current, with its length in fResult; SkipWord or
 * ReplaceWord must step over it before the next search. FillSuggestions and GetCurrentWord work on
 * that same word in between. Finding and suggesting share fResult and its one work buffer.
 */
#include "framework/ui/controls/spelling/VNLSAPISpellChecker.h"

#include <cstring>

#include "framework/core/VString.h"
#include "framework/ui/controls/spelling/VNLSAPISpellState.h"
#include "framework/ui/controls/spelling/VNLSAPISpellingDialog.h"
#include "platform/Memory.h"

namespace {

// The index at which the dialog layer appends an element.
constexpr SInt32 kAppendIndex = 10000;

// Positions are Mac Roman byte offsets, so a replacement is measured after conversion to that
// encoding.
SInt32 MacLength(const VString& text) { return VMacText(text).GetLength(); }

}  // namespace

VNLSAPISpellChecker::VNLSAPISpellChecker(VNLSAPISpellCheckerCom* callback) : fCallback(callback) {
  if (fCallback) fCallback->Retain();
}

VNLSAPISpellChecker::~VNLSAPISpellChecker() {
  // Matters only for a session begun and never ended; EndSession leaves both pointers null.
  if (fChunkBytes) fChunk.UnlockBuffer();
  if (fResult.buffer) DisposePtr(reinterpret_cast<Ptr>(fResult.buffer));
  if (fCallback) fCallback->Release();
}

// The steps that can fail come before BeginCheck, so after false the owner has heard nothing and
// EndSession must not be called.
bool VNLSAPISpellChecker::BeginSession() {
  if (!fCallback || !EnsureSpellState() || !SpellSessionReady()) return false;
  fInput = SIS();
  fResult = SRS();
  fResult.areaSize = kSpellSuggestionArea;
  fResult.buffer = reinterpret_cast<uint8_t*>(NewPtr(kSpellWorkBufferSize));
  if (!fResult.buffer) return false;
  std::memset(fResult.buffer, 0, kSpellWorkBufferSize);
  fResult.areaEnd = fResult.buffer + kSpellSuggestionArea;
  fCallback->BeginCheck();
  fCallback->GetCheckRange(&fPosition, &fEnd);
  fNeedText = true;
  // Locks the chunk while no text is read yet; a non-null fChunkBytes marks a lock that the next
  // read or EndSession has to undo.
  fChunkBytes = static_cast<const UInt8*>(fChunk.LockBuffer());
  fInput.mode = 2;
  return true;
}

void VNLSAPISpellChecker::EndSession(bool completed) {
  if (fChunkBytes) fChunk.UnlockBuffer();
  fChunkBytes = nullptr;
  fCallback->EndCheck(completed);
  DisposePtr(reinterpret_cast<Ptr>(fResult.buffer));
  fResult.buffer = fResult.areaEnd = nullptr;
}

void VNLSAPISpellChecker::Check() {
  if (!BeginSession()) return;
  bool completed;
  {
    // The inner block destroys the dialog before EndSession disposes the work buffer and unlocks
    // the chunk.
    VNLSAPISpellingDialog dialog(this);
    (void)dialog.Run(0, 1);
    completed = dialog.IsCompleted();
  }
  EndSession(completed);
}

bool VNLSAPISpellChecker::FindNextMisspelling() {
  SpellCheckProc check = SpellCheckEntry();
  if (!check || !fResult.buffer) return false;
  for (;;) {
    if (fNeedText) {
      fNeedText = false;
      if (fPosition >= fEnd) return false;
      if (fChunkBytes) fChunk.UnlockBuffer();
      fChunk.SetEmpty(false);
      fCallback->GetTextRange(fPosition, fEnd, fChunk);
      // A chunk longer than the input's 16-bit length, or past the range,
      // is checked only as far as both reach.
      SInt32 length = fChunk.GetLength();
      if (length > fEnd - fPosition) length = fEnd - fPosition;
      if (length > 0xFFFF) length = 0xFFFF;
      fChunkBytes = static_cast<const UInt8*>(fChunk.LockBuffer());
      fInput.next = fChunkBytes;
      fInput.length = uint16_t(length);
    }
    if (fInput.length == 0) return false;
    const UInt16 status = check(GetSpellState().session, 0, &fInput, &fResult);
    // A failing status counts as a finished chunk: the rest is reported as passed and the next
    // chunk is read, so an error cannot repeat on the same bytes.
    if (status != 0 || fResult.result == kSpellResultNothingMore ||
        fResult.result == kSpellResultEndOfChunk) {
      fCallback->RangePassed(fPosition, fPosition + fInput.length);
      fPosition += fInput.length;
      fInput.length = 0;
      fNeedText = true;
      continue;
    }
    // Must come before the offset is used: it keeps the offset below fInput.length, so the 16-bit
    // subtraction cannot wrap.
    ClampWord();
    const SInt32 offset = fResult.wordOffset;
    if (offset > 0) fCallback->RangePassed(fPosition, fPosition + offset);
    fPosition += offset;
    fInput.next += offset;
    fInput.length = uint16_t(fInput.length - offset);
    fInput.mode = 1;
    fCallback->SelectRange(fPosition, fPosition + fResult.wordLength);
    if (fResult.result != kSpellResultAutoChange) return true;
    VMacText replacement;
    if (!FirstSuggestion(replacement)) replacement.SetEmpty(false);
    ReplaceWord(replacement);
  }
}

void VNLSAPISpellChecker::ClampWord() {
  // Sound form: the word lies inside what is left of the chunk, at least one
  // byte long, whatever the bundle said.
  const SInt32 left = fInput.length;
  SInt32 offset = fResult.wordOffset;
  // With 3 bytes left, offset 7 becomes 2, and a length of 4 is then cut to 1. The caller has
  // already ruled out an empty rest, so left - 1 is never negative.
  if (offset >= left) offset = left - 1;
  SInt32 length = fResult.wordLength < 1 ? 1 : fResult.wordLength;
  if (offset + length > left) length = left - offset;
  fResult.wordOffset = uint16_t(offset);
  fResult.wordLength = int16_t(length);
}

bool VNLSAPISpellChecker::FirstSuggestion(VString& out) const {
  const UInt8* area = fResult.buffer;
  const void* zero = std::memchr(area, 0, kSpellSuggestionArea);
  if (!zero || fResult.count == 0) return false;
  const SInt32 n = SInt32(static_cast<const UInt8*>(zero) - area);
  out.SetEmpty(false);
  out.FromBlock(area, 0, n, kCharSetMacRoman, nullptr);
  return true;
}

void VNLSAPISpellChecker::GetCurrentWord(VString& out) const {
  out.SetEmpty(false);
  if (fInput.next && fResult.wordLength > 0)
    out.FromBlock(fInput.next, 0, fResult.wordLength, kCharSetMacRoman, nullptr);
}

void VNLSAPISpellChecker::FillSuggestions(VNLSAPISpellingDialog& dialog, const char* arrayName) {
  SpellCheckProc check = SpellCheckEntry();
  dialog.ClearStringArray(arrayName);
  if (!check || !fResult.buffer) return;
  const uint16_t saved = fInput.length;
  // The suggestion call takes the input's whole length as the word, so the rest of the chunk is
  // hidden until the length is restored at the end.
  fInput.length = uint16_t(fResult.wordLength);
  uint16_t mode = 1;
  for (;;) {
    if (check(GetSpellState().session, mode, &fInput, &fResult) != 0) break;
    // Only whole strings inside the suggestion area, however many the
    // bundle says there are.
    const UInt8* p = fResult.buffer;
    const UInt8* end = fResult.buffer + kSpellSuggestionArea;
    for (uint16_t i = 0; i < fResult.count && p < end; ++i) {
      const void* zero = std::memchr(p, 0, size_t(end - p));
      if (!zero) break;
      const SInt32 n = SInt32(static_cast<const UInt8*>(zero) - p);
      VMacText text;
      text.FromBlock(p, 0, n, kCharSetMacRoman, nullptr);
      dialog.SetArrayText(arrayName, kAppendIndex, text);
      p += n + 1;
    }
    // Tested after the batch is read, so strings delivered together with this code still reach the
    // dialog.
    if (fResult.result == kSpellResultNoMoreSuggestions) break;
    mode = 2;
  }
  fInput.length = saved;
}

void VNLSAPISpellChecker::SkipWord() {
  const SInt32 length = fResult.wordLength;
  fCallback->RangePassed(fPosition, fPosition + length);
  fInput.next += length;
  fPosition += length;
  fInput.length = uint16_t(fInput.length - length);
}

void VNLSAPISpellChecker::ReplaceWord(const VString& with) {
  const SInt32 length = fResult.wordLength;
  const SInt32 replacement = MacLength(with);
  (void)fCallback->ReplaceRange(with, fPosition, fPosition + length);
  // The owner's text now holds the new word while the chunk still holds the old one, so the
  // cursors move by different lengths. Replacing 1 byte at 9 by 3 in a text of 10 puts fPosition
  // at 12 and fEnd at 12, but moves fInput.next by 1.
  fPosition += replacement;
  fEnd += replacement - length;
  fInput.next += length;
  fInput.length = uint16_t(fInput.length - length);
}
