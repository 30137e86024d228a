// The entry filter compiler (its byte layout, segments and mask text) and the
// mask rules: the caret, the keys, a text laid into a mask and read back.
#include "forms/entry/EntryFilters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormValueText.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/StructureHelpers.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace forms {
namespace {

using language::test::PStr;

// The segments as "L0-0 P1-3 ...": kind, first and last.
std::string SegmentText(Handle filter) {
  std::string out;
  for (SInt32 i = 0; i < GetEntryFilterSegmentCount(filter); ++i) {
    const EntryFilterSegment s = GetEntryFilterSegment(filter, i);
    if (!out.empty()) out += ' ';
    out += s.kind == kEntrySegmentLiteral ? 'L' : 'P';
    out += std::to_string(s.first) + "-" + std::to_string(s.last);
  }
  return out;
}

std::string MaskText(ConstStr255Param mask) {
  return std::string(reinterpret_cast<const char*>(mask + 1), mask[0]);
}

// The characters of a set among those worth looking at.
std::string AllowedOf(const EntryFilterSegment& s) {
  std::string out;
  for (const char c : std::string("-09AZaz;x!_ ")) {
    if (s.Allows(UInt8(c))) out += c;
  }
  return out;
}

struct FilterHandle {
  explicit FilterHandle(std::string_view text) : h(CompileEntryFilterText(PStr(text), mask)) {}
  ~FilterHandle() { DisposeHandleAndClear(&h); }
  FilterHandle(const FilterHandle&) = delete;
  FilterHandle& operator=(const FilterHandle&) = delete;
  Str255 mask = {0};
  Handle h = nullptr;
};

TEST(EntryFilterCompilerTest, FiltersCompileToTheirSegmentsAndMask) {
  struct Case {
    std::string filter;
    EntryFilterForm form;
    std::string segments;  // kinds and positions
    std::string mask;
    SInt32 maskLength;
    std::string allowed;  // of the first placeholder segment (or the character filter)
    UInt8 placeholder;
    UInt8 uppercase;
  };
  const std::string all = "-09AZaz;x!_ ";
  const std::vector<Case> cases = {
      {"(###) ###-####", EntryFilterForm::kMask, "L0-0 P1-3 L4-5 P6-8 L9-9 P10-13",
       "(___) ___-____", 10, all, '_', 0},
      {"!*&9##", EntryFilterForm::kMask, "P0-1", "**", 2, "09", '*', 0},
      {"~A", EntryFilterForm::kCharacters, "P-1--1", "", -1, "AZ", '_', 1},
      // '#' after '~' is a placeholder that keeps the set of every code.
      {"~##", EntryFilterForm::kMask, "P0-1", "__", 2, all, '_', 1},
      {"&\"a-c;x\"#", EntryFilterForm::kMask, "P0-0", "_", 1, "ax", '_', 0},
      // A '-' written first in the list is a member.
      {"&\"-;a-c\"#", EntryFilterForm::kMask, "P0-0", "_", 1, "-a", '_', 0},
      {"&9", EntryFilterForm::kCharacters, "P-1--1", "", -1, "09", '_', 0},
      {"&@", EntryFilterForm::kCharacters, "P-1--1", "", -1, "09AZazx", '_', 0},
      {"&a#", EntryFilterForm::kMask, "P0-0", "_", 1, "AZazx", '_', 0},
      {"", EntryFilterForm::kNone, "", "", -1, "", '_', 0},
      // '&' or '!' at the end, an unknown specifier: the set stays whole.
      {"&", EntryFilterForm::kCharacters, "P-1--1", "", -1, all, '_', 0},
      {"!", EntryFilterForm::kCharacters, "P-1--1", "", -1, all, '_', 0},
      {"~Z#", EntryFilterForm::kMask, "P0-0", "_", 1, all, '_', 1},
      {"##/##/####", EntryFilterForm::kMask, "P0-1 L2-2 P3-4 L5-5 P6-9", "__/__/____", 8, all, '_',
       0},
      {"##/##/##", EntryFilterForm::kMask, "P0-1 L2-2 P3-4 L5-5 P6-7", "__/__/__", 6, all, '_', 0},
      // A mask of literals only has no placeholder position.
      {"abc", EntryFilterForm::kMask, "L0-2", "abc", 0, "", 0, 0},
      // An unclosed list runs to the end of the text.
      {"&\"0-9", EntryFilterForm::kCharacters, "P-1--1", "", -1, "09", '_', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    FilterHandle f(c.filter);
    ASSERT_NE(f.h, nullptr);
    EXPECT_EQ(GetEntryFilterForm(f.h), c.form);
    EXPECT_EQ(SegmentText(f.h), c.segments);
    EXPECT_EQ(MaskText(f.mask), c.mask);
    EXPECT_EQ(GetEntryMaskLength(f.h), c.maskLength);
    // The form objects' own count of a filter's placeholders agrees.
    EXPECT_EQ(EntryFilterMaskLength(PStr(c.filter)), c.maskLength);
    if (c.form != EntryFilterForm::kNone) {
      SInt32 first = 0;
      while (first + 1 < GetEntryFilterSegmentCount(f.h) &&
             GetEntryFilterSegment(f.h, first).kind == kEntrySegmentLiteral)
        ++first;
      const EntryFilterSegment s = GetEntryFilterSegment(f.h, first);
      EXPECT_EQ(AllowedOf(s), c.allowed);
      EXPECT_EQ(s.placeholder, c.placeholder);
      EXPECT_EQ(s.uppercase, c.uppercase);
    }
    // The mask text is followed by a zero byte.
    if (c.form == EntryFilterForm::kMask) {
      EXPECT_EQ(f.mask[f.mask[0] + 1], 0);
    }
    // The handle holds the header, the segments and room for one more.
    EXPECT_EQ(GetHandleSize(f.h),
              Size(kEntryFilterHeaderBytes +
                   (GetEntryFilterSegmentCount(f.h) + 1) * kEntryFilterSegmentBytes));
  }
}

TEST(EntryFilterCompilerTest, TheHandleKeepsTheStoredByteLayout) {
  FilterHandle f("!*~9##a");
  ASSERT_NE(f.h, nullptr);
  const auto* b = reinterpret_cast<const UInt8*>(*f.h);
  EXPECT_EQ(platform::ReadBE16(b), 2);      // segment count
  EXPECT_EQ(platform::ReadBE16(b + 2), 0);  // position
  const UInt8* s = b + kEntryFilterHeaderBytes;
  EXPECT_EQ(s[0], kEntrySegmentPlaceholder);
  EXPECT_EQ(platform::ReadBE16(s + 1), 0);
  EXPECT_EQ(platform::ReadBE16(s + 3), 1);
  EXPECT_EQ(s[5], '*');
  // Code c is bit c mod 8 of byte 31 - c div 8: '0' (48) to '9' (57) are
  // bytes 25 (bits 0 to 7) and 24 (bits 0 and 1).
  for (SInt32 i = 0; i < 32; ++i) {
    const UInt8 expected = i == 25 ? 0xFF : i == 24 ? 0x03 : 0x00;
    EXPECT_EQ(s[6 + i], expected) << "byte " << i;
  }
  EXPECT_EQ(s[38], 1);
  const UInt8* literal = s + kEntryFilterSegmentBytes;
  EXPECT_EQ(literal[0], kEntrySegmentLiteral);
  EXPECT_EQ(platform::ReadBE16(literal + 1), 2);
  EXPECT_EQ(platform::ReadBE16(literal + 3), 2);

  SetEntryFilterPosition(f.h, 7);
  EXPECT_EQ(platform::ReadBE16(reinterpret_cast<const UInt8*>(*f.h) + 2), 7);
  EXPECT_EQ(GetEntryFilterPosition(f.h), 7);
}

TEST(EntryFilterCompilerTest, ALongFilterStaysWithinItsTextAndTheMask) {
  // 255 characters alternating a placeholder and a literal: 255 segments,
  // never more than the text's characters, and a mask of 255 characters
  // that has no room for the zero byte (none is written past the string).
  std::string text;
  for (SInt32 i = 0; i < 255; ++i) text += (i % 2 == 0) ? '#' : 'x';
  Str255 mask;
  std::memset(mask, 0xEE, sizeof mask);
  Handle f = CompileEntryFilterText(PStr(text), mask);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GetEntryFilterSegmentCount(f), 255);
  EXPECT_EQ(mask[0], 255);
  EXPECT_EQ(GetEntryMaskLength(f), 128);
  EXPECT_EQ(GetEntryFilterSegment(f, 254).last, 254);
  DisposeHandleAndClear(&f);
  EXPECT_EQ(f, nullptr);

  // A count that claims more segments than the handle holds reads only
  // those it holds.
  FilterHandle g("#x#");
  platform::WriteBE16(reinterpret_cast<UInt8*>(*g.h), 400);
  EXPECT_EQ(GetEntryFilterSegmentCount(g.h), 4);
}

TEST(EntryFilterCompilerTest, EveryAllocationFailureGivesNoFilterAndLeavesNothing) {
  // Each segment grows the handle: fail each request in turn, with every
  // block moving at each resize.
  platform::sim::SetMoveOnResize(true);
  const SInt32 handlesBefore = platform::sim::LiveHandleCount();
  bool completed = false;
  for (SInt32 n = 1; !completed && n < 20; ++n) {
    SCOPED_TRACE(n);
    Str255 mask = {0};
    platform::sim::FailAllocationAfter(n);
    Handle f = CompileEntryFilterText(PStr("(###) ###-####"), mask);
    platform::sim::FailAllocationAfter(0);
    if (f == nullptr) {
      EXPECT_EQ(mask[0], 0);
      EXPECT_EQ(LastFileError(), memFullErr);
    } else {
      completed = true;
      EXPECT_EQ(SegmentText(f), "L0-0 P1-3 L4-5 P6-8 L9-9 P10-13");
      EXPECT_EQ(MaskText(mask), "(___) ___-____");
      DisposeHandleAndClear(&f);
    }
    EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore);
  }
  platform::sim::SetMoveOnResize(false);
  EXPECT_TRUE(completed);
}

TEST(EntryFilterCompilerTest, AnExtraRecordGivesItsFilterText) {
  Handle extra = NewObjectExtraRecord();
  ASSERT_NE(extra, nullptr);
  Str255 mask = {0};
  Handle none = CompileEntryFilter(extra, mask);
  EXPECT_EQ(GetEntryFilterForm(none), EntryFilterForm::kNone);
  EXPECT_EQ(mask[0], 0);
  DisposeHandleAndClear(&none);

  const PStr filter("##-##");
  SetHandleSize(extra, Size(ObjectExtraRecord::filterText::offset + 1 + filter.b[0]));
  ObjectExtraRecord::filterText::Set(extra, filter.b);
  Handle masked = CompileEntryFilter(extra, mask);
  EXPECT_EQ(MaskText(mask), "__-__");
  EXPECT_EQ(GetEntryMaskLength(masked), 4);
  DisposeHandleAndClear(&masked);
  DisposeHandle(extra);

  Handle noRecord = CompileEntryFilter(nullptr, mask);
  ASSERT_NE(noRecord, nullptr);
  EXPECT_EQ(GetEntryFilterSegmentCount(noRecord), 0);
  DisposeHandleAndClear(&noRecord);
}

// A filter stored in the structure's named formats, named after a '|'.
class NamedEntryFilterTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    structure_ = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
    ASSERT_NE(structure_, 0);
  }
  void TearDown() override {
    language::ResetForTests();
    PseudoResTest::TearDown();
  }
  static void AddNamedFormat(const std::string& name, const std::string& format) {
    std::vector<UInt8> bytes(2 + 114, 0);
    platform::WriteBE16(bytes.data(), 1);
    bytes[2] = UInt8(name.size());
    std::memcpy(bytes.data() + 3, name.data(), name.size());
    bytes[2 + 32] = UInt8(format.size());
    std::memcpy(bytes.data() + 2 + 33, format.data(), format.size());
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    AddPseudoResource(h, 'STQ7', 0);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  SInt16 structure_ = 0;
};

TEST_F(NamedEntryFilterTest, ABarNamesAStoredFilter) {
  AddNamedFormat("Phone", "&9(###) ###-####");
  FilterHandle phone("|Phone");
  EXPECT_EQ(MaskText(phone.mask), "(___) ___-____");
  EXPECT_EQ(AllowedOf(GetEntryFilterSegment(phone.h, 1)), "09");
  // The form objects' count of placeholders (which chooses a date's form)
  // reads the named filter too.
  EXPECT_EQ(GetEntryMaskLength(phone.h), 10);
  EXPECT_EQ(EntryFilterMaskLength(PStr("|Phone")), 10);
  // An unknown name is no filter at all.
  FilterHandle unknown("|Fax");
  EXPECT_EQ(GetEntryFilterForm(unknown.h), EntryFilterForm::kNone);
  EXPECT_EQ(unknown.mask[0], 0);
}

// -- The mask rules over "&9(###) ###-####": "(___) ___-____". --

TEST(EntryMaskRulesTest, TheCaretGoesToAPlaceholderPosition) {
  FilterHandle f("&9(###) ###-####");
  const SInt32 length = f.mask[0];
  const std::vector<std::pair<SInt32, SInt32>> cases = {
      {0, 1},  {1, 1},  {3, 3},   {4, 6},    // a literal: the next placeholder run
      {5, 6},  {9, 10}, {13, 13}, {14, 13},  // past the end: the last position
      {-1, 13}};
  for (const auto& [from, to] : cases) {
    EXPECT_EQ(PlaceMaskCaret(f.h, from, length), to) << from;
  }

  FilterHandle literals("abc");
  EXPECT_EQ(PlaceMaskCaret(literals.h, 1, 3), 3);  // no placeholder: the end
  FilterHandle trailing("##-");
  EXPECT_EQ(PlaceMaskCaret(trailing.h, 2, 3), 1);  // a trailing literal: back to the last one
}

TEST(EntryMaskRulesTest, KeysWriteMoveOrAreRefused) {
  FilterHandle f("&9(###) ###-####");
  const SInt32 length = f.mask[0];
  using K = MaskKeyOutcome;
  struct Case {
    const char* what;
    UInt8 ch;
    SInt32 c;
    K::Kind kind;
    UInt8 replacement;
    SInt32 at, caret;
    bool full;
  };
  const std::vector<Case> cases = {
      {"a digit moves on", '5', 1, K::kWritten, '5', 1, 2, false},
      {"the run's last goes to the next run", '5', 3, K::kWritten, '5', 3, 6, false},
      {"the last position fills the mask", '7', 13, K::kWritten, '7', 13, 14, true},
      {"a letter is refused", 'a', 2, K::kRefused, 0, 2, 2, false},
      {"up is refused", 30, 2, K::kRefused, 0, 2, 2, false},
      {"down is refused", 31, 2, K::kRefused, 0, 2, 2, false},
      {"backspace at the first position stays", 8, 1, K::kWritten, '_', 1, 1, false},
      {"backspace goes back a run", 8, 6, K::kWritten, '_', 6, 3, false},
      {"backspace inside a run", 8, 8, K::kWritten, '_', 8, 7, false},
      {"forward delete moves on", 127, 6, K::kWritten, '_', 6, 7, false},
      {"forward delete at the very end stays", 127, 13, K::kWritten, '_', 13, 13, false},
      {"left goes back a run", 28, 6, K::kMoved, 0, 6, 3, false},
      {"right goes to the next run", 29, 3, K::kMoved, 0, 3, 6, false},
      {"left at the first position stays", 28, 1, K::kMoved, 0, 1, 1, false},
      {"right past the last fills", 29, 13, K::kMoved, 0, 13, 14, true},
      {"outside: a key answers full", '1', 14, K::kOutside, 0, 14, 14, true},
      {"outside: backspace goes to the last position", 8, 14, K::kOutside, 0, 14, 13, false},
      // A caret the program left on a literal is first put on a placeholder,
      // so that a literal is never typed over.
      {"a literal is never written", '4', 4, K::kWritten, '4', 6, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MaskKeyOutcome out = ApplyMaskKey(f.h, c.ch, c.c, length);
    EXPECT_EQ(out.kind, c.kind);
    if (c.kind == K::kWritten) {
      EXPECT_EQ(out.replacement, c.replacement);
      EXPECT_EQ(out.at, c.at);
    }
    EXPECT_EQ(out.caret, c.caret);
    EXPECT_EQ(out.full, c.full);
  }

  // A text shorter than its mask (a program replaced it) takes no key past
  // its end.
  const MaskKeyOutcome past = ApplyMaskKey(f.h, '5', 8, 6);
  EXPECT_EQ(past.kind, K::kOutside);
  EXPECT_TRUE(past.full);

  // A run that upper-cases takes the letter in upper case.
  FilterHandle upper("~A#");
  EXPECT_EQ(GetEntryFilterForm(upper.h), EntryFilterForm::kMask);
  const MaskKeyOutcome b = ApplyMaskKey(upper.h, 'b', 0, 1);
  EXPECT_EQ(b.kind, K::kWritten);
  EXPECT_EQ(b.replacement, 'B');
  EXPECT_TRUE(b.full);
  EXPECT_EQ(ApplyMaskKey(upper.h, '1', 0, 1).kind, K::kRefused);
}

TEST(EntryMaskRulesTest, TextIsLaidIntoTheMaskAndReadBack) {
  struct Case {
    std::string filter, input, shown, entered;
    SInt32 first;
  };
  const std::vector<Case> cases = {
      {"&9(###) ###-####", "5551234567", "(555) 123-4567", "5551234567", 1},
      // Characters the run does not allow are skipped, not placed.
      {"&9(###) ###-####", "55a5-1234567x", "(555) 123-4567", "5551234567", 1},
      // A short text leaves the rest as placeholders; a long one stops at the end.
      {"&9(###) ###-####", "12", "(12_) ___-____", "12________", 1},
      {"&9(###) ###-####", "123456789012345", "(123) 456-7890", "1234567890", 1},
      {"~##", "ab", "AB", "AB", 0},
      {"##-", "123", "12-", "12", 0},
      {"abc", "x", "abc", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter + " / " + c.input);
    FilterHandle f(c.filter);
    std::string text = MaskText(f.mask);
    const SInt32 first =
        WriteThroughMask(f.h, reinterpret_cast<UInt8*>(text.data()), SInt32(text.size()),
                         reinterpret_cast<const UInt8*>(c.input.data()), SInt32(c.input.size()));
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(text, c.shown);
    std::string entered(text.size(), '\0');
    entered.resize(
        size_t(ReadThroughMask(f.h, reinterpret_cast<const UInt8*>(text.data()),
                               SInt32(text.size()), reinterpret_cast<UInt8*>(entered.data()))));
    EXPECT_EQ(entered, std::string(c.entered.data(), c.entered.size()));
  }
}

TEST(EntryMaskRulesTest, ACharacterFilterKeepsOnlyItsCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a1b2", "12"}, {"abc", ""}, {"9 8 7", "987"}};
  FilterHandle digits("&9");
  for (const auto& [input, kept] : cases) {
    std::string out(input.size(), '\0');
    out.resize(
        size_t(KeepAllowedCharacters(digits.h, reinterpret_cast<const UInt8*>(input.data()),
                                     SInt32(input.size()), reinterpret_cast<UInt8*>(out.data()))));
    EXPECT_EQ(out, kept) << input;
  }
}

}  // namespace
}  // namespace forms
