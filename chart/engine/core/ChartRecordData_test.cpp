// Chart data from records over a recording test host that keeps a small
// table: columns read in record order, a field error inside one record, a
// host error ending the read, the caller's record put back, formulas on a
// tokenising host and on an older one, grouping, series built from three
// columns and sums over groups with their widening, counts refused, and
// every table made given back when an allocation fails.
#include "chart/engine/core/ChartRecordData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "chart/engine/core/ChartEngineTestSupport.h"
#include "framework/system/ScriptedHostForTests.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"

namespace chart::test {
namespace {

// One field value of the test table.
struct Cell {
  // Real is the default so that R() can set the number alone; A and T name the type and the text
  // and leave the other members at these defaults.
  SInt16 type = kChartValueTypeReal;
  std::string alpha;  // alpha and text
  double real = 0;
  SInt16 integer = 0;
  SInt32 longint = 0;  // longint and time
  HostDate date{0, 0, 0};
};
Cell A(const std::string& s) { return Cell{kChartValueTypeAlpha, s}; }
Cell R(double v) {
  Cell c;
  c.real = v;
  return c;
}
Cell I(SInt16 v) {
  Cell c;
  c.type = kChartValueTypeInteger;
  c.integer = v;
  return c;
}
Cell T(const std::string& s) { return Cell{kChartValueTypeText, s}; }
Cell D(SInt16 day, SInt16 month, SInt16 year) {
  Cell c;
  c.type = kChartValueTypeDate;
  c.date = HostDate{day, month, year};
  return c;
}

// A table of the test host: the fields' types (alpha fields 20 long),
// the records of the selection, the current position, and errors to give.
// Formulas are texts "double N": twice the real field N of the current
// record; their tokens are the same text.
class RecordsHost {
 public:
  static constexpr SInt16 kTable = 3;

  // The handlers capture this, so a host must stay at the address where it was built; copying or
  // moving one would leave them working on the old object. Positions count from 0, field numbers
  // from 1.
  RecordsHost(std::vector<SInt16> types, std::vector<std::vector<Cell>> records)
      : types_(std::move(types)), records_(std::move(records)) {
    // Gives the current position, which the reader must fetch before it moves if it is to put the
    // caller's record back later.
    host_.On(51, [this](HostParamBlock* b) {
      if (b->tableNumber != kTable) return void(b->error = 4001);
      b->longs[0] = position_;
    });
    host_.On(5, [this](HostParamBlock* b) {
      if (b->position < 0 || b->position >= SInt32(records_.size())) return void(b->error = 4002);
      position_ = SInt32(b->position);
      gotos_.push_back(position_);
    });
    // Going to the first record leaves no trace in gotos_, which lets a test tell the jump back to
    // the caller's record from the start of a read.
    host_.On(8, [this](HostParamBlock*) { position_ = 0; });
    // The count goes up before the comparison, so failNext_ = 2 fails the second step and leaves
    // the position unmoved, while the default -1 matches no step. Stepping past the last record is
    // allowed: after three steps over three records the position is 3, and a field read there
    // gives 4003.
    host_.On(3, [this](HostParamBlock* b) {
      ++nexts_;
      if (nexts_ == failNext_) return void(b->error = -43);
      ++position_;
    });
    // The type of field n is types_[n - 1]. The length 20 is given whatever the type; with the
    // length byte an alpha entry takes 21 bytes, which the first test checks.
    host_.On(12, [this](HostParamBlock* b) {
      if (b->fieldNumber < 1 || b->fieldNumber > SInt16(types_.size()))
        return void(b->error = 4003);
      b->longs[0] = types_[size_t(b->fieldNumber - 1)];
      b->longs[1] = 20;
    });
    host_.On(17, [this](HostParamBlock* b) {
      const auto bad = fieldErrors_.find({position_, b->fieldNumber});
      if (bad != fieldErrors_.end()) return void(b->error = bad->second);
      if (b->fieldNumber < 1 || b->fieldNumber > SInt16(types_.size()) || position_ < 0 ||
          position_ >= SInt32(records_.size()))
        return void(b->error = 4003);
      ++fieldReads_;
      Write(records_[size_t(position_)][size_t(b->fieldNumber - 1)], b);
    });
    host_.On(65, [](HostParamBlock* b) { b->error = -1; });
    // The tokens are a separate block holding the same text, so Evaluate can serve both routes.
    // The host keeps no hold on that block: the caller that receives it has to dispose of it.
    host_.On(82, [this](HostParamBlock* b) {
      ++tokenized_;
      Handle text = static_cast<Handle>(b->handleOrPtr);
      Handle tokens = NewHandle(GetHandleSize(text));
      if (tokens == nullptr) return void(b->error = memFullErr);
      std::memcpy(*tokens, *text, size_t(GetHandleSize(text)));
      b->longAddresses[0] = tokens;
    });
    host_.On(84, [this](HostParamBlock* b) {
      ++evaluatedTokens_;
      Evaluate(static_cast<Handle>(b->handleOrPtr), b);
    });
    host_.On(31, [this](HostParamBlock* b) {
      ++evaluatedTexts_;
      Evaluate(static_cast<Handle>(b->handleOrPtr), b);
    });
  }
  // Frees the text blocks handed out by Write. A leak check after text fields were read must
  // therefore wait until the host has gone out of scope.
  ~RecordsHost() {
    for (Handle h : texts_) DisposeHandle(h);
  }

  hosttest::ScriptedHost host_;
  std::vector<SInt16> types_;
  std::vector<std::vector<Cell>> records_;
  SInt32 position_ = 0;
  std::vector<SInt32> gotos_;
  SInt32 nexts_ = 0;
  SInt32 failNext_ = -1;                                     // the n-th next record fails
  std::map<std::pair<SInt32, SInt16>, SInt16> fieldErrors_;  // (position, field)
  SInt32 fieldReads_ = 0;
  SInt32 tokenized_ = 0;
  SInt32 evaluatedTokens_ = 0;
  SInt32 evaluatedTexts_ = 0;

 private:
  // The type goes in first, then the value in the member that belongs to it. Alpha text is written
  // as a length byte and its characters, so "B" becomes the bytes 1 and 'B'.
  void Write(const Cell& c, HostParamBlock* b) {
    b->longs[0] = c.type;
    switch (c.type) {
      case kChartValueTypeAlpha:
        b->text2[0] = UInt8(c.alpha.size());
        std::memcpy(b->text2 + 1, c.alpha.data(), c.alpha.size());
        break;
      case kChartValueTypeReal: b->real.value = c.real; break;
      case kChartValueTypeText: {
        // The record's own characters: the reader copies them.
        Handle h = NewHandle(Size(c.alpha.size()));
        if (h == nullptr) return void(b->error = memFullErr);
        std::memcpy(*h, c.alpha.data(), c.alpha.size());
        texts_.push_back(h);
        b->textLength = SInt16(c.alpha.size());
        b->textPointer = h;
        break;
      }
      case kChartValueTypeDate: b->date = c.date; break;
      case kChartValueTypeInteger: b->shortArgument = c.integer; break;
      default: b->pointer = c.longint; break;
    }
  }
  // For "double 2" the text after the first seven characters is "2", so the real of
  // records_[position_][1] is doubled: 10 gives 20. The prefix is tested before std::stoi runs, so
  // a text such as "nonsense" ends with -1 and does not throw. A field that is not real gives 0,
  // since its real member keeps its default.
  void Evaluate(Handle text, HostParamBlock* b) {
    const std::string formula(*text, size_t(GetHandleSize(text)));
    HostValueImage* out = static_cast<HostValueImage*>(b->longAddresses[0]);
    if (formula.rfind("double ", 0) != 0 || out == nullptr) return void(b->error = -1);
    const size_t field = size_t(std::stoi(formula.substr(7)));
    out->type = kRealType;
    out->real = 2 * records_[size_t(position_)][field - 1].real;
  }
  std::vector<Handle> texts_;
};

class ChartRecordDataTest : public ChartEngineTest {
 protected:
  void SetUp() override {
    ChartEngineTest::SetUp();
    // High enough for formulas to be tokenised; the series test switches to 1100 for the older
    // route.
    globals_.hostVersion = 2053;
    gChartGlobals = &globals_;
  }
  void TearDown() override {
    gChartGlobals = nullptr;
    ChartEngineTest::TearDown();
  }
  // Table entries are numbered from 1. The length comes from the first byte, so trailing spaces
  // and embedded zero bytes survive into the comparison.
  static std::vector<std::string> Alphas(ChartValueTableHandle t) {
    std::vector<std::string> out;
    for (SInt32 i = 1; i <= ChartValueTableCount(t); ++i) {
      ChartTableValue v;
      GetChartValue(nullptr, i, &v, t);
      out.emplace_back(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
    }
    return out;
  }
  static std::vector<double> Numbers(ChartValueTableHandle t) {
    std::vector<double> out;
    for (SInt32 i = 1; i <= ChartValueTableCount(t); ++i)
      out.push_back(ChartValueAsNumber(nullptr, 0, i, t));
    return out;
  }
  // A null map has to count as no entries, because the grouping test compares its result with an
  // empty list.
  static std::vector<SInt32> Groups(ChartGroupMap map) {
    std::vector<SInt32> out;
    for (SInt32 k = 1; k <= ChartGroupMapCount(map); ++k) out.push_back(ChartGroupOf(map, k));
    return out;
  }
  // An entry is either a field number with an empty formula or source 0 with a formula text. The
  // formula's block goes into the table and no test frees it on its own, so disposing the table
  // must release it.
  static ChartLabelTableHandle SeriesSources(std::vector<std::pair<SInt16, std::string>> sources) {
    ChartLabelTableHandle t = nullptr;
    EXPECT_EQ(NewChartLabelTable(nullptr, SInt16(sources.size()), &t), noErr);
    SInt16 i = 1;
    for (const auto& [source, formula] : sources) {
      ChartSeriesEntry e;
      e.source = source;
      if (!formula.empty()) {
        e.formula = NewHandle(Size(formula.size()));
        std::memcpy(*e.formula, formula.data(), formula.size());
      }
      SetSeriesEntry(t, i++, e);
    }
    return t;
  }
  ChartGlobals globals_;
};

// The table of the main cases: alpha, real, integer, text and date fields.
RecordsHost ThreeRecords() {
  // The object is returned as a fresh temporary, which C++17 builds directly in the caller's
  // variable; the handlers' captured this stays valid only because no move takes place.
  return RecordsHost({kChartValueTypeAlpha, kChartValueTypeReal, kChartValueTypeInteger,
                      kChartValueTypeText, kChartValueTypeDate},
                     {{A("A"), R(10), I(1), T("x"), D(1, 2, 2026)},
                      {A("B"), R(20), I(2), T("y"), D(3, 4, 2026)},
                      {A("A"), R(30), I(3), T("x"), D(5, 6, 2026)}});
}

TEST_F(ChartRecordDataTest, FieldColumnsHoldTheRecordsInOrderAndTheCallersRecordComesBack) {
  RecordsHost db = ThreeRecords();
  // Two steps from the first record also end at position 2, so the position alone would not prove
  // that the caller's record was put back; the log of jumps below does.
  db.position_ = 2;
  ChartValueTableHandle first = nullptr, second = nullptr, third = nullptr;
  ASSERT_EQ(ReadFieldColumns(nullptr, 3, RecordsHost::kTable, 1, 2, 4, &first, &second, &third),
            noErr);
  EXPECT_EQ(Alphas(first), (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_EQ(ChartValueTableEntrySize(first), 21);
  EXPECT_EQ(Numbers(second), (std::vector<double>{10, 20, 30}));
  ASSERT_EQ(ChartValueTableType(third), kChartValueTypeText);
  ChartTableValue text;
  GetChartValue(nullptr, 2, &text, third);
  ASSERT_NE(text.handle, nullptr);
  EXPECT_EQ(std::string(*text.handle, size_t(GetHandleSize(text.handle))), "y");
  EXPECT_EQ(db.position_, 2);
  EXPECT_EQ(db.gotos_, (std::vector<SInt32>{2}));
  for (ChartValueTableHandle* t : {&first, &second, &third}) DisposeChartValueTable(nullptr, t);
}

TEST_F(ChartRecordDataTest, ReadErrorsEndTheLoopOrOnlyEmptyTheirRecord) {
  {
    SCOPED_TRACE("a field error empties the rest of its record only");
    RecordsHost db = ThreeRecords();
    // The second record's first field is read before the error, so "B" stays. The real that fails
    // and the integer after it keep 0, and the third record is read as usual.
    db.fieldErrors_[{1, 2}] = 4003;
    ChartValueTableHandle first = nullptr, second = nullptr, third = nullptr;
    ASSERT_EQ(ReadFieldColumns(nullptr, 3, RecordsHost::kTable, 1, 2, 3, &first, &second, &third),
              noErr);
    EXPECT_EQ(Alphas(first), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(Numbers(second), (std::vector<double>{10, 0, 30}));
    EXPECT_EQ(Numbers(third), (std::vector<double>{1, 0, 3}));
    for (ChartValueTableHandle* t : {&first, &second, &third}) DisposeChartValueTable(nullptr, t);
  }
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which == 0 ? "a next record that fails" : "a field that does not exist");
    RecordsHost db = ThreeRecords();
    db.position_ = 1;
    // Set for both rounds. Field 9 does not exist among five, and its 4003 must win over the -43
    // of the second step, so the missing field has to be noticed before the records are walked
    // that far.
    db.failNext_ = 2;
    ChartValueTableHandle first = nullptr, second = nullptr, third = nullptr;
    const OSErr err = ReadFieldColumns(nullptr, 3, RecordsHost::kTable, 1, which == 0 ? 2 : 9, 3,
                                       &first, &second, &third);
    EXPECT_EQ(err, which == 0 ? -43 : 4003);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(third, nullptr);
    // The caller's record is put back after the error too.
    EXPECT_EQ(db.position_, 1);
    ExpectNothingLeft();
  }
}

TEST_F(ChartRecordDataTest, SeriesColumnsReadFieldsAndFormulasOnNewAndOldHosts) {
  for (SInt16 version : {SInt16(2053), SInt16(1100)}) {
    SCOPED_TRACE(version);
    globals_.hostVersion = version;
    RecordsHost db = ThreeRecords();
    ChartLabelTableHandle series = SeriesSources({{2, ""}, {0, "double 2"}});
    ChartValueTableHandle categories = nullptr;
    ASSERT_EQ(ReadSeriesColumns(nullptr, 3, RecordsHost::kTable, 1, series, &categories), noErr);
    EXPECT_EQ(Alphas(categories), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(Numbers(GetSeriesEntry(series, 1).values), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(Numbers(GetSeriesEntry(series, 2).values), (std::vector<double>{20, 40, 60}));
    if (version > kChartTokenizingHostVersion) {
      // Tokenised once; the tokens evaluated for the type and per record.
      EXPECT_EQ(db.tokenized_, 1);
      EXPECT_EQ(db.evaluatedTokens_, 4);
      EXPECT_EQ(db.evaluatedTexts_, 0);
    } else {
      EXPECT_EQ(db.tokenized_, 0);
      EXPECT_EQ(db.evaluatedTexts_, 4);
    }
    DisposeChartValueTable(nullptr, &categories);
    DisposeChartLabelTable(nullptr, &series);
  }
  // A formula the host cannot evaluate ends the read; the record comes back.
  globals_.hostVersion = 2053;
  RecordsHost db = ThreeRecords();
  db.position_ = 2;
  // Tokenising still succeeds for this text, since the host just copies it; the -1 comes from
  // Evaluate.
  ChartLabelTableHandle series = SeriesSources({{0, "nonsense"}});
  ChartValueTableHandle categories = nullptr;
  EXPECT_EQ(ReadSeriesColumns(nullptr, 3, RecordsHost::kTable, 1, series, &categories), -1);
  EXPECT_EQ(categories, nullptr);
  EXPECT_EQ(db.position_, 2);
  DisposeChartLabelTable(nullptr, &series);
  ExpectNothingLeft();
}

TEST_F(ChartRecordDataTest, EqualValuesAreGroupedInPlace) {
  // For A, B, A the third value joins group 1, the table shrinks to two entries and the map is 1,
  // 2, 1. When no two values are equal the table stays as it is and no map is made. "AB" and "A "
  // differ from "A", so neither a shared start nor a trailing space makes values equal.
  struct Case {
    std::vector<std::string> values;
    std::vector<std::string> grouped;
    std::vector<SInt32> map;  // empty: no map
  } cases[] = {
      {{"A", "B", "A"}, {"A", "B"}, {1, 2, 1}},
      {{"A", "B", "C"}, {"A", "B", "C"}, {}},
      {{"B", "B", "B", "A"}, {"B", "A"}, {1, 1, 1, 2}},
      {{"A", "AB", "A "}, {"A", "AB", "A "}, {}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    ChartValueTableHandle t = nullptr;
    ASSERT_EQ(NewChartValueTable(nullptr, 20, kChartValueTypeAlpha, SInt32(c.values.size()), &t),
              noErr);
    for (size_t i = 0; i < c.values.size(); ++i) {
      ChartTableValue v;
      v.alpha[0] = UInt8(c.values[i].size());
      std::memcpy(v.alpha + 1, c.values[i].data(), c.values[i].size());
      SetChartValue(nullptr, SInt32(i + 1), v, t);
    }
    ChartGroupMap map = nullptr;
    ASSERT_EQ(GroupEqualValues(nullptr, &map, t), noErr);
    EXPECT_EQ(Alphas(t), c.grouped);
    EXPECT_EQ(Groups(map), c.map);
    EXPECT_EQ(map == nullptr, c.map.empty());
    DisposeChartGroupMap(&map);
    DisposeChartValueTable(nullptr, &t);
  }
  // Texts: the joiners' characters are freed, the leaders' move with them.
  RecordsHost db = ThreeRecords();
  ChartValueTableHandle a = nullptr, b = nullptr, texts = nullptr;
  ASSERT_EQ(ReadFieldColumns(nullptr, 3, RecordsHost::kTable, 1, 2, 4, &a, &b, &texts), noErr);
  ChartGroupMap map = nullptr;
  ASSERT_EQ(GroupEqualValues(nullptr, &map, texts), noErr);
  EXPECT_EQ(Groups(map), (std::vector<SInt32>{1, 2, 1}));
  ASSERT_EQ(ChartValueTableCount(texts), 2);
  ChartTableValue second;
  GetChartValue(nullptr, 2, &second, texts);
  EXPECT_EQ(std::string(*second.handle, size_t(GetHandleSize(second.handle))), "y");
  DisposeChartGroupMap(&map);
  for (ChartValueTableHandle* t : {&a, &b, &texts}) DisposeChartValueTable(nullptr, t);
}

TEST_F(ChartRecordDataTest, ValuesEqualByType) {
  ChartTableValue a, b;
  EXPECT_TRUE(ValuesEqual(nullptr, kChartValueTypeText, a, b));  // both without text
  a.day = 1, a.month = 2, a.year = 2026;
  b = a;
  EXPECT_TRUE(ValuesEqual(nullptr, kChartValueTypeDate, a, b));
  b.year = 2027;
  EXPECT_FALSE(ValuesEqual(nullptr, kChartValueTypeDate, a, b));
  // The dates set above still differ, so equality here shows that a time is compared by its
  // longint alone.
  a.longint = b.longint = 5;
  EXPECT_TRUE(ValuesEqual(nullptr, kChartValueTypeTime, a, b));
  EXPECT_FALSE(ValuesEqual(nullptr, kChartValueTypePicture, a, a));
  EXPECT_TRUE(IdenticalText("abc", "abd", 2));
  EXPECT_FALSE(IdenticalText("abc", "abd", 3));
}

TEST_F(ChartRecordDataTest, SeriesBuiltFromThreeColumnsAddIntoTheirCells) {
  RecordsHost db({kChartValueTypeInteger, kChartValueTypeAlpha, kChartValueTypeReal,
                  kChartValueTypeDate, kChartValueTypeInteger},
                 {{I(1), A("x"), R(10), D(1, 1, 2026), I(30000)},
                  {I(1), A("y"), R(20), D(2, 1, 2026), I(30000)},
                  {I(2), A("x"), R(30), D(3, 1, 2026), I(5)}});
  ChartValueTableHandle categories = nullptr, seriesValues = nullptr, values = nullptr;
  ASSERT_EQ(ReadFieldColumns(nullptr, 3, RecordsHost::kTable, 1, 2, 3, &categories, &seriesValues,
                             &values),
            noErr);
  ChartGroupMap categoryMap = nullptr, seriesMap = nullptr;
  // Grouping shortens the tables in place: categories 1, 1, 2 become 1, 2 with the map 1, 1, 2,
  // and x, y, x become x, y with the map 1, 2, 1.
  ASSERT_EQ(GroupEqualValues(nullptr, &categoryMap, categories), noErr);
  ASSERT_EQ(GroupEqualValues(nullptr, &seriesMap, seriesValues), noErr);
  ChartLabelTableHandle series = nullptr;
  // The counts are records, categories and series. Record 1 goes to category 1 of series 1, record
  // 2 to category 1 of series 2, record 3 to category 2 of series 1. No record falls on category 2
  // of series 2, which stays 0.
  ASSERT_EQ(BuildSeriesFromRecords(nullptr, 3, 2, 2, categoryMap, seriesMap, values, &series),
            noErr);
  EXPECT_EQ(Alphas(seriesValues), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(Numbers(GetSeriesEntry(series, 1).values), (std::vector<double>{10, 30}));
  EXPECT_EQ(Numbers(GetSeriesEntry(series, 2).values), (std::vector<double>{20, 0}));
  DisposeChartLabelTable(nullptr, &series);

  // Without maps record i lands at category i of series i.
  ASSERT_EQ(BuildSeriesFromRecords(nullptr, 3, 3, 3, nullptr, nullptr, values, &series), noErr);
  EXPECT_EQ(Numbers(GetSeriesEntry(series, 1).values), (std::vector<double>{10, 0, 0}));
  EXPECT_EQ(Numbers(GetSeriesEntry(series, 2).values), (std::vector<double>{0, 20, 0}));
  EXPECT_EQ(Numbers(GetSeriesEntry(series, 3).values), (std::vector<double>{0, 0, 30}));
  DisposeChartLabelTable(nullptr, &series);

  // Integers 30000 and 30000 in one cell widen the series to longints.
  ChartValueTableHandle dates = nullptr, none = nullptr, integers = nullptr;
  ASSERT_EQ(ReadFieldColumns(nullptr, 3, RecordsHost::kTable, 4, 1, 5, &dates, &none, &integers),
            noErr);
  ChartGroupMap oneSeries = nullptr;
  ASSERT_EQ(NewChartGroupMap(3, &oneSeries), noErr);
  const SInt32 ones[3] = {1, 1, 1};
  // The group numbers begin 4 bytes into the block and are written in the machine's own byte
  // order, so ChartGroupOf has to read them the same way.
  std::memcpy(*oneSeries + 4, ones, sizeof ones);
  // 30000 + 30000 = 60000 is above 32767, the largest signed 16-bit integer. The 5 of record 3
  // goes to category 2 and must still read as 5 in the wider table.
  ASSERT_EQ(BuildSeriesFromRecords(nullptr, 3, 2, 1, categoryMap, oneSeries, integers, &series),
            noErr);
  ChartValueTableHandle widened = GetSeriesEntry(series, 1).values;
  EXPECT_EQ(ChartValueTableType(widened), kChartValueTypeLongint);
  EXPECT_EQ(Numbers(widened), (std::vector<double>{60000, 5}));
  DisposeChartLabelTable(nullptr, &series);

  // A date cell keeps the last record's date.
  ASSERT_EQ(BuildSeriesFromRecords(nullptr, 3, 2, 1, categoryMap, oneSeries, dates, &series),
            noErr);
  ChartTableValue day;
  GetChartValue(nullptr, 1, &day, GetSeriesEntry(series, 1).values);
  // Records 1 and 2 share category 1 and have the days 1 and 2. Dates are not added: a sum would
  // give 3.
  EXPECT_EQ(day.day, 2);
  DisposeChartLabelTable(nullptr, &series);

  for (ChartValueTableHandle* t : {&categories, &seriesValues, &values, &dates, &none, &integers})
    DisposeChartValueTable(nullptr, t);
  DisposeChartGroupMap(&categoryMap);
  DisposeChartGroupMap(&seriesMap);
  DisposeChartGroupMap(&oneSeries);
}

TEST_F(ChartRecordDataTest, SumsOverGroupsWidenInsteadOfOverflowing) {
  ChartGroupMap map = nullptr;
  ASSERT_EQ(NewChartGroupMap(3, &map), noErr);
  const SInt32 groups[3] = {1, 2, 1};
  std::memcpy(*map + 4, groups, sizeof groups);
  struct Case {
    const char* name;
    ChartValueTableHandle values;
    SInt16 type;
    std::vector<double> sums;
  };
  ChartValueTableHandle longints = nullptr;
  ASSERT_EQ(NewChartValueTable(nullptr, 0, kChartValueTypeLongint, 3, &longints), noErr);
  for (SInt32 i = 1; i <= 3; ++i) {
    ChartTableValue v;
    // 0x7FFFFFF0 is 2147483632; twice that is 4294967264, beyond a signed 32-bit value, so the
    // sums have to become reals.
    v.longint = i == 2 ? 7 : 0x7FFFFFF0;
    SetChartValue(nullptr, i, v, longints);
  }
  Case cases[] = {
      {"integers in range", IntegerTable({1, 2, 3}), kChartValueTypeInteger, {4, 2}},
      {"integers widen", IntegerTable({30000, 2, 30000}), kChartValueTypeLongint, {60000, 2}},
      {"longints widen", longints, kChartValueTypeReal, {2.0 * 0x7FFFFFF0, 7}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartLabelTableHandle series = SeriesOf({c.values});
    ASSERT_EQ(SumSeriesByCategory(nullptr, 2, map, series), noErr);
    ChartValueTableHandle sums = GetSeriesEntry(series, 1).values;
    EXPECT_EQ(ChartValueTableType(sums), c.type);
    EXPECT_EQ(Numbers(sums), c.sums);
    DisposeChartLabelTable(nullptr, &series);
  }
  DisposeChartGroupMap(&map);
  ExpectNothingLeft();
}

TEST_F(ChartRecordDataTest, CountsBeyondSixteenBitsAreRefusedBeforeAnyTable) {
  RecordsHost db = ThreeRecords();
  ChartValueTableHandle a = nullptr, b = nullptr, c = nullptr;
  // 32768 is one more than a signed 16-bit number can hold. The table has just three records, so
  // the refusal must come from the count passed in.
  EXPECT_EQ(ReadFieldColumns(nullptr, 32768, RecordsHost::kTable, 1, 2, 3, &a, &b, &c),
            kChartErrTooManyValues);
  ChartLabelTableHandle series = SeriesSources({{2, ""}});
  EXPECT_EQ(ReadSeriesColumns(nullptr, 40000, RecordsHost::kTable, 1, series, &a),
            kChartErrTooManyValues);
  EXPECT_EQ(GetSeriesEntry(series, 1).values, nullptr);
  ChartValueTableHandle values = IntegerTable({1});
  ChartLabelTableHandle built = nullptr;
  // The same number is refused with different errors: as the number of series here, as the number
  // of categories in the next call.
  EXPECT_EQ(BuildSeriesFromRecords(nullptr, 1, 1, 32768, nullptr, nullptr, values, &built),
            kChartErrTooManySeries);
  EXPECT_EQ(BuildSeriesFromRecords(nullptr, 1, 32768, 1, nullptr, nullptr, values, &built),
            kChartErrTooManyValues);
  EXPECT_EQ(built, nullptr);
  // Nothing was asked of the host.
  EXPECT_EQ(db.host_.Count(17), 0u);
  EXPECT_EQ(db.host_.Count(12), 0u);
  DisposeChartValueTable(nullptr, &values);
  DisposeChartLabelTable(nullptr, &series);
  ExpectNothingLeft();
}

TEST_F(ChartRecordDataTest, AFailedAllocationGivesBackEveryTableMade) {
  // Every allocation of a read and of a build fails in turn; each run ends
  // with the Memory Manager's error, nothing left and the record back.
  for (SInt32 n = 1;; ++n) {
    SCOPED_TRACE(n);
    ChartValueTableHandle a = nullptr, b = nullptr, c = nullptr;
    ChartLabelTableHandle series = nullptr;
    ChartGroupMap map = nullptr;
    OSErr err = noErr;
    {
      // The inner block ends the host's life before the leak checks, because its destructor frees
      // the text blocks of field 4.
      RecordsHost db = ThreeRecords();
      db.position_ = 1;
      // Built before the failure is armed, so the count n covers the code under test and the
      // host's own allocations, not this setup.
      ChartLabelTableHandle columns = SeriesSources({{3, ""}, {0, "double 2"}});
      platform::sim::FailAllocationAfter(n);
      err = ReadFieldColumns(nullptr, 3, RecordsHost::kTable, 1, 4, 2, &a, &b, &c);
      if (err == noErr) err = GroupEqualValues(nullptr, &map, a);
      if (err == noErr) {
        // With a category map and no series map, the series follows the record number: record 3
        // goes to category 1 of series 3.
        err = BuildSeriesFromRecords(nullptr, 3, 2, 3, map, nullptr, c, &series);
        if (err != noErr) {
          EXPECT_EQ(series, nullptr);
        }
      }
      // A field and a tokenised formula read, then summed over the groups.
      ChartValueTableHandle names = nullptr;
      ChartGroupMap groups = nullptr;
      if (err == noErr)
        err = ReadSeriesColumns(nullptr, 3, RecordsHost::kTable, 1, columns, &names);
      if (err == noErr) err = GroupEqualValues(nullptr, &groups, names);
      if (err == noErr)
        err = SumSeriesByCategory(nullptr, ChartValueTableCount(names), groups, columns);
      if (err == noErr) {
        // The groups are 1, 2, 1. The integers 1, 2, 3 give 1 + 3 = 4 and 2; the formula's 20, 40,
        // 60 give 20 + 60 = 80 and 40.
        EXPECT_EQ(Numbers(GetSeriesEntry(columns, 1).values), (std::vector<double>{4, 2}));
        EXPECT_EQ(Numbers(GetSeriesEntry(columns, 2).values), (std::vector<double>{80, 40}));
      }
      DisposeChartGroupMap(&groups);
      DisposeChartValueTable(nullptr, &names);
      DisposeChartLabelTable(nullptr, &columns);
      // Disarms the failure; in the last round the count was not used up, and a later allocation
      // could still fail.
      platform::sim::ResetMemoryHooks();
      EXPECT_EQ(db.position_, 1);
    }
    if (err == noErr) {
      EXPECT_NE(series, nullptr);
      DisposeChartLabelTable(nullptr, &series);
      DisposeChartGroupMap(&map);
      for (ChartValueTableHandle* t : {&a, &b, &c}) DisposeChartValueTable(nullptr, t);
      ExpectNothingLeft();
      // This run succeeded, so n - 1 rounds failed before it; the check makes sure that the armed
      // failures really reached the code.
      ASSERT_GT(n, 3);
      break;
    }
    EXPECT_EQ(err, memFullErr);
    DisposeChartLabelTable(nullptr, &series);
    // The three tables come together or not at all: a null first one means the other two are null
    // as well.
    if (a == nullptr) {
      EXPECT_EQ(b, nullptr);
      EXPECT_EQ(c, nullptr);
    }
    DisposeChartGroupMap(&map);
    for (ChartValueTableHandle* t : {&a, &b, &c}) DisposeChartValueTable(nullptr, t);
    ExpectNothingLeft();
    // Ends the loop if no round ever succeeds, as the for statement has no limit of its own.
    ASSERT_LT(n, 200);
  }
}

}  // namespace
}  // namespace chart::test
