// The entry filter compiler and the mask rules. The compiled handle is read
// and written only through the offset accessors below, so that it keeps the
// stored layout EntryFilters.h gives.
//
// Every segment consumes at least one character of the filter text, so a
// compiled filter never holds more segments than its text has characters;
// the text is cut to 255 characters before anything is read, which also
// bounds the mask text to a Str255.
#include "forms/entry/EntryFilters.h"

#include <cstring>
#include <vector>

#include "forms/runtime/EntryFilterText.h"
#include "forms/runtime/FormRecords.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "platform/Memory.h"

namespace forms {

namespace {

using SegmentCount = RecordNumber<SInt16, 0>;
using Position = RecordNumber<SInt16, 2>;

Size SegmentOffset(SInt32 index) {
  return kEntryFilterHeaderBytes + Size(index) * kEntryFilterSegmentBytes;
}

void WriteSegment(Handle filter, SInt32 index, const EntryFilterSegment& s) {
  UInt8* p = reinterpret_cast<UInt8*>(*filter) + SegmentOffset(index);
  p[0] = s.kind;
  platform::WriteBE16(p + 1, UInt16(s.first));
  platform::WriteBE16(p + 3, UInt16(s.last));
  p[5] = s.placeholder;
  std::memcpy(p + 6, s.allowed, sizeof s.allowed);
  p[38] = s.uppercase;
}

struct CharacterSet {
  UInt8 bits[32] = {};
  void Add(UInt8 c) { bits[31 - c / 8] |= UInt8(1u << (c % 8)); }
  void AddRange(UInt8 from, UInt8 to) {
    for (SInt32 c = from; c <= to; ++c) Add(UInt8(c));
  }
  void All() { std::memset(bits, 0xFF, sizeof bits); }
  void Clear() { std::memset(bits, 0, sizeof bits); }
};

// Reads the quoted list that starts at F[j] (just past the opening quote);
// answers the index past the closing quote (or past the end).
SInt32 ReadQuotedList(ConstStr255Param f, SInt32 j, CharacterSet* set) {
  const SInt32 length = f[0];
  set->Clear();
  while (j <= length && f[j] != '"') {
    const UInt8 c = f[j];
    if (c == ';') {
      ++j;
      continue;
    }
    // A pair "x-y"; a '-' that starts a member is an ordinary member.
    if (j + 2 <= length && f[j + 1] == '-' && f[j + 2] != '"' && f[j + 2] != ';') {
      set->AddRange(c, f[j + 2]);
      j += 3;
    } else {
      set->Add(c);
      ++j;
    }
  }
  return j + 1;
}

// Grows the handle so that it holds the header, `segments` segments and the
// room for one more; false when memory is short.
bool MakeRoom(Handle filter, SInt32 segments) {
  return ResizeHandle(filter, Size(SegmentOffset(segments + 1))) == noErr;
}

// Gives up a handle whose growth failed, keeping the failure's code.
Handle Abandon(Handle filter, Str255 mask) {
  const OSErr err = LastFileError();
  FreeHandle(filter);
  LastFileError() = err;
  mask[0] = 0;
  return nullptr;
}

// Walks from index by step over literal runs to a placeholder run; -1 when
// there is none.
SInt32 NextPlaceholder(Handle filter, SInt32 index, SInt32 step) {
  const SInt32 n = GetEntryFilterSegmentCount(filter);
  for (SInt32 i = index; i >= 0 && i < n; i += step) {
    if (GetEntryFilterSegment(filter, i).kind == kEntrySegmentPlaceholder) return i;
  }
  return -1;
}

SInt32 LastPlaceholderEnd(Handle filter, SInt32 fallback) {
  const SInt32 last = NextPlaceholder(filter, GetEntryFilterSegmentCount(filter) - 1, -1);
  return last < 0 ? fallback : GetEntryFilterSegment(filter, last).last;
}

}  // namespace

Handle CompileEntryFilterText(ConstStr255Param filterText, Str255 mask) {
  mask[0] = 0;
  Str255 f = {0};
  const std::vector<EntryFilterTextStep> steps = ReadEntryFilterText(filterText, f);

  Handle filter = AllocHandle(Size(SegmentOffset(1)));
  if (filter == nullptr) return nullptr;
  std::memset(*filter, 0, size_t(SegmentOffset(1)));

  const SInt32 length = f[0];
  SInt32 n = 0;
  SInt32 k = 0;  // the next position of the mask text
  UInt8 placeholder = '_';
  CharacterSet set;
  set.All();
  UInt8 uppercase = 0;
  for (const EntryFilterTextStep& step : steps) {
    if (step.kind == EntryFilterTextStep::kPlaceholderCharacter) {
      if (step.count > 0) placeholder = step.character;
      continue;
    }
    if (step.kind == EntryFilterTextStep::kCharacterSet) {
      uppercase = step.character == '~' ? 1 : 0;
      switch (step.specifier) {
        case '9':
          set.Clear();
          set.AddRange('0', '9');
          break;
        case '@':
          set.Clear();
          set.AddRange('0', '9');
          set.AddRange('A', 'Z');
          set.AddRange('a', 'z');
          break;
        case 'A':
          set.Clear();
          set.AddRange('A', 'Z');
          break;
        case 'a':
          set.Clear();
          set.AddRange('A', 'Z');
          set.AddRange('a', 'z');
          break;
        case '"': (void)ReadQuotedList(f, step.first, &set); break;
        default: break;  // '#' and any other: the set stays
      }
      continue;
    }
    if (!MakeRoom(filter, n + 1)) return Abandon(filter, mask);
    EntryFilterSegment s;
    s.first = SInt16(k);
    if (step.kind == EntryFilterTextStep::kPlaceholderRun) {
      s.kind = kEntrySegmentPlaceholder;
      s.placeholder = placeholder;
      std::memcpy(s.allowed, set.bits, sizeof s.allowed);
      s.uppercase = uppercase;
      for (SInt32 i = 0; i < step.count; ++i) mask[++k] = placeholder;
    } else {
      s.kind = kEntrySegmentLiteral;
      s.placeholder = 0;
      for (SInt32 i = 0; i < step.count; ++i) mask[++k] = f[step.first + i];
    }
    s.last = SInt16(k - 1);
    WriteSegment(filter, n, s);
    ++n;
  }

  if (n > 0) {
    mask[0] = UInt8(k);
    if (k < 255) mask[k + 1] = 0;
  } else if (length > 0) {
    if (!MakeRoom(filter, 1)) return Abandon(filter, mask);
    EntryFilterSegment s;
    s.first = -1;
    s.last = -1;
    s.placeholder = placeholder;
    std::memcpy(s.allowed, set.bits, sizeof s.allowed);
    s.uppercase = uppercase;
    WriteSegment(filter, 0, s);
    n = 1;
  }
  SegmentCount::Set(filter, SInt16(n));
  return filter;
}

Handle CompileEntryFilter(Handle objectExtraRecord, Str255 mask) {
  Str255 text = {0};
  if (objectExtraRecord != nullptr) ObjectExtraRecord::filterText::Get(objectExtraRecord, text);
  return CompileEntryFilterText(text, mask);
}

SInt16 GetEntryFilterSegmentCount(Handle filter) {
  if (filter == nullptr || *filter == nullptr) return 0;
  const SInt16 n = SegmentCount::Get(filter);
  // Never past what the handle holds.
  const Size size = GetHandleSize(filter);
  if (n <= 0 || size < kEntryFilterHeaderBytes) return 0;
  const Size room = (size - kEntryFilterHeaderBytes) / kEntryFilterSegmentBytes;
  return SInt16(Size(n) > room ? room : Size(n));
}

EntryFilterSegment GetEntryFilterSegment(Handle filter, SInt32 index) {
  EntryFilterSegment s;
  if (index < 0 || index >= GetEntryFilterSegmentCount(filter)) return s;
  const UInt8* p = reinterpret_cast<const UInt8*>(*filter) + SegmentOffset(index);
  s.kind = p[0];
  s.first = SInt16(platform::ReadBE16(p + 1));
  s.last = SInt16(platform::ReadBE16(p + 3));
  s.placeholder = p[5];
  std::memcpy(s.allowed, p + 6, sizeof s.allowed);
  s.uppercase = p[38];
  return s;
}

EntryFilterForm GetEntryFilterForm(Handle filter) {
  const SInt16 n = GetEntryFilterSegmentCount(filter);
  if (n == 0) return EntryFilterForm::kNone;
  if (n == 1 && GetEntryFilterSegment(filter, 0).first == -1) return EntryFilterForm::kCharacters;
  return EntryFilterForm::kMask;
}

SInt32 GetEntryMaskLength(Handle filter) {
  if (GetEntryFilterForm(filter) != EntryFilterForm::kMask) return -1;
  SInt32 positions = 0;
  const SInt16 n = GetEntryFilterSegmentCount(filter);
  for (SInt32 i = 0; i < n; ++i) {
    const EntryFilterSegment s = GetEntryFilterSegment(filter, i);
    if (s.kind == kEntrySegmentPlaceholder) positions += s.last - s.first + 1;
  }
  return positions;
}

SInt16 GetEntryFilterPosition(Handle filter) {
  return filter != nullptr ? Position::Get(filter) : SInt16(0);
}

void SetEntryFilterPosition(Handle filter, SInt16 position) {
  if (filter != nullptr) Position::Set(filter, position);
}

SInt32 FindEntryFilterSegment(Handle filter, SInt32 c) {
  SInt32 found = -1;
  const SInt16 n = GetEntryFilterSegmentCount(filter);
  for (SInt32 i = 0; i < n; ++i) {
    if (GetEntryFilterSegment(filter, i).Contains(c)) found = i;
  }
  return found;
}

SInt32 PlaceMaskCaret(Handle filter, SInt32 c, SInt32 textLength) {
  const SInt32 s = FindEntryFilterSegment(filter, c);
  if (s < 0) return LastPlaceholderEnd(filter, textLength);
  if (GetEntryFilterSegment(filter, s).kind == kEntrySegmentPlaceholder) return c;
  const SInt32 next = NextPlaceholder(filter, s + 1, 1);
  return next < 0 ? LastPlaceholderEnd(filter, textLength)
                  : GetEntryFilterSegment(filter, next).first;
}

MaskKeyOutcome ApplyMaskKey(Handle filter, UInt8 ch, SInt32 c, SInt32 textLength) {
  MaskKeyOutcome out;
  // A position past the text (one shorter than its mask) is in no segment:
  // nothing is written there.
  SInt32 index = c < textLength ? FindEntryFilterSegment(filter, c) : -1;
  // A caret the program left on a literal goes to a placeholder first:
  // literal positions are never typed over.
  if (index >= 0 && GetEntryFilterSegment(filter, index).kind == kEntrySegmentLiteral) {
    c = PlaceMaskCaret(filter, c, textLength);
    index = FindEntryFilterSegment(filter, c);
    if (index >= 0 && GetEntryFilterSegment(filter, index).kind == kEntrySegmentLiteral) index = -1;
  }
  out.caret = c;
  out.at = c;
  if (index < 0) {
    out.kind = MaskKeyOutcome::kOutside;
    if (ch == 8) {
      out.caret = LastPlaceholderEnd(filter, 0);
    } else {
      out.full = true;
    }
    return out;
  }
  const EntryFilterSegment s = GetEntryFilterSegment(filter, index);
  if (s.uppercase) ch = UpperCharKeepMarks(ch);
  const bool editing = ch == 8 || ch == 28 || ch == 29 || ch == 127;
  if ((!s.Allows(ch) || ch == 30 || ch == 31) && !editing) return out;  // refused

  bool back = false;
  if (ch == 8 || ch == 127) {
    out.kind = MaskKeyOutcome::kWritten;
    out.replacement = s.placeholder;
    back = ch == 8;
  } else if (ch == 28 || ch == 29) {
    out.kind = MaskKeyOutcome::kMoved;
    back = ch == 28;
  } else {
    out.kind = MaskKeyOutcome::kWritten;
    out.replacement = ch;
  }

  if (back) {
    if (c - 1 >= s.first) {
      out.caret = c - 1;
    } else {
      const SInt32 previous = NextPlaceholder(filter, index - 1, -1);
      if (previous >= 0) out.caret = GetEntryFilterSegment(filter, previous).last;
    }
  } else if (c + 1 <= s.last) {
    out.caret = c + 1;
  } else {
    const SInt32 next = NextPlaceholder(filter, index + 1, 1);
    if (next >= 0) {
      out.caret = GetEntryFilterSegment(filter, next).first;
    } else if (ch != 127) {
      out.caret = textLength;
      out.full = true;
    }
  }
  return out;
}

SInt32 WriteThroughMask(Handle filter, UInt8* text, SInt32 textLength, const UInt8* chars,
                        SInt32 count) {
  SInt32 index = NextPlaceholder(filter, 0, 1);
  if (index < 0) return -1;
  EntryFilterSegment s = GetEntryFilterSegment(filter, index);
  const SInt32 first = s.first;
  SInt32 d = first;
  for (SInt32 i = 0; i < count && d < textLength; ++i) {
    UInt8 ch = chars[i];
    if (s.uppercase) ch = UpperCharKeepMarks(ch);
    if (!s.Allows(ch)) continue;
    text[d++] = ch;
    if (d > s.last) {
      index = NextPlaceholder(filter, index + 1, 1);
      if (index < 0) break;
      s = GetEntryFilterSegment(filter, index);
      d = s.first;
    }
  }
  return first;
}

SInt32 ReadThroughMask(Handle filter, const UInt8* text, SInt32 textLength, UInt8* out) {
  SInt32 count = 0;
  const SInt16 n = GetEntryFilterSegmentCount(filter);
  for (SInt32 i = 0; i < n; ++i) {
    const EntryFilterSegment s = GetEntryFilterSegment(filter, i);
    if (s.kind != kEntrySegmentPlaceholder) continue;
    for (SInt32 p = s.first; p <= s.last && p < textLength; ++p) out[count++] = text[p];
  }
  return count;
}

SInt32 KeepAllowedCharacters(Handle filter, const UInt8* chars, SInt32 count, UInt8* out) {
  const EntryFilterSegment s = GetEntryFilterSegment(filter, 0);
  SInt32 kept = 0;
  for (SInt32 i = 0; i < count; ++i) {
    if (s.Allows(chars[i])) out[kept++] = chars[i];
  }
  return kept;
}

void DisposeHandleAndClear(Handle* h) {
  if (h == nullptr) return;
  if (*h != nullptr) DisposeHandle(*h);
  *h = nullptr;
}

}  // namespace forms
