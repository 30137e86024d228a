/*
 * Checks criteria queries by comparing what the engine finds with a second answer worked out from
 * plain copies of the field values. The main fixture fills one table, copies its values, then
 * clears the process globals. Find drives the bitmap search directly, while Query writes the lines
 * in stored form and goes through the engine's call, so its result lands in the destination the
 * globals name. Holds judges one record against one line, and Reference folds the lines into a
 * set. A derived fixture indexes fields before the fill and repeats the comparisons, so searching
 * by keys and by records must agree.
 */
#include "engine/index/query/QueryByCriteria.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgress.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/records/RecordStore.h"
#include "engine/index/query/IndexedCriteria.h"
#include "engine/index/query/QueryByFormula.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/sort/KeyTableTestSupport.h"
#include "framework/system/SortOrder.h"
#include "platform/Memory.h"

using namespace keytest;

namespace {

// A line comparing field `field` (of type `type`) with a value given as text
// for alpha and text, or a number for the others (a date as yyyymmdd).
CriterionLine Line(SInt16 field, UInt8 type, UInt8 comparison, double number, const char* text = "",
                   UInt8 conjunction = kConjunctionAnd) {
  // The table member stays as constructed. Once stored and decoded, such a line belongs to the
  // query's own table, which the round-trip test checks.
  CriterionLine l;
  l.field = field;
  l.comparison = comparison;
  l.conjunction = conjunction;
  l.value.type = type;
  switch (type) {
    case kFieldAlpha:
    case kFieldText:
      // The first byte holds the length, so a probe text can have at most 255 characters. "abc@"
      // becomes a 4 followed by its four characters, without the terminating zero.
      l.value.text[0] = UInt8(std::strlen(text));
      std::memcpy(l.value.text + 1, text, l.value.text[0]);
      break;
    case kFieldReal: l.value.real = number; break;
    case kFieldDate: {
      SInt64 n = SInt64(number);
      // Packs year, month and day so that dates order as plain numbers. 20000101 gives 2000
      // shifted by 32, 1 shifted by 16 and 1. 20000000 gives month 0 and day 0, which sorts before
      // every real day of 2000, and 0 stays 0.
      l.value.number = ((n / 10000) << 32) | (((n / 100) % 100) << 16) | (n % 100);
      break;
    }
    default: l.value.number = SInt64(number); break;
  }
  return l;
}

class QueryTest : public KeyTableTest {
 protected:
  // The order matters: BeforeFill must run before Fill so a derived class can index fields first,
  // and the globals are cleared last so each test starts with destination 0, no limit and no
  // flags.
  void SetUp() override {
    KeyTableTest::SetUp();
    BeforeFill();
    records_ = Fill(240);
    // Values read once, through the record layer, for the reference filter.
    for (SInt32 r : records_) {
      Values v;
      for (SInt16 f = kName; f <= kNotes; ++f) {
        FieldValue fv = ValueOf(r, f);
        if (f == kNotes) {
          // The text is copied out and the handle dropped below, so the reference values do not
          // depend on a handle obtained from the record layer. A null handle counts as empty text.
          v.notes.assign(fv.handle ? *fv.handle : "", fv.handle ? GetHandleSize(fv.handle) : 0);
        }
        v.fields[f] = fv;
        v.fields[f].handle = nullptr;
      }
      values_[r] = v;
    }
    UnloadCurrentRecord(table_);
    GetEngineProcessGlobals() = EngineProcessGlobals();
  }
  void TearDown() override {
    // Clears the destination, limit and flags even when an assertion ended the test early, so the
    // base class tears down with default globals.
    GetEngineProcessGlobals() = EngineProcessGlobals();
    KeyTableTest::TearDown();
  }
  // Called between the base setup and the fill. It does nothing here, which leaves the fields
  // without the indexes that IndexedQueryTest adds.
  virtual void BeforeFill() {}
  // Every comparison of probe values of every type, against the reference.
  void CheckEachComparison() {
    struct Probe {
      SInt16 field;
      UInt8 type;
      double number;
      const char* text;
    };
    // Sixteen probes times six comparisons make 96 one-line queries. The texts cover a plain word,
    // an "@" at the end, at the start and at both ends, and the empty text; the zero price and
    // zero date cover empty values.
    const Probe probes[] = {
        {kName, kFieldAlpha, 0, "apple"}, {kName, kFieldAlpha, 0, "ab@"},
        {kName, kFieldAlpha, 0, "@b@"},   {kName, kFieldAlpha, 0, ""},
        {kName, kFieldAlpha, 0, "EMILE"}, {kNotes, kFieldText, 0, "note"},
        {kNotes, kFieldText, 0, "@b"},    {kPrice, kFieldReal, 1.25, ""},
        {kPrice, kFieldReal, 0, ""},      {kDay, kFieldDate, 20000101, ""},
        {kDay, kFieldDate, 0, ""},        {kActive, kFieldBoolean, 1, ""},
        {kSmall, kFieldInteger, -1, ""},  {kCount, kFieldLongint, 2, ""},
        {kAt, kFieldTime, 3600, ""},      {kBig, kFieldInteger64, double(SInt64(1) << 40), ""},
    };
    for (const Probe& p : probes) {
      for (UInt8 cmp = 1; cmp <= 6; ++cmp) {
        SCOPED_TRACE(testing::Message() << "field " << p.field << " value " << p.number << " '"
                                        << p.text << "' comparison " << int(cmp));
        std::vector<CriterionLine> lines = {Line(p.field, p.type, cmp, p.number, p.text)};
        EXPECT_EQ(Find(lines), Reference(lines));
      }
    }
  }

  // The array is indexed by field number, hence the extra slot up to kNotes. Text is kept apart in
  // notes because its entry in fields has had its handle cleared.
  struct Values {
    FieldValue fields[kNotes + 1];
    std::string notes;
  };

  // The reference: does record r satisfy line l? Written from the values
  // alone, without the engine's keys.
  bool Holds(SInt32 r, const CriterionLine& l) {
    // Indexing the map would insert an empty entry for an unknown record, so r must come from
    // records_, as it does in Reference.
    const Values& v = values_[r];
    const FieldValue& f = v.fields[l.field];
    // Holds the sign of the record's value against the line's: -1 before, 0 equal, 1 after. Every
    // type reduces to this, so the six comparisons are written only once.
    int order = 0;
    auto sign = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
    auto text = [&](const void* p, SInt16 n) {
      // Text order rests on CompareTextOrdered, not on an order written here. A result that is
      // neither equal nor after counts as before.
      UInt8 c = CompareTextOrdered(p, l.value.text + 1, n, l.value.text[0], true);
      return c == kCompareEqual ? 0 : c == kCompareAfter ? 1 : -1;
    };
    switch (l.value.type) {
      case kFieldAlpha: order = text(f.alpha + 1, f.alpha[0]); break;
      // The length is narrowed to 16 bits, so a test record's notes must stay within 32,767
      // characters.
      case kFieldText: order = text(v.notes.data(), SInt16(v.notes.size())); break;
      case kFieldReal: order = sign(f.real, l.value.real); break;
      case kFieldDate: {
        SInt64 n = l.value.number;
        // Undoes the packing done in Line and compares year, then month, then day. For 19991231
        // the right side is (1999, 12, 31).
        order = sign(std::tuple(f.year, f.month, f.day),
                     std::tuple(SInt16(n >> 32), SInt16((n >> 16) & 0xFFFF), SInt16(n & 0xFFFF)));
        break;
      }
      // Both sides are reduced to true or false first, so any nonzero word equals any nonzero line
      // value.
      case kFieldBoolean: order = sign(f.word != 0, l.value.number != 0); break;
      case kFieldInteger: order = sign(SInt64(f.word), l.value.number); break;
      case kFieldLongint:
      case kFieldTime: order = sign(SInt64(f.longValue), l.value.number); break;
      default: order = sign(f.wide, l.value.number); break;
    }
    // Codes 1 to 6 are equal, not equal, greater, greater or equal, less, less or equal. A record
    // value of 3 against 2 gives order 1, which satisfies 2, 3 and 4. Other codes would fall into
    // the last case, so callers pass only valid ones.
    switch (l.comparison) {
      case 1: return order == 0;
      case 2: return order != 0;
      case 3: return order > 0;
      case 4: return order >= 0;
      case 5: return order < 0;
      default: return order <= 0;
    }
  }
  std::set<SInt32> Reference(const std::vector<CriterionLine>& lines,
                             const std::set<SInt32>* within = nullptr) {
    std::set<SInt32> result;
    for (size_t i = 0; i < lines.size(); ++i) {
      std::set<SInt32> match;
      for (SInt32 r : records_)
        if (Holds(r, lines[i])) match.insert(r);
      // The first line starts the result and its conjunction is ignored. Starting from an empty
      // set instead would make a leading "and" or "except" yield nothing.
      if (i == 0) {
        result = match;
        continue;
      }
      std::set<SInt32> next;
      switch (lines[i].conjunction) {
        case kConjunctionAnd:
          std::set_intersection(result.begin(), result.end(), match.begin(), match.end(),
                                std::inserter(next, next.end()));
          break;
        case kConjunctionOr:
          std::set_union(result.begin(), result.end(), match.begin(), match.end(),
                         std::inserter(next, next.end()));
          break;
        // Except is the remaining conjunction: records matching this line are taken out of the
        // result so far.
        default:
          std::set_difference(result.begin(), result.end(), match.begin(), match.end(),
                              std::inserter(next, next.end()));
      }
      result = next;
    }
    // Restricting once at the end equals restricting every line, since intersection distributes
    // over and, or and except. This holds only because the reference applies no limit.
    if (within) {
      std::set<SInt32> next;
      std::set_intersection(result.begin(), result.end(), within->begin(), within->end(),
                            std::inserter(next, next.end()));
      result = next;
    }
    return result;
  }
  std::set<SInt32> Find(const std::vector<CriterionLine>& lines, bool inSelection = false,
                        SInt32 limit = 0) {
    // The handle starts empty because FindByCriteria sizes it for the table. The error is checked
    // with EXPECT so that the handle is still disposed of when the search fails.
    Handle h = NewHandle(0);
    EXPECT_EQ(FindByCriteria(table_, lines, inSelection, limit, h), noErr);
    std::set<SInt32> out;
    // Each search resumes one past the bit just found, and a negative result ends the walk.
    // Resuming at b itself would return the same bit forever.
    for (SInt32 b = FindNextSelectedBit(h, 0, table_); b >= 0;
         b = FindNextSelectedBit(h, b + 1, table_))
      out.insert(b);
    DisposeHandle(h);
    return out;
  }
  // Runs the engine's call on the lines in stored form.
  [[nodiscard]] OSErr Query(const std::vector<CriterionLine>& lines) {
    // The stored form makes the lines pass through decoding, which Find skips. The buffers belong
    // to this helper and are released whatever the query returns; the error goes back to the test
    // so that refusals can be checked too.
    Handle h = NewHandle(Size(lines.size()) * kCriterionLineSize);
    Handle e = NewHandle(Size(lines.size()) * kCriterionExtraSize);
    for (size_t i = 0; i < lines.size(); ++i)
      WriteCriterionLine(lines[i], reinterpret_cast<UInt8*>(*h) + i * kCriterionLineSize,
                         reinterpret_cast<UInt8*>(*e) + i * kCriterionExtraSize);
    OSErr err = QueryByCriteria(table_, false, h, e, SInt32(lines.size()), true, false);
    DisposeHandle(h);
    DisposeHandle(e);
    return err;
  }
  std::set<SInt32> SelectedSet() {
    // Turning the list into a set drops its order and any duplicates, so a test that cares about
    // order reads Selected directly.
    std::vector<SInt32> s = Selected(table_);
    return std::set<SInt32>(s.begin(), s.end());
  }

  std::vector<SInt32> records_;
  std::map<SInt32, Values> values_;
};

TEST_F(QueryTest, EachComparisonOfEachTypeMatchesTheReference) { CheckEachComparison(); }

TEST_F(QueryTest, ConjunctionsCombineLeftToRight) {
  const CriterionLine a = Line(kCount, kFieldLongint, kCompareIsGreater, 0);
  const CriterionLine b = Line(kActive, kFieldBoolean, kCompareIsEqual, 1);
  const CriterionLine c = Line(kName, kFieldAlpha, kCompareIsLess, 0, "b");
  auto with = [](CriterionLine l, UInt8 conj) {
    l.conjunction = conj;
    return l;
  };
  // Grouping shows in the fourth case: a record with a true and c false is left out by (a or b)
  // and c, but would be kept if "and" bound tighter, as a or (b and c).
  const std::vector<std::vector<CriterionLine>> cases = {
      {a, with(b, kConjunctionAnd)},
      {a, with(b, kConjunctionOr)},
      {a, with(b, kConjunctionExcept)},
      {a, with(b, kConjunctionOr), with(c, kConjunctionAnd)},  // (a or b) and c
      {a, with(b, kConjunctionAnd), with(c, kConjunctionOr)},  // (a and b) or c
      {c, with(a, kConjunctionExcept), with(b, kConjunctionOr)},
      {with(a, kConjunctionExcept)},  // the first line's conjunction does not count
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Find(cases[i]), Reference(cases[i]));
  }
}

TEST_F(QueryTest, WithinTheSelection) {
  std::vector<SInt32> some;
  // The fixed seed repeats the same draw on every run. About a third of the records are taken and
  // then shuffled, so the selection is not handed over in record order.
  std::mt19937 rng(11);
  for (SInt32 r : records_)
    if (rng() % 3 == 0) some.push_back(r);
  std::shuffle(some.begin(), some.end(), rng);
  SelectAll(some);
  const std::set<SInt32> within(some.begin(), some.end());
  const std::vector<CriterionLine> lines = {
      Line(kSmall, kFieldInteger, kCompareIsGreaterOrEqual, 0),
      Line(kName, kFieldAlpha, kCompareIsEqual, 0, "apple", kConjunctionOr)};
  // Find leaves the selection alone, so the engine's call below still searches the same records.
  // That call then replaces the selection with its result, the destination being 0.
  EXPECT_EQ(Find(lines, true), Reference(lines, &within));
  // Through the engine's call: the in-selection flag of the process.
  GetEngineProcessGlobals().queryFlags = kQueryInSelection;
  ASSERT_EQ(Query(lines), noErr);
  EXPECT_EQ(SelectedSet(), Reference(lines, &within));
}

TEST_F(QueryTest, EachDestination) {
  const std::vector<CriterionLine> lines = {Line(kCount, kFieldLongint, kCompareIsLess, 0)};
  const std::set<SInt32> expected = Reference(lines);
  // With nothing expected, a query that sent nothing anywhere would pass most of the checks below.
  ASSERT_FALSE(expected.empty());
  EngineProcessGlobals& g = GetEngineProcessGlobals();

  // 0: the current selection, ascending.
  ASSERT_EQ(Query(lines), noErr);
  // Kept as a list, because the ascending order checked next would be lost in a set.
  std::vector<SInt32> sel = Selected(table_);
  EXPECT_EQ(std::set<SInt32>(sel.begin(), sel.end()), expected);
  EXPECT_TRUE(std::is_sorted(sel.begin(), sel.end()));

  // 3: the count, into the variable unless the query came from a client.
  static void* seenVariable = nullptr;
  static SInt32 seenCount = -1;
  // The hook is a plain function pointer, so the lambda cannot capture and reports through static
  // variables.
  SetQueryCountHook([](void* variable, SInt32 count) {
    seenVariable = variable;
    seenCount = count;
  });
  int variable = 0;
  // One known record is selected so that a count or set query that wrongly touched the selection
  // would be noticed.
  SelectAll({records_[0]});
  g.queryDestination = kQueryIntoCount;
  g.queryDestinationVariable = &variable;
  ASSERT_EQ(Query(lines), noErr);
  EXPECT_EQ(g.queryFoundCount, SInt32(expected.size()));
  EXPECT_EQ(seenVariable, &variable);
  EXPECT_EQ(seenCount, SInt32(expected.size()));
  EXPECT_EQ(Selected(table_), std::vector<SInt32>{records_[0]}) << "the selection stays";
  // Both receivers are reset, so the next query has to write queryFoundCount afresh, and -1, which
  // no count can be, shows that the hook was not called.
  seenCount = -1;
  g.queryFlags = kQueryFromClient;
  g.queryFoundCount = 0;
  ASSERT_EQ(Query(lines), noErr);
  EXPECT_EQ(g.queryFoundCount, SInt32(expected.size()));
  EXPECT_EQ(seenCount, -1) << "a client's count stays in the process";
  g.queryFlags = 0;
  // The hook is process-wide and would otherwise keep running for later count queries.
  SetQueryCountHook(nullptr);

  // 1 and 2: a named set or named selection of the destination name; the
  // selection stays.
  std::memcpy(g.queryDestinationName, "\4Kept", 5);
  g.queryDestination = kQueryIntoSet;
  ASSERT_EQ(Query(lines), noErr);
  const std::vector<SInt32> inSet = SetMembers("Kept");
  EXPECT_EQ(std::set<SInt32>(inSet.begin(), inSet.end()), expected);
  EXPECT_EQ(Selected(table_), std::vector<SInt32>{records_[0]});
  g.queryDestination = kQueryIntoNamedSelection;
  ASSERT_EQ(Query(lines), noErr);
  Handle list = GetNamedSelectionList(table_, g.queryDestinationName);
  ASSERT_NE(list, nullptr);
  // The list is an array of 4-byte record numbers, so its size divided by 4 is their count. The
  // numbers are copied into the set before the handle, which the test must release, is disposed
  // of.
  const SInt32* numbers = reinterpret_cast<const SInt32*>(*list);
  const std::set<SInt32> named(numbers, numbers + GetHandleSize(list) / 4);
  DisposeHandle(list);
  EXPECT_EQ(named, expected);
  EXPECT_EQ(Selected(table_), std::vector<SInt32>{records_[0]});
  // An empty name sends to the selection.
  g.queryDestinationName[0] = 0;
  ASSERT_EQ(Query(lines), noErr);
  EXPECT_EQ(SelectedSet(), expected);
}

TEST_F(QueryTest, QueryLimitStopsTheSearch) {
  const std::vector<CriterionLine> lines = {Line(kActive, kFieldBoolean, kCompareIsEqual, 1)};
  const std::set<SInt32> all = Reference(lines);
  // More than 10 matches are needed for the limits 1 and 10 to cut anything off. The last case
  // sets the limit above the number of matches, where it must change nothing.
  ASSERT_GT(all.size(), 10u);
  struct Case {
    SInt32 limit;
    size_t expected;
  } cases[] = {
      {0, all.size()}, {-5, all.size()}, {1, 1}, {10, 10}, {SInt32(all.size()) + 5, all.size()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    std::set<SInt32> got = Find(lines, false, c.limit);
    ASSERT_EQ(got.size(), c.expected);
    // The first records found in record order.
    EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin()));
  }
  GetEngineProcessGlobals().queryLimit = 3;
  ASSERT_EQ(Query(lines), noErr);
  EXPECT_EQ(SelectionCount(table_), 3);
}

TEST_F(QueryTest, AStoppedQueryLeavesTheSelection) {
  static SInt32 updates = 0;
  static SInt32 maximum = 0;
  // A static is initialised only once, so the counter is reset here for the case where the test
  // runs again in the same process.
  updates = 0;
  EngineProgressHooks& hooks = ProgressHooks();
  hooks.update = [](SInt32, SInt32 total) {
    ++updates;
    maximum = total;
  };
  // Asks for a stop from the fifth update on. Exactly 5 updates afterwards means the query asked
  // soon enough after each one and reported nothing more once stopped.
  hooks.stopRequested = [] { return updates >= 5; };
  const std::vector<SInt32> before(records_.begin(), records_.begin() + 3);
  SelectAll(before);
  const std::vector<CriterionLine> lines = {Line(kActive, kFieldBoolean, kCompareIsEqual, 1)};
  EXPECT_EQ(Query(lines), kErrOperationStopped);
  EXPECT_EQ(updates, 5);
  // The reported total is the number of candidate records, which without a selection is the whole
  // table.
  EXPECT_EQ(maximum, SInt32(records_.size()));
  EXPECT_EQ(Selected(table_), before);
  hooks = EngineProgressHooks{};
}

TEST_F(QueryTest, DeletedRecordsAreNeverFound) {
  // Chosen to match every remaining record, so the size check below also shows that no Count is
  // 999. Reference is not used because its copied values still include the deleted records.
  const std::vector<CriterionLine> lines = {Line(kCount, kFieldLongint, kCompareIsNotEqual, 999)};
  ASSERT_EQ(DeleteStoredRecord(table_, records_[3]), noErr);
  ASSERT_EQ(DeleteStoredRecord(table_, records_[100]), noErr);
  std::set<SInt32> got = Find(lines);
  EXPECT_EQ(got.size(), records_.size() - 2);
  EXPECT_EQ(got.count(records_[3]), 0u);
  EXPECT_EQ(got.count(records_[100]), 0u);
}

TEST_F(QueryTest, StoredLinesRoundTripAndBadLinesAreRefused) {
  // Every type written and read back through the stored form.
  const CriterionLine lines[] = {
      Line(kName, kFieldAlpha, 3, 0, "abc@"), Line(kNotes, kFieldText, 2, 0, "zz"),
      Line(kPrice, kFieldReal, 4, -2.5),      Line(kDay, kFieldDate, 1, 19991231),
      Line(kActive, kFieldBoolean, 1, 1),     Line(kSmall, kFieldInteger, 5, -3),
      Line(kCount, kFieldLongint, 6, -70000), Line(kAt, kFieldTime, 1, 86399),
      Line(kBig, kFieldInteger64, 1, -1e15),
  };
  std::vector<UInt8> bytes(sizeof lines / sizeof lines[0] * kCriterionLineSize);
  for (size_t i = 0; i < std::size(lines); ++i) {
    WriteCriterionLine(lines[i], bytes.data() + i * kCriterionLineSize);
    // Lines after the first get conjunctions 2, 3, 1, 2 and so on from 1 + i % 3, so each code is
    // read back. The first keeps the "and" that Line gave it.
    if (i) bytes[i * kCriterionLineSize + kCritConjunction] = UInt8(1 + i % 3);
  }
  std::vector<CriterionLine> decoded;
  ASSERT_EQ(DecodeCriteria(table_, bytes.data(), nullptr, SInt32(std::size(lines)), &decoded),
            noErr);
  for (size_t i = 0; i < std::size(lines); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(decoded[i].field, lines[i].field);
    EXPECT_EQ(decoded[i].table, table_);
    EXPECT_EQ(decoded[i].comparison, lines[i].comparison);
    EXPECT_EQ(decoded[i].conjunction, i ? 1 + i % 3 : 1);
    EXPECT_EQ(CompareFieldKeys(decoded[i].value, lines[i].value), 0);
    // A text value is stored with type 0, so the stored byte does not name the text type; decoding
    // has to go by the field.
    EXPECT_EQ(bytes[i * kCriterionLineSize + kCritValueType],
              lines[i].value.type == kFieldText ? 0 : lines[i].value.type);
  }
  // Byte positions of the stored form.
  const UInt8* first = bytes.data();
  // The field number takes bytes 0 and 1, high byte first. The comparison is at byte 4, and an
  // alpha value starts at byte 8 with its length, followed by its characters.
  EXPECT_EQ(first[0], 0);
  EXPECT_EQ(first[1], kName);
  EXPECT_EQ(first[4], 3);
  EXPECT_EQ(first[8], 4);
  EXPECT_EQ(std::memcmp(first + 9, "abc@", 4), 0);

  struct Bad {
    const char* name;
    std::function<void(UInt8*)> spoil;
    SInt32 count;
    OSErr expected;
  } bad[] = {
      {"comparison 0", [](UInt8* b) { b[kCritComparison] = 0; }, 1, paramErr},
      {"comparison 7", [](UInt8* b) { b[kCritComparison] = 7; }, 1, paramErr},
      {"conjunction 4", [](UInt8* b) { b[kCriterionLineSize + kCritConjunction] = 4; }, 2,
       paramErr},
      {"field 0", [](UInt8* b) { b[1] = 0; }, 1, kErrFieldOutOfRange},
      {"field beyond", [](UInt8* b) { b[1] = 60; }, 1, kErrFieldOutOfRange},
      {"picture field", [](UInt8* b) { b[1] = kPhoto; }, 1, kErrFieldTypeMismatch},
      {"subtable field without a path", [](UInt8* b) { b[0] = 0xFF, b[1] = 0xFF; }, 1,
       kErrFieldOutOfRange},
      {"a table that does not exist", [](UInt8* b) { b[3] = 77; }, 1, kErrTableOutOfRange},
  };
  // Each case changes a fresh copy, so one refusal cannot hide another. The count limits what is
  // decoded: the conjunction case needs 2 because it alters the second line. Field bytes 0xFF 0xFF
  // read as -1, a subtable field, and with null extras it has no path.
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.name);
    std::vector<UInt8> copy = bytes;
    c.spoil(copy.data());
    EXPECT_EQ(DecodeCriteria(table_, copy.data(), nullptr, c.count, &decoded), c.expected);
  }
  // One line more than the maximum is filled with valid copies, so the same buffer tests both
  // sides of the bound and only the count can cause the refusal.
  std::vector<UInt8> many(size_t(kMaxCriterionLines + 1) * kCriterionLineSize);
  for (SInt32 i = 0; i <= kMaxCriterionLines; ++i)
    std::memcpy(many.data() + size_t(i) * kCriterionLineSize, bytes.data(), kCriterionLineSize);
  EXPECT_EQ(DecodeCriteria(table_, many.data(), nullptr, kMaxCriterionLines, &decoded), noErr);
  EXPECT_EQ(DecodeCriteria(table_, many.data(), nullptr, kMaxCriterionLines + 1, &decoded),
            kErrTooManyCriteria);
  EXPECT_EQ(DecodeCriteria(99, bytes.data(), nullptr, 1, &decoded), kErrTableOutOfRange);

  // The engine's call reports through the engine error and keeps the selection.
  SelectAll({records_[1]});
  // Comparison 9 is written out unchecked and refused only on decoding, before anything reaches
  // the destination.
  std::vector<CriterionLine> one = {Line(kCount, kFieldLongint, 9, 0)};
  EXPECT_EQ(Query(one), paramErr);
  EXPECT_TRUE(EngineErrorFlag());
  EXPECT_EQ(Selected(table_), std::vector<SInt32>{records_[1]});
  // No lines: nothing runs.
  EXPECT_EQ(QueryByCriteria(table_, false, nullptr, nullptr, 0, true, false), noErr);
  EXPECT_EQ(Selected(table_), std::vector<SInt32>{records_[1]});
}

class SubtableQueryTest : public SelectionTest {};

TEST_F(SubtableQueryTest, AnySubrecordAtThePathMatches) {
  const SInt16 t = AddTable(recordtest::EveryTypeTable(0));
  const TableStructure& s = *OpenTableStructures().Structure(t);
  // Record i has i lines with quantities 10 * i + k.
  std::vector<SInt32> records;
  // Record 0 gets no subrecords, record 3 gets 30, 31 and 32, and record 4 gets 40 to 43. The
  // value ranges do not overlap, so a threshold picks out known records.
  for (SInt32 i = 0; i < 5; ++i) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, t), noErr);
    RecordBuffer* b = GetTableState(t)->record;
    for (SInt32 k = 0; k < i; ++k) {
      RecordBuffer* line = AddSubrecord(*b, recordtest::kLines);
      ASSERT_NE(line, nullptr);
      FieldValue v;
      v.longValue = 10 * i + k;
      EXPECT_EQ(
          SetRecordFieldValue(*s.Subtable(recordtest::kLines), *line, recordtest::kLineCount, v),
          noErr);
    }
    ASSERT_EQ(SaveNewRecord(t), noErr);
    records.push_back(GetTableState(t)->currentRecord);
  }
  UnloadCurrentRecord(t);
  CriterionLine l;
  // A negative number names a field inside a subtable. The path leads there: depth 1 means one
  // step, through the subtable field in path[0].
  l.field = -recordtest::kLineCount;
  l.depth = 1;
  l.path[0] = recordtest::kLines;
  l.comparison = kCompareIsGreaterOrEqual;
  l.value.type = kFieldLongint;
  l.value.number = 32;  // records 3 (32) and 4 (40..43)
  Handle h = NewHandle(0);
  ASSERT_EQ(FindByCriteria(t, {l}, false, 0, h), noErr);
  // Record 3 counts although 30 and 31 fail, so one matching subrecord is enough. The count of 2
  // rules out the others, including the record without subrecords.
  EXPECT_EQ(CountBitmapRecords(h, t), 2);
  EXPECT_TRUE(TestBitmapBit(h, records[3]));
  EXPECT_TRUE(TestBitmapBit(h, records[4]));
  // A path through a field that is not a subtable.
  std::vector<UInt8> line(kCriterionLineSize), extra(kCriterionExtraSize);
  l.path[0] = recordtest::kAlpha;
  WriteCriterionLine(l, line.data(), extra.data());
  std::vector<CriterionLine> decoded;
  EXPECT_EQ(DecodeCriteria(t, line.data(), extra.data(), 1, &decoded), kErrFieldOutOfRange);
  DisposeHandle(h);
}

}  // namespace

namespace {

// The same records with every key field but the text indexed: lines are
// answered by the indexes and must find what the reference finds.
class IndexedQueryTest : public QueryTest {
 protected:
  void BeforeFill() override {
    // The indexes exist before the first record is saved, so the fill itself has to enter the
    // keys. kNotes is left out, which gives the tests a line that must be answered by reading
    // records.
    for (SInt16 f : {kName, kPrice, kDay, kActive, kSmall, kCount, kAt, kBig}) IndexField(f);
  }
  // Whether FindByCriteria took the index for a one-line query.
  bool AnsweredByIndex(const CriterionLine& line) {
    // Calls the index search directly, so the bitmap has to be sized and cleared here first. The
    // bits found are thrown away; only the searched flag matters. Declining a line is not an
    // error: the call returns noErr with the flag false.
    Handle h = NewHandle(0);
    EXPECT_EQ(SizeBitmapForTable(h, table_), noErr);
    ClearAllBitmapBits(h, table_);
    bool searched = false;
    EXPECT_EQ(SearchCriterionInIndex(table_, line, 0, h, &searched), noErr);
    DisposeHandle(h);
    return searched;
  }
};

TEST_F(IndexedQueryTest, IndexedLinesMatchTheReference) {
  // A trailing "@" with equality is a prefix and so a contiguous run of keys. A leading "@" gives
  // no key to start from, "greater than" with a wildcard is declined too, and the notes have no
  // index.
  EXPECT_TRUE(AnsweredByIndex(Line(kCount, kFieldLongint, kCompareIsLess, 1)));
  EXPECT_TRUE(AnsweredByIndex(Line(kName, kFieldAlpha, kCompareIsEqual, 0, "ab@")));
  EXPECT_FALSE(AnsweredByIndex(Line(kName, kFieldAlpha, kCompareIsEqual, 0, "@b@")));
  EXPECT_FALSE(AnsweredByIndex(Line(kName, kFieldAlpha, kCompareIsGreater, 0, "ab@")));
  EXPECT_FALSE(AnsweredByIndex(Line(kNotes, kFieldText, kCompareIsEqual, 0, "note")));
  CheckEachComparison();
}

TEST_F(IndexedQueryTest, IndexedAndScannedLinesCombine) {
  const std::vector<CriterionLine> lines = {
      Line(kCount, kFieldLongint, kCompareIsGreaterOrEqual, 0),
      Line(kNotes, kFieldText, kCompareIsEqual, 0, "note", kConjunctionOr),
      Line(kName, kFieldAlpha, kCompareIsEqual, 0, "a@", kConjunctionExcept)};
  EXPECT_EQ(Find(lines), Reference(lines));
  std::vector<SInt32> some(records_.begin() + 30, records_.begin() + 150);
  SelectAll(some);
  const std::set<SInt32> within(some.begin(), some.end());
  for (SInt32 threshold : {0, 100000}) {  // the index, then the pass over the selection
    SCOPED_TRACE(threshold);
    // The 120 selected records exceed a threshold of 0 but not 100,000, so the same query is
    // answered both ways and must give one result.
    GetTableState(table_)->queryThreshold = threshold;
    EXPECT_EQ(Find(lines, true), Reference(lines, &within));
  }
}

TEST_F(IndexedQueryTest, QueryLimitTakesTheFirstKeys) {
  const CriterionLine line = Line(kCount, kFieldLongint, kCompareIsGreater, 2);
  const std::set<SInt32> all = Reference({line});
  // Sorting the pairs orders by Count, then by record number among equal counts, which is the
  // order the index walk must follow for the limit to cut at the same place.
  std::vector<std::pair<SInt32, SInt32>> byKey;  // (Count, record)
  for (SInt32 r : all) byKey.push_back({values_[r].fields[kCount].longValue, r});
  std::sort(byKey.begin(), byKey.end());
  for (SInt32 limit : {1, 7, 30}) {
    SCOPED_TRACE(limit);
    std::set<SInt32> expected;
    // Reads up to byKey[29], so the fill must supply at least 30 records with a Count above 2.
    for (SInt32 i = 0; i < limit; ++i) expected.insert(byKey[size_t(i)].second);
    EXPECT_EQ(Find({line}, false, limit), expected);
  }
}

TEST_F(IndexedQueryTest, SelectByIndexedValues) {
  FieldKey two, minusFive;
  two.type = minusFive.type = kFieldLongint;
  two.number = 2;
  minusFive.number = -5;
  ASSERT_EQ(SelectByIndexedValue(table_, kCount, {two, minusFive}), noErr);
  // Several values act as equality lines joined by "or": the 2 that ends the second line is that
  // conjunction.
  const std::set<SInt32> expected =
      Reference({Line(kCount, kFieldLongint, 1, 2), Line(kCount, kFieldLongint, 1, -5, "", 2)});
  EXPECT_EQ(SelectedSet(), expected);
  // A prefix of an alpha field, into the count.
  GetEngineProcessGlobals().queryDestination = kQueryIntoCount;
  FieldKey prefix;
  prefix.type = kFieldAlpha;
  // The key is a length of 2 followed by "a@", and the wildcard works here as it does in a
  // criterion line.
  std::memcpy(prefix.text, "\2a@", 3);
  ASSERT_EQ(SelectByIndexedValue(table_, kName, {prefix}), noErr);
  EXPECT_EQ(GetEngineProcessGlobals().queryFoundCount,
            SInt32(Reference({Line(kName, kFieldAlpha, 1, 0, "a@")}).size()));
  EXPECT_EQ(SelectByIndexedValue(table_, kNotes, {prefix}), kErrFieldWithoutIndex);
  EXPECT_EQ(SelectByIndexedValue(table_, 70, {prefix}), kErrFieldOutOfRange);
}

}  // namespace

namespace {

TEST_F(IndexedQueryTest, TwoBoundsOfOneFieldTakeOneWalk) {
  auto L = [](SInt16 f, UInt8 type, UInt8 cmp, double n, const char* text = "",
              UInt8 conj = kConjunctionAnd) { return Line(f, type, cmp, n, text, conj); };
  // Joining bounds is right only for a leading or "and"-combined pair. In the first "not joined"
  // case, an active record with Count 5 fails (active or Count >= 0) and Count <= 2, but would
  // pass active or 0..2. With "except", Count >= 0 less Count <= 2 leaves counts above 2, not
  // 0..2.
  const std::vector<std::vector<CriterionLine>> cases = {
      {L(kCount, kFieldLongint, 4, -2), L(kCount, kFieldLongint, 6, 2)},
      {L(kCount, kFieldLongint, 5, 3), L(kCount, kFieldLongint, 3, -1)},
      {L(kCount, kFieldLongint, 3, 3), L(kCount, kFieldLongint, 5, 3)},  // empty range
      {L(kName, kFieldAlpha, 4, 0, "b"), L(kName, kFieldAlpha, 5, 0, "m")},
      {L(kPrice, kFieldReal, 3, 0), L(kPrice, kFieldReal, 6, 3)},
      {L(kDay, kFieldDate, 4, 20000000), L(kDay, kFieldDate, 6, 20001231)},
      // Not joined: an "or" before the pair, an "except" inside it, two fields.
      {L(kActive, kFieldBoolean, 1, 1), L(kCount, kFieldLongint, 4, 0, "", 2),
       L(kCount, kFieldLongint, 6, 2)},
      {L(kCount, kFieldLongint, 4, 0), L(kCount, kFieldLongint, 6, 2, "", 3)},
      {L(kCount, kFieldLongint, 4, 0), L(kSmall, kFieldInteger, 6, 0)},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Find(cases[i]), Reference(cases[i]));
  }
  // The limit counts what the joined walk found.
  std::set<SInt32> limited = Find(cases[0], false, 5);
  EXPECT_EQ(limited.size(), 5u);
  const std::set<SInt32> all = Reference(cases[0]);
  EXPECT_TRUE(std::includes(all.begin(), all.end(), limited.begin(), limited.end()));
}

}  // namespace

namespace {

TEST_F(QueryTest, LockAwareQueriesWaitThenCollectTheLockedRecords) {
  const std::vector<CriterionLine> lines = {Line(kCount, kFieldLongint, kCompareIsLess, 0)};
  const std::set<SInt32> expected = Reference(lines);
  ASSERT_GE(expected.size(), 3u);
  // Static because the delay hook below is a plain function pointer and cannot capture them.
  static SInt32 first = 0, second = 0, outside = 0;
  static SInt16 lockTable = 0;
  lockTable = table_;
  first = *expected.begin();
  second = *std::next(expected.begin());
  // Ends with the last record the query does not find. It is locked too, to show that locks
  // outside the result are neither waited for nor collected.
  for (SInt32 r : records_)
    if (!expected.count(r)) outside = r;
  // Locks belong to the running process, so process 2 takes them before process 1 queries.
  running_ = 2;
  ASSERT_TRUE(LockRecordForProcess(table_, first));
  ASSERT_TRUE(LockRecordForProcess(table_, second));
  ASSERT_TRUE(LockRecordForProcess(table_, outside));
  running_ = 1;
  // Process 2 lets the first record go after two ticks.
  static int ticks = 0;
  YieldHooks().yieldIfSliceExpired = nullptr;
  // Stands in for real waiting by counting ticks. At tick 2 it becomes process 2 to release that
  // process's lock, then switches back so the query goes on as process 1. The unlock call takes
  // the record first, the lock call the table first.
  YieldHooks().delayTicks = [](UInt32 n) {
    ticks += int(n);
    if (ticks == 2) {
      running_ = 2;
      UnlockRecordForProcess(first, lockTable);
      running_ = 1;
    }
  };
  EngineProcessGlobals& g = GetEngineProcessGlobals();

  // Without the mode nothing waits and no set is made.
  ASSERT_EQ(Query(lines), noErr);
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(SetMembers("LockedSet").empty());
  EXPECT_EQ(CountRecordsInSet(reinterpret_cast<ConstStringPtr>("\x09LockedSet")), 0);

  g.queryLockAware = 1;
  g.queryLockWait = 5;
  ASSERT_EQ(Query(lines), noErr);
  // The wait covers all the locked records together: one is freed at tick 2, the other holds out,
  // and the total is still 5.
  EXPECT_EQ(ticks, 5) << "the second record stayed locked for the whole wait";
  EXPECT_EQ(SetMembers("LockedSet"), std::vector<SInt32>{second});
  EXPECT_EQ(SelectedSet(), expected) << "locked records stay among those found";

  // Starting at 100 keeps the hook's release at tick 2 from firing again, and an unchanged 100
  // shows that a wait of 0 never delays. The locked record is still collected.
  ticks = 100;
  g.queryLockWait = 0;
  ASSERT_EQ(Query(lines), noErr);
  EXPECT_EQ(ticks, 100);
  EXPECT_EQ(SetMembers("LockedSet"), std::vector<SInt32>{second});
  YieldHooks().yieldIfSliceExpired = nullptr;
  YieldHooks().delayTicks = nullptr;
  // Only process 2 can give back its locks. The first record was already released by the hook, so
  // two remain.
  running_ = 2;
  UnlockRecordForProcess(second, table_);
  UnlockRecordForProcess(outside, table_);
  running_ = 1;
}

}  // namespace
