// Entry filters: the short text of an enterable field or variable that says
// which characters may be typed and, optionally, lays a fixed mask of
// literal characters and placeholder positions over the entry (a telephone
// number, a date typed as digits between fixed separators).
//
// The filter language: '#' is one placeholder position; "!c" makes c the
// character an empty position shows (default '_'); "&s" and "~s" choose the
// set of characters the following placeholders take ('9' digits, '@'
// digits and letters, 'A' capitals, 'a' letters, a double-quoted list of
// characters and "x-y" ranges separated by ';'), '~' also upper-casing
// typed letters; every other character is a literal of the mask. A text
// without placeholders and literals is a character filter: only the set
// counts, the text has no mask. A text that starts with '|' names a filter
// stored in the structure's named formats.
//
// The compiled filter is a relocatable handle in the byte layout below,
// big-endian like every record kept at byte offsets:
//   0  segment count (16-bit)   n; 0 = no filter
//   2  position (16-bit)        with a mask: the caret (0-based) in the mask
//                               text; without: the maximum text length, 0
//                               meaning 32,700
//   4  n segments of 39 bytes, in mask order; the handle keeps room for one
//      more:
//      +0  kind (byte)          0 placeholder run, 1 literal run
//      +1  first (16-bit)       its first position in the mask text; -1 in a
//                               character filter
//      +3  last (16-bit)        its last position (inclusive); -1 likewise
//      +5  placeholder (byte)   what an empty position of the run shows
//      +6  allowed (32 bytes)   the codes that may be typed: code c is bit
//                               c mod 8 of byte 31 - c div 8
//      +38 uppercase (byte)     1: a typed letter is upper-cased first
//
// The mask rules here (where a caret may stand, what a key does, how a text
// is laid into the mask and read back) are shared by the TextEdit entry
// (forms/entry/ui/EntryFilterTextEdit.h) and the text-engine areas (VFilteredTextEdit).
#pragma once

#include "platform/MacTypes.h"

namespace forms {

inline constexpr Size kEntryFilterHeaderBytes = 4;
inline constexpr Size kEntryFilterSegmentBytes = 39;
// At most this many characters of a filter text are compiled.
inline constexpr SInt32 kEntryFilterMaxText = 255;
// The length limit an entry without a mask takes from a position word of 0.
inline constexpr SInt32 kEntryFilterDefaultLimit = 32700;

enum : UInt8 { kEntrySegmentPlaceholder = 0, kEntrySegmentLiteral = 1 };

// The three forms of a compiled filter.
enum class EntryFilterForm { kNone, kCharacters, kMask };

// One segment, read out of the handle into host order.
struct EntryFilterSegment {
  UInt8 kind = kEntrySegmentPlaceholder;
  SInt16 first = -1;
  SInt16 last = -1;
  UInt8 placeholder = '_';
  UInt8 allowed[32] = {};
  UInt8 uppercase = 0;

  bool Allows(UInt8 c) const { return (allowed[31 - c / 8] >> (c % 8)) & 1; }
  bool Contains(SInt32 position) const { return position >= first && position <= last; }
};

// Compiles a filter text (at most its first 255 characters; a text starting
// with '|' is first replaced by the named filter it names, through
// language::LookUpNamedFormat). The mask text goes to `mask` (length-prefixed,
// followed by a zero byte when there is a mask; empty otherwise). Answers a
// new handle the caller owns; null, with an empty mask and the memory error
// in LastFileError, when memory is short.
Handle CompileEntryFilterText(ConstStr255Param filterText, Str255 mask);
// The same with the filter text of an ObjectExtraRecord; no record, or an
// empty filter text, gives a filter of 0 segments and an empty mask.
Handle CompileEntryFilter(Handle objectExtraRecord, Str255 mask);

// -1 for none, no filter or a character filter; else the placeholder
// positions of the mask.
SInt32 GetEntryMaskLength(Handle filter);

EntryFilterForm GetEntryFilterForm(Handle filter);
SInt16 GetEntryFilterSegmentCount(Handle filter);
// The segment at index (0-based); a default segment past the count.
EntryFilterSegment GetEntryFilterSegment(Handle filter, SInt32 index);
SInt16 GetEntryFilterPosition(Handle filter);
void SetEntryFilterPosition(Handle filter, SInt16 position);

// -- The mask rules, over the positions of the mask text. --

// The index of the segment that holds position c (the last one when
// several do); -1 when none does.
SInt32 FindEntryFilterSegment(Handle filter, SInt32 c);
// Where the caret goes from c: a placeholder position stays; a literal one
// goes to the first position of the next placeholder run; no run, or no
// next placeholder run, to the last position of the last placeholder run,
// or to textLength when the mask has none.
SInt32 PlaceMaskCaret(Handle filter, SInt32 c, SInt32 textLength);

// What a key does at caret c in a mask.
struct MaskKeyOutcome {
  enum Kind {
    kRefused,  // not allowed: the caret stays
    kMoved,    // an arrow: the caret moved, nothing written
    kWritten,  // `replacement` is written at `at`, then the caret moved
    kOutside,  // the caret was in no segment
  };
  Kind kind = kRefused;
  UInt8 replacement = 0;  // the (upper-cased) character or the placeholder
  SInt32 at = 0;          // where it is written
  SInt32 caret = 0;       // the caret after the key
  bool full = false;      // the caret moved past the last placeholder
};
// The rules of a key ch at caret c (Backspace 8, forward delete 127, the
// arrows 28 to 31) over a text of textLength characters.
MaskKeyOutcome ApplyMaskKey(Handle filter, UInt8 ch, SInt32 c, SInt32 textLength);

// Lays the characters into the mask text `text` (textLength bytes, edited
// in place) from the first placeholder position: each upper-cased as its
// run says, skipped when its run does not allow it, ending at the text's
// end. Answers the first placeholder position (-1 when the mask has none).
SInt32 WriteThroughMask(Handle filter, UInt8* text, SInt32 textLength, const UInt8* chars,
                        SInt32 count);
// The characters at the placeholder positions of `text`, in order, into
// out (room for textLength bytes); answers their count.
SInt32 ReadThroughMask(Handle filter, const UInt8* text, SInt32 textLength, UInt8* out);
// A character filter's insertion: keeps, in order, the bytes whose codes
// its set allows (no upper-casing) into out (room for count); answers how
// many remain.
SInt32 KeepAllowedCharacters(Handle filter, const UInt8* chars, SInt32 count, UInt8* out);

// Disposes the handle *h holds (when any) and sets it to null.
void DisposeHandleAndClear(Handle* h);

}  // namespace forms
