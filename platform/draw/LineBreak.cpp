/*
 * Fits lines of text by adding up character widths until the limit is passed, then stepping back
 * to an allowed break. The 8-bit routine measures with TextWidth as it goes and counts blanks
 * against the width, while the UTF-16 routine takes ready-made advances and lets blanks hang. The
 * UTF-16 side asks a UnicodeBreaks for boundaries, which come from ICU iterators shared by all
 * such objects, so each query first makes sure that the iterator holds its own text. That sharing
 * has no locking and relies on a single thread.
 */
#include "platform/draw/LineBreak.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

#include "platform/Script.h"
#include "platform/draw/TextMetrics.h"

StyledLineBreakCode StyledLineBreak(const void* textPtr, SInt32 textLen, SInt32 textStart,
                                    SInt32 textEnd, SInt32, Fixed* textWidth, SInt32* textOffset) {
  textEnd = std::clamp<SInt32>(textEnd, 0, std::max<SInt32>(textLen, 0));
  textStart = std::clamp<SInt32>(textStart, 0, textEnd);
  if (!textPtr || !textWidth) {
    if (textOffset) *textOffset = textStart;
    return smBreakChar;
  }
  const auto* text = static_cast<const UInt8*>(textPtr);
  // The fraction is dropped for the comparison but stays in *textWidth: with 45.5 pixels the limit
  // is 45, and a break after 30 pixels leaves 15.5.
  const SInt64 limit = SInt64(*textWidth) >> 16;
  SInt64 used = 0;
  SInt32 at = textStart, lastBlankEnd = -1;
  SInt64 usedAtBlank = 0;
  while (at < textEnd) {
    // One character: two bytes when a double-byte script starts one here.
    SInt32 next = at + 1;
    // The scan starts at textStart, so the run must begin on a character boundary for lead and
    // trail bytes to be told apart.
    if (CharacterByteType(text + textStart, SInt16(std::min<SInt32>(at - textStart, 32767)),
                          smSystemScript) == smFirstByte &&
        next < textEnd)
      ++next;
    const SInt64 w = TextWidth(text, SInt16(std::min<SInt32>(at, 32767)), SInt16(next - at));
    if (used + w > limit) break;
    used += w;
    at = next;
    // A blank is recorded only after its own width has fitted. With 10-pixel characters and a
    // limit of 45, "ab cd" stops at 'd' (50) and breaks at offset 3, taking off 30.
    if (text[at - 1] == ' ') {
      lastBlankEnd = at;
      usedAtBlank = used;
    }
  }
  // An empty run also ends here, with nothing taken off the width.
  if (at >= textEnd) {
    *textWidth -= Fixed(used << 16);
    if (textOffset) *textOffset = textEnd;
    return smBreakOverflow;
  }
  if (lastBlankEnd > 0) {
    if (textOffset) *textOffset = lastBlankEnd;
    *textWidth -= Fixed(usedAtBlank << 16);
    return smBreakWord;
  }
  if (textOffset) *textOffset = at;
  *textWidth -= Fixed(used << 16);
  return smBreakChar;
}

// ---- UTF-16 text by ICU's rules. Making a break iterator reads ICU's
// rule data, so one of each kind serves the whole program (everything runs
// on the main thread); a UnicodeBreaks sets its text into one when it is
// not the last to have done so. ----

namespace platform {

namespace {

struct SharedIterators {
  std::unique_ptr<icu::BreakIterator> line, word, character;
};

SharedIterators& Shared() {
  static SharedIterators shared = [] {
    SharedIterators s;
    // ICU calls return at once when handed a failed status, so it is reset before each creation
    // and one failure does not cost the other iterators.
    UErrorCode status = U_ZERO_ERROR;
    s.line.reset(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    status = U_ZERO_ERROR;
    s.word.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    status = U_ZERO_ERROR;
    s.character.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return s;
  }();
  return shared;
}

}  // namespace

// Besides holding the ICU text, the address of this struct is the identity that the owner pointers
// below compare.
struct UnicodeBreaks::Iterators {
  UText text = UTEXT_INITIALIZER;
};

namespace {
// Whose text each shared iterator holds now.
const void* gLineOwner = nullptr;
const void* gWordOwner = nullptr;
const void* gCharacterOwner = nullptr;
}  // namespace

UnicodeBreaks::UnicodeBreaks(const UniChar* text, SInt32 length)
    : text_(text), length_(std::max<SInt32>(length, 0)), its_(new Iterators) {
  UErrorCode status = U_ZERO_ERROR;
  // This wraps the caller's buffer without copying it.
  utext_openUChars(&its_->text, text_, length_, &status);
}

UnicodeBreaks::~UnicodeBreaks() {
  // An iterator still holding this text must not be taken for holding the
  // next one made at the same address.
  for (const void** owner : {&gLineOwner, &gWordOwner, &gCharacterOwner})
    if (*owner == its_) *owner = nullptr;
  utext_close(&its_->text);
  delete its_;
}

namespace {

// The shared iterator of a kind set to this text; null when ICU has no data.
icu::BreakIterator* Bound(icu::BreakIterator* it, UText* text, const void*& owner,
                          const void* self) {
  if (!it) return nullptr;
  if (owner != self) {
    UErrorCode status = U_ZERO_ERROR;
    it->setText(text, status);
    if (U_FAILURE(status)) return nullptr;
    // Recorded only after setText succeeds, so a failed binding is tried again on the next query.
    owner = self;
  }
  return it;
}

}  // namespace

SInt32 UnicodeBreaks::NextLineBreak(SInt32 offset) {
  if (offset >= length_) return length_;
  icu::BreakIterator* it = Bound(Shared().line.get(), &its_->text, gLineOwner, its_);
  // Without an iterator the text has no inner opportunities, and FitUnicodeLine falls back to
  // cutting at characters.
  if (!it) return length_;
  const SInt32 next = it->following(std::max<SInt32>(offset, 0));
  return next == icu::BreakIterator::DONE ? length_ : next;
}

SInt32 UnicodeBreaks::NextCharacter(SInt32 offset) {
  if (offset >= length_) return length_;
  icu::BreakIterator* it = Bound(Shared().character.get(), &its_->text, gCharacterOwner, its_);
  // Without ICU each UTF-16 unit counts as a character.
  if (!it) return offset + 1;
  const SInt32 next = it->following(std::max<SInt32>(offset, 0));
  return next == icu::BreakIterator::DONE ? length_ : next;
}

SInt32 UnicodeBreaks::PreviousCharacter(SInt32 offset) {
  if (offset <= 0) return 0;
  icu::BreakIterator* it = Bound(Shared().character.get(), &its_->text, gCharacterOwner, its_);
  if (!it) return offset - 1;
  const SInt32 previous = it->preceding(std::min(offset, length_));
  return previous == icu::BreakIterator::DONE ? 0 : previous;
}

void UnicodeBreaks::WordAround(SInt32 offset, SInt32* start, SInt32* end) {
  offset = std::clamp<SInt32>(offset, 0, length_);
  *start = *end = offset;
  if (length_ == 0) return;
  icu::BreakIterator* it = Bound(Shared().word.get(), &its_->text, gWordOwner, its_);
  const SInt32 at = offset == length_ ? length_ - 1 : offset;
  if (!it) {
    *start = at;
    *end = at + 1;
    return;
  }
  const SInt32 after = it->following(at);
  // following() returns a bound strictly after its argument and preceding() one strictly before,
  // so a position that is itself a bound needs the separate test to count as the word's start. In
  // "ab cd", offset 1 gives [0, 2) and offset 3 gives [3, 5).
  const SInt32 before = it->isBoundary(at) ? at : it->preceding(at);
  *start = before == icu::BreakIterator::DONE ? 0 : before;
  *end = after == icu::BreakIterator::DONE ? length_ : after;
}

bool IsHangingBlank(UniChar c) {
  // The hard-break test is needed because u_isWhitespace also accepts carriage return and line
  // feed.
  return c != 0x00A0 && c != 0x2007 && c != 0x202F && !IsHardLineBreak(c) && u_isWhitespace(c);
}

bool IsHardLineBreak(UniChar c) {
  return c == 0x0D || c == 0x0A || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

SInt32 FitUnicodeLine(const UniChar* text, SInt32 length, const SInt32* advances, SInt32 start,
                      SInt32 width, bool wrap, UnicodeBreaks& breaks) {
  SInt64 used = 0;
  SInt32 lastOpportunity = -1;
  // Without wrap this position is never reached inside the loop, so only a hard break or the end
  // of the text ends the line.
  SInt32 nextOpportunity = wrap ? breaks.NextLineBreak(start) : length;
  for (SInt32 i = start; i < length; ++i) {
    if (i == nextOpportunity) {
      lastOpportunity = i;
      nextOpportunity = breaks.NextLineBreak(i);
    }
    const UniChar c = text[i];
    if (IsHardLineBreak(c))
      return c == 0x0D && i + 1 < length && text[i + 1] == 0x0A ? i + 2 : i + 1;
    // A blank's advance is still added, so the next visible character is measured from its true
    // position. With 10-pixel advances and width 25, the blank in "ab cd" reaches 30 unchecked,
    // then 'c' fails at 40 and the line ends at 3.
    if (!wrap || IsHangingBlank(c)) {
      used += advances[i];
      continue;
    }
    if (used + advances[i] > width && i > start) {
      if (lastOpportunity > start) return lastOpportunity;
      // No opportunity on the line: cut at the character, keeping whole
      // user-perceived characters and at least one.
      SInt32 cut = breaks.PreviousCharacter(i + 1);
      if (cut > i) cut = i;
      // The first user-perceived character alone is too wide, so it is taken whole: for a
      // surrogate pair at 0 that overflows at its second unit, the cut moves from 0 to 2. This
      // guarantees progress to a caller that loops over lines.
      if (cut <= start) cut = breaks.NextCharacter(start);
      return cut;
    }
    used += advances[i];
  }
  return length;
}

}  // namespace platform
