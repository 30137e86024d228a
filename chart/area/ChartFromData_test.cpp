// Charts made from data in a hidden area of the running module: the
// commands' argument checks in their order, the series split out of a
// value array, field numbers from arrays, charts read from the records of
// a table's selection over a stand-in host table (merging, the renumbered
// structure's names), the refresh of a chart from its source, the type
// commands, and the creation command's presets and placement.
#include "chart/area/ChartFromData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "chart/area/ChartAreaTestSupport.h"
#include "chart/area/ChartAreas.h"
#include "chart/area/ChartCommands.h"
#include "chart/area/ChartDataCommands.h"
#include "chart/area/ChartTypesForTests.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartEntryPoint.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecordData.h"
#include "chart/engine/types2d/Chart2DTypes.h"
#include "chart/engine/types3d/Chart3DTypes.h"
#include "language/core/LangArrays.h"
#include "platform/Memory.h"
#include "plugins/host/HostEntryPoint.h"

namespace chart_from_data_test {
namespace {

// One table of the stand-in host: its fields (type, name, shown) and the
// records of its current selection, each a row of cells (alpha or real by
// the field's type).
struct Field {
  SInt16 type;
  std::string name;
  bool shown = true;
};
struct Cell {
  std::string alpha;
  double real = 0;
};
Cell A(const std::string& s) { return Cell{s, 0}; }
Cell R(double v) { return Cell{"", v}; }

// The selector callbacks capture nothing and reach this state through gTable, so a test may change
// fields, records or flags between two commands and the next host call sees the change without
// anything being installed again.
struct TableHost {
  static constexpr SInt16 kTable = 2;
  SInt32 tables = 3;
  std::vector<Field> fields;
  std::vector<std::vector<Cell>> records;
  // Zero-based index of the current record. It may run up to records.size() after the last step
  // forward; the cell read checks the range, so standing past the end is an error answer and not
  // an access outside the vector.
  SInt32 position = 0;
  // A renumbered structure: the host shows field f as number f + 10 and
  // names it after that number.
  bool renumbered = false;
  SInt32 confirmAnswer = 1;
  std::vector<SInt32> asked;
};
// Set to the fixture's own host before the callbacks are installed, since they dereference it
// unchecked. It is cleared only after the base teardown, so a host call made while the areas go
// away still finds its table.
TableHost* gTable = nullptr;

void InstallTableHost() {
  plugins::SetHostSelector(9, [](HostParamBlock* b) { b->longs[0] = gTable->tables; });
  // With three tables, numbers 1 to 3 are accepted and 0 or 4 answer error 4001. Table 3 exists
  // but is marked hidden, which lets the tests tell a hidden table from one out of range.
  plugins::SetHostSelector(11, [](HostParamBlock* b) {
    if (b->tableNumber < 1 || b->tableNumber > gTable->tables) return void(b->error = 4001);
    b->longs[0] = b->tableNumber == 3 ? 1 : 0;  // table 3 is hidden
    b->text[0] = 0;
  });
  // Tables other than kTable answer a count of 0 fields without an error, so a field number
  // checked against that count fails for them.
  plugins::SetHostSelector(10, [](HostParamBlock* b) {
    if (b->tableNumber != TableHost::kTable) return void(b->longs[0] = 0);
    b->longs[0] = SInt32(gTable->fields.size());
  });
  plugins::SetHostSelector(12, [](HostParamBlock* b) {
    SInt16 field = b->fieldNumber;
    // The number in the block is the shown one when the structure is renumbered, so 10 is taken
    // off before it indexes the fields. Field 3 is then asked for as 13 of table 12: the index
    // becomes 2 and the name sent back is "Shown13", built from the number asked for. Without
    // renumbering, 13 is beyond the fields and gives 4003.
    if (gTable->renumbered) field = SInt16(field - 10);
    if (b->tableNumber != TableHost::kTable && !(gTable->renumbered && b->tableNumber == 12))
      return void(b->error = 4001);
    if (field < 1 || field > SInt16(gTable->fields.size())) return void(b->error = 4003);
    const Field& f = gTable->fields[size_t(field - 1)];
    std::string name = f.name;
    if (gTable->renumbered) name = "Shown" + std::to_string(b->fieldNumber);
    b->longs[0] = f.type;
    b->longs[1] = 20;
    // A field that is not shown is marked by the bit 0x0100 here. It stays inside the field count,
    // so the hidden-field cases fail because of this flag and not because of the range.
    b->longs[3] = f.shown ? 0 : 0x0100;
    // Names travel as Pascal strings, a length byte followed by the characters, so a name must
    // stay within 255 characters.
    b->text[0] = UInt8(name.size());
    std::memcpy(b->text + 1, name.data(), name.size());
  });
  plugins::SetHostSelector(301, [](HostParamBlock* b) { b->longs[0] = gTable->renumbered; });
  // This callback and the next turn real numbers into shown ones by adding 10 in place in the
  // caller's block; table 2 becomes 12 and field 3 becomes 13. They leave the block alone unless
  // the structure is renumbered, the state selector 301 reports.
  plugins::SetHostSelector(382, [](HostParamBlock* b) {
    if (gTable->renumbered) b->tableNumber = SInt16(b->tableNumber + 10);
  });
  plugins::SetHostSelector(383, [](HostParamBlock* b) {
    if (gTable->renumbered) b->fieldNumber = SInt16(b->fieldNumber + 10);
  });
  plugins::SetHostSelector(6, [](HostParamBlock* b) {
    if (b->tableNumber != TableHost::kTable) return void(b->error = 4001);
    b->longs[0] = SInt32(gTable->records.size());
  });
  // The selection is walked through four selectors sharing one position: 51 reads it, 5 sets it, 8
  // goes back to the first record and 3 steps forward. Stepping has no upper limit here, so
  // whoever walks must stop by the record count of selector 6.
  plugins::SetHostSelector(51, [](HostParamBlock* b) { b->longs[0] = gTable->position; });
  plugins::SetHostSelector(5, [](HostParamBlock* b) { gTable->position = SInt32(b->position); });
  plugins::SetHostSelector(8, [](HostParamBlock*) { gTable->position = 0; });
  plugins::SetHostSelector(3, [](HostParamBlock*) { ++gTable->position; });
  plugins::SetHostSelector(17, [](HostParamBlock* b) {
    const SInt16 field = b->fieldNumber;
    if (field < 1 || field > SInt16(gTable->fields.size()) || gTable->position < 0 ||
        gTable->position >= SInt32(gTable->records.size()))
      return void(b->error = 4003);
    // The row is indexed without a check of its own length, so every row must have as many cells
    // as there are fields. SalesTable pads its rows for this reason.
    const Cell& c = gTable->records[size_t(gTable->position)][size_t(field - 1)];
    const SInt16 type = gTable->fields[size_t(field - 1)].type;
    b->longs[0] = type;
    // Alpha cells go out as a Pascal string in text2, not in text as the names do. Cells of other
    // types go out as a real, whatever their field type is.
    if (type == kChartValueTypeAlpha) {
      b->text2[0] = UInt8(c.alpha.size());
      std::memcpy(b->text2 + 1, c.alpha.data(), c.alpha.size());
    } else {
      b->real.value = c.real;
    }
  });
}

// A language array value, disposed with the fixture.
class Arrays {
 public:
  // DisposeValue releases what the value holds and delete the LangValue itself, so both are
  // needed. The tests hand these pointers to commands but never dispose them.
  ~Arrays() {
    for (LangValue* v : made_) {
      DisposeValue(v);
      delete v;
    }
  }
  LangValue* Reals(std::vector<double> values) {
    LangValue* v = Make(kRealArrayType);
    for (double d : values) AppendRealArrayElement(v, d);
    return v;
  }
  LangValue* Integers(std::vector<SInt16> values) {
    LangValue* v = Make(kIntegerArrayType);
    for (SInt16 n : values) AppendIntegerArrayElement(v, n);
    return v;
  }
  LangValue* Longints(std::vector<SInt32> values) {
    LangValue* v = Make(kLongintArrayType);
    for (SInt32 n : values) AppendArrayNumber(v, n);
    return v;
  }
  // The length goes into a single byte, so a text longer than 255 characters would not fit the
  // Str255.
  LangValue* Texts(std::vector<std::string> values) {
    LangValue* v = Make(kTextArrayType);
    for (const std::string& s : values) {
      Str255 p;
      p[0] = UInt8(s.size());
      std::memcpy(p + 1, s.data(), s.size());
      AppendArrayElement(v, p);
    }
    return v;
  }
  LangValue* Booleans(std::vector<bool> values) {
    LangValue* v = Make(kBooleanArrayType);
    for (bool b : values) AppendBooleanArrayElement(v, b);
    return v;
  }

 private:
  // Arrays start with no elements and grow by appending, so an empty list gives a true empty
  // array, which the "no categories" and "no series" cases depend on. Each value is recorded in
  // made_ for the destructor.
  LangValue* Make(UInt8 type) {
    auto* v = new LangValue;
    MakeArrayValue(v, type, 0);
    made_.push_back(v);
    return v;
  }
  std::vector<LangValue*> made_;
};

std::vector<double> Numbers(ChartValueTableHandle t) {
  std::vector<double> out;
  for (SInt32 i = 1; i <= ChartValueTableCount(t); ++i)
    out.push_back(ChartValueAsNumber(nullptr, 0, i, t));
  return out;
}
// Reads the inline Pascal string of an alpha entry. Titles and categories that come from alpha
// fields or field names are of this kind; those made from text arrays keep their characters in a
// handle and must be read with Texts instead.
std::vector<std::string> Alphas(ChartValueTableHandle t) {
  std::vector<std::string> out;
  for (SInt32 i = 1; i <= ChartValueTableCount(t); ++i) {
    ChartTableValue v;
    GetChartValue(nullptr, i, &v, t);
    out.emplace_back(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
  }
  return out;
}
// Reads entries whose characters lie in a handle with a separate length. The handle holds no
// length byte or terminator to go by, so textLength sets the size, and a nil handle counts as an
// empty text.
std::vector<std::string> Texts(ChartValueTableHandle t) {
  std::vector<std::string> out;
  for (SInt32 i = 1; i <= ChartValueTableCount(t); ++i) {
    ChartTableValue v;
    GetChartValue(nullptr, i, &v, t);
    out.emplace_back(v.handle != nullptr ? std::string(*v.handle, size_t(v.textLength)) : "");
  }
  return out;
}

class ChartFromDataTest : public chart::area_test::ChartAreaTest {
 protected:
  void SetUp() override {
    ChartAreaTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so this one has to stop by
    // itself before it uses what the base did not finish.
    if (HasFatalFailure()) return;
    // The chart types, as the server's module entry installs them.
    types_.emplace();
    plugins::SetHostSelector(91, [](HostParamBlock* b) { b->longs[0] = 5; });
    plugins::SetHostSelector(255, [](HostParamBlock* b) { b->longs[1] = 1 << 20; });
    // The confirmation alert: the answer the test sets.
    plugins::SetHostSelector(200, [](HostParamBlock* b) { b->longs[0] = 0; });
    // The pointer must be in place before the callbacks are installed and the area is made,
    // because making the area may already call the host.
    gTable = &host_;
    InstallTableHost();
    ChartSelectors().runCommand = &ChartRunCommand;
    ChartAreaHandle made = nullptr;
    ASSERT_EQ(ChartNewHiddenArea(&made), noErr);
    reference_ = ChartAreaReference(made);
  }
  // The base teardown runs while the chart types and the table host are still there; only then are
  // they taken away. The test dialog is removed first so that the next test starts with the
  // default routine.
  void TearDown() override {
    SetChartCreationDialogForTests(nullptr);
    ChartAreaTest::TearDown();
    types_.reset();
    gTable = nullptr;
    ResetChartAreasForTests();
    ResetChartCommandsForTests();
  }

 public:
  // Runs a command as the host would: the area reference goes first, the given pointers follow and
  // a nil pointer ends the list. The pointers lead to the caller's variables, which must live
  // until the call returns. The result starts at 77, so a command that writes no result is not
  // mistaken for one that answers 0 or undefined.
  SInt32 Command(SInt32 command, std::vector<void*> arguments, SInt32 result = 77) {
    arguments.insert(arguments.begin(), &reference_);
    arguments.push_back(nullptr);
    ChartEntryPoint(command, arguments.data(), &cell_, &result);
    return result;
  }
  // Command 13 takes a text buffer and no area reference, which is why it does not go through
  // Command. It must be asked before another command runs if the error of a particular one is
  // wanted.
  SInt32 LastError() {
    Str255 text = {0};
    std::vector<void*> arguments{text, nullptr};
    SInt32 result = 77;
    ChartEntryPoint(13, arguments.data(), &cell_, &result);
    return result;
  }
  // Sets the module's globals before looking up the area, because the tests also call routines
  // directly and not only through ChartEntryPoint. Call it ahead of such direct calls.
  ChartArea* TheArea() {
    gChartGlobals = Globals();
    return Area(reference_);
  }
  SInt16 ObjectCount() { return ObjectArrayCount(TheArea()->objects); }
  // Finds the record behind an object number, or nil when no chart object has it. The handle is
  // the object's own data, so a test must not dispose it, and it is fetched anew after a command
  // that may rebuild the chart.
  ChartRecordHandle Chart(SInt32 number) {
    ChartArea* area = TheArea();
    Handle object = nullptr;
    if (ChartResolveObject(area, kChartGraphObject, number, &object) != 0) return nullptr;
    return reinterpret_cast<ChartRecordHandle>(ObjectData(object));
  }
  // Command 27 with the type and size given.
  SInt32 FromArrays(SInt16 type, SInt16 size, LangValue* categories, LangValue* series,
                    LangValue* values) {
    // The type and size are passed by the address of this function's parameters, while the arrays
    // are already pointers to language values and go in as they are.
    return Command(27, {&type, &size, categories, series, values});
  }
  // Command 28 over the stand-in table.
  SInt32 FromFields(SInt16 type, SInt16 size, SInt16 mergeCategories, SInt16 mergeSeries,
                    SInt16 table, SInt16 category, SInt16 series, SInt16 value) {
    return Command(
        28, {&type, &size, &mergeCategories, &mergeSeries, &table, &category, &series, &value});
  }
  SInt32 FromFieldList(SInt16 type, SInt16 size, SInt16 merge, SInt16 table, SInt16 category,
                       LangValue* fields) {
    // Unlike command 28 this one has a single merge flag, for the categories: its series are named
    // one by one in the array, so there is no series column to group.
    return Command(26, {&type, &size, &merge, &table, &category, fields});
  }

  // Region (alpha), product (alpha), amount (real), a picture, a hidden real.
  void SalesTable() {
    host_.fields = {{kChartValueTypeAlpha, "Region"},
                    {kChartValueTypeAlpha, "Product"},
                    {kChartValueTypeReal, "Amount"},
                    {3, "Photo"},
                    {kChartValueTypeReal, "Secret", false}};
    host_.records = {{A("North"), A("Tea"), R(1)},
                     {A("South"), A("Tea"), R(2)},
                     {A("North"), A("Tea"), R(4)},
                     {A("North"), A("Coffee"), R(8)}};
    // Pads each record to the five fields with empty cells, which keeps a read of the picture or
    // the hidden field inside the row.
    for (auto& r : host_.records) r.resize(5);
  }

 protected:
  TableHost host_;
  Arrays arrays_;
  SInt32 reference_ = 0;
  std::optional<chart::area_test::InstalledChartTypes> types_;
};

// Command 27 splits the values array series by series, and each failing
// check answers its code with the result undefined and nothing made.
TEST_F(ChartFromDataTest, ChartsFromArraysSplitTheValuesSeriesBySeries) {
  // Three categories by two series need six values, stored one whole series after another: the
  // value for category c of series s is element (s - 1) * 3 + c. The fourth element, 4, is
  // therefore Tea's successor: Coffee for Jan.
  const SInt32 number =
      FromArrays(2, 2, arrays_.Texts({"Jan", "Feb", "Mar"}), arrays_.Texts({"Tea", "Coffee"}),
                 arrays_.Reals({1, 2, 3, 4, 5, 6}));
  ASSERT_GT(number, 0);
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(ObjectCount(), 1);
  ChartRecordHandle chart = Chart(number);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(GetChartType(chart), 2);
  EXPECT_EQ(Texts(GetChartCategories(chart)), (std::vector<std::string>{"Jan", "Feb", "Mar"}));
  EXPECT_EQ(Texts(GetChartSeriesTitles(chart)), (std::vector<std::string>{"Tea", "Coffee"}));
  ChartLabelTableHandle series = GetChartSeries(chart);
  ASSERT_EQ(ChartLabelTableCount(series), 2);
  EXPECT_EQ(Numbers(GetSeriesEntry(series, 1).values), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Numbers(GetSeriesEntry(series, 2).values), (std::vector<double>{4, 5, 6}));
  // A source table of 0 marks a chart that has no fields to read again; a refresh by command 29
  // then leaves its data as they are.
  EXPECT_EQ(ChartGet16(chart, chartrec::kSourceTable), 0);
  EXPECT_EQ(TheArea()->eventCode, 5);
  EXPECT_NE(TheArea()->dirty, 0);
}

TEST_F(ChartFromDataTest, ChartsFromArraysCheckTheirArgumentsInOrder) {
  struct Case {
    const char* what;
    SInt16 type, size;
    LangValue* categories;
    LangValue* series;
    LangValue* values;
    SInt32 error;
  };
  Arrays& a = arrays_;
  // Cases with two mistakes fix the order of the checks: the bad type with empty arrays answers 31
  // and not 27, and no categories answers 27 although the value count, 0, would agree. Five values
  // where 3 * 2 = 6 are needed give 29.
  const Case cases[] = {
      {"five values for three by two", 2, 2, a.Texts({"a", "b", "c"}), a.Texts({"x", "y"}),
       a.Reals({1, 2, 3, 4, 5}), 29},
      {"boolean categories", 2, 2, a.Booleans({true, false}), a.Texts({"x"}), a.Reals({1, 2}), 0},
      {"boolean values", 2, 2, a.Texts({"a", "b"}), a.Texts({"x"}), a.Booleans({true, false}), 35},
      {"text values", 2, 2, a.Texts({"a"}), a.Texts({"x"}), a.Texts({"1"}), 35},
      {"no categories", 2, 2, a.Texts({}), a.Texts({"x"}), a.Reals({}), 27},
      {"no series", 2, 2, a.Texts({"a"}), a.Texts({}), a.Reals({}), 29},
      {"bad type before empty arrays", 80, 2, a.Texts({}), a.Texts({}), a.Reals({}), 31},
      {"type 9", 9, 2, a.Texts({"a"}), a.Texts({"x"}), a.Reals({1}), 31},
      {"size 0", 2, 0, a.Texts({"a"}), a.Texts({"x"}), a.Reals({1}), 32},
      {"size 4", 2, 4, a.Texts({"a"}), a.Texts({"x"}), a.Reals({1}), 32},
      {"integers and a 3-D type", 100, 3, a.Integers({1, 2}), a.Longints({7}), a.Integers({3, 4}),
       0},
  };
  SInt16 made = 0;
  for (const Case& c : cases) {
    const SInt32 result = FromArrays(c.type, c.size, c.categories, c.series, c.values);
    EXPECT_EQ(LastError(), c.error) << c.what;
    if (c.error != 0) {
      EXPECT_EQ(result, kChartUndefined) << c.what;
    } else {
      EXPECT_GT(result, 0) << c.what;
      ++made;
    }
    // Checked after failures too, so an object left behind by a refused command shows up at once.
    EXPECT_EQ(ObjectCount(), made) << c.what;
  }
}

TEST_F(ChartFromDataTest, FieldNumbersFromArraysAreRoundedAndHeldTo16Bits) {
  struct Case {
    LangValue* array;
    SInt32 index;
    SInt16 field;
  };
  Arrays& a = arrays_;
  // Reals round to the nearest number, 2.6 to 3 and 2.4 to 2, and values outside 16 bits are held
  // at the limit instead of wrapping: 70000 gives 32767, where cutting off the high bits would
  // give 4464. Indexes count from 1, and an element of a text array answers 0.
  const Case cases[] = {
      {a.Reals({2.6}), 1, 3},           {a.Reals({2.4}), 1, 2},    {a.Reals({40000.0}), 1, 32767},
      {a.Reals({-40000.0}), 1, -32768}, {a.Integers({-5}), 1, -5}, {a.Longints({70000}), 1, 32767},
      {a.Longints({1, 9}), 2, 9},       {a.Texts({"3"}), 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChartArrayFieldNumber(c.array, c.index), c.field) << c.field;
}

// Command 28 reads the three fields of the selection; equal categories and
// series fall together and their values add.
TEST_F(ChartFromDataTest, ChartsFromThreeFieldsMergeEqualValues) {
  SalesTable();
  const SInt32 number = FromFields(2, 2, 1, 1, TableHost::kTable, 1, 2, 3);
  ASSERT_GT(number, 0) << LastError();
  ChartRecordHandle chart = Chart(number);
  EXPECT_EQ(Alphas(GetChartCategories(chart)), (std::vector<std::string>{"North", "South"}));
  EXPECT_EQ(Alphas(GetChartSeriesTitles(chart)), (std::vector<std::string>{"Tea", "Coffee"}));
  ChartLabelTableHandle series = GetChartSeries(chart);
  ASSERT_EQ(ChartLabelTableCount(series), 2);
  // North and Tea occur in the first and third records, so 1 + 4 = 5; South and Tea give 2. Coffee
  // was sold only in the North, and the pair South and Coffee, which no record holds, is filled
  // with 0.
  EXPECT_EQ(Numbers(GetSeriesEntry(series, 1).values), (std::vector<double>{5, 2}));
  EXPECT_EQ(Numbers(GetSeriesEntry(series, 2).values), (std::vector<double>{8, 0}));
  // The chart keeps where its data came from, and command 29 reads these fields again.
  EXPECT_EQ(ChartGetByte(chart, chartrec::kSourceIsFields), 1);
  EXPECT_EQ(ChartGet16(chart, chartrec::kValueField), 3);
}

TEST_F(ChartFromDataTest, ChartsFromFieldsCheckTheirArgumentsInOrder) {
  SalesTable();
  struct Case {
    const char* what;
    SInt16 type, size, table, category, series, value;
    SInt32 error;
  };
  // The rows follow the order of the checks: type, size, table, field numbers, then field types. A
  // picture is refused as category with 33, and the alpha field 1 is refused as value with 34
  // although it is valid as category.
  const Case cases[] = {
      {"type 80", 80, 2, TableHost::kTable, 1, 2, 3, 31},
      {"size 5", 2, 5, TableHost::kTable, 1, 2, 3, 32},
      {"table 0", 2, 2, 0, 1, 2, 3, 6},
      {"beyond the tables", 2, 2, 4, 1, 2, 3, 6},
      {"a hidden table", 2, 2, 3, 1, 2, 3, 6},
      {"category 0", 2, 2, TableHost::kTable, 0, 2, 3, 7},
      {"series beyond the fields", 2, 2, TableHost::kTable, 1, 6, 3, 7},
      {"a hidden value field", 2, 2, TableHost::kTable, 1, 2, 5, 7},
      {"a picture category", 2, 2, TableHost::kTable, 4, 2, 3, 33},
      {"an alpha value", 2, 2, TableHost::kTable, 1, 2, 1, 34},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FromFields(c.type, c.size, 0, 0, c.table, c.category, c.series, c.value),
              kChartUndefined)
        << c.what;
    EXPECT_EQ(LastError(), c.error) << c.what;
  }
  // The arguments used here are valid, so only the empty selection can cause the 65.
  host_.records.clear();
  EXPECT_EQ(FromFields(2, 2, 0, 0, TableHost::kTable, 1, 2, 3), kChartUndefined);
  EXPECT_EQ(LastError(), 65);
  EXPECT_EQ(ObjectCount(), 0);
}

// Command 26: each element of the field array a series of its field; its
// title the field's name, under the numbers a renumbered structure shows.
TEST_F(ChartFromDataTest, ChartsFromAFieldListTakeTheFieldsNames) {
  SalesTable();
  // Product becomes a real field so that it can serve as a second series; its cells are replaced
  // along with it, because the host sends a cell by its field's type.
  host_.fields[1] = {kChartValueTypeReal, "Units"};
  for (auto& r : host_.records) r[1] = R(10);
  // 2.6 is rounded to field 3, Amount, and 2 is Units, so the series stand in the array's order
  // and not in the table's.
  const SInt32 number = FromFieldList(2, 2, 1, TableHost::kTable, 1, arrays_.Reals({2.6, 2}));
  ASSERT_GT(number, 0) << LastError();
  ChartRecordHandle chart = Chart(number);
  EXPECT_EQ(Alphas(GetChartSeriesTitles(chart)), (std::vector<std::string>{"Amount", "Units"}));
  EXPECT_EQ(Alphas(GetChartCategories(chart)), (std::vector<std::string>{"North", "South"}));
  // Three of the four records are North: 1 + 4 + 8 = 13 for Amount and 3 * 10 = 30 for Units. The
  // single South record leaves 2 and 10.
  EXPECT_EQ(Numbers(GetSeriesEntry(GetChartSeries(chart), 1).values), (std::vector<double>{13, 2}));
  EXPECT_EQ(Numbers(GetSeriesEntry(GetChartSeries(chart), 2).values),
            (std::vector<double>{30, 10}));

  // The titles are asked for directly, with an entry for field 3. The host knows that field as 13
  // now, so the name shows that the number was translated before the lookup.
  host_.renumbered = true;
  ChartLabelTableHandle series = nullptr;
  ASSERT_EQ(NewChartLabelTable(nullptr, 1, &series), noErr);
  SetSeriesEntry(series, 1, ChartSeriesEntry{3});
  ChartValueTableHandle titles = nullptr;
  ASSERT_EQ(LabelTextsFromFields(TheArea(), TableHost::kTable, series, &titles), noErr);
  EXPECT_EQ(Alphas(titles), (std::vector<std::string>{"Shown13"}));
  DisposeChartValueTable(nullptr, &titles);
  DisposeChartLabelTable(nullptr, &series);
}

TEST_F(ChartFromDataTest, ChartsFromAFieldListCheckTheirArgumentsInOrder) {
  SalesTable();
  struct Case {
    const char* what;
    LangValue* fields;
    SInt32 error;
  };
  Arrays& a = arrays_;
  // The array {3, 1} starts with a valid field and still fails with 34, so the check goes beyond
  // the first element. 40000 is held to 32767, which lies beyond the table's five fields, and
  // therefore gives 7 and not a number that wrapped round.
  const Case cases[] = {
      {"40000 names field 32767", a.Reals({40000.0}), 7},
      {"a text array", a.Texts({"3"}), 35},
      {"no elements", a.Integers({}), 29},
      {"an alpha field", a.Integers({3, 1}), 34},
      {"a hidden field", a.Longints({5}), 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FromFieldList(2, 2, 0, TableHost::kTable, 1, c.fields), kChartUndefined) << c.what;
    EXPECT_EQ(LastError(), c.error) << c.what;
  }
  EXPECT_EQ(ObjectCount(), 0);
}

// Command 29: a chart from arrays keeps its data; a chart from three
// fields reads its selection again and merges whatever flags made it.
TEST_F(ChartFromDataTest, UpdatingAChartRereadsItsSource) {
  SInt32 number = FromArrays(2, 2, arrays_.Texts({"a"}), arrays_.Texts({"x"}), arrays_.Reals({5}));
  ASSERT_GT(number, 0);
  // Making the chart already marked the area dirty; clearing the mark lets the check below see
  // what the refresh alone does, even for a chart whose data stay.
  TheArea()->dirty = 0;
  SInt16 confirm = 0;
  Command(29, {&number, &confirm});
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(Numbers(GetSeriesEntry(GetChartSeries(Chart(number)), 1).values),
            (std::vector<double>{5}));
  EXPECT_NE(TheArea()->dirty, 0);

  SalesTable();
  SInt32 fromFields = FromFields(2, 2, 0, 0, TableHost::kTable, 1, 2, 3);
  ASSERT_GT(fromFields, 0) << LastError();
  // Made without merging, the chart has a category for each of the four records. This is the
  // starting point against which the merged result of the refresh is seen.
  EXPECT_EQ(ChartValueTableCount(GetChartCategories(Chart(fromFields))), 4);
  host_.records.push_back({A("South"), A("Coffee"), R(16), {}, {}});
  Command(29, {&fromFields, &confirm});
  EXPECT_EQ(LastError(), 0);
  ChartRecordHandle chart = Chart(fromFields);
  EXPECT_EQ(Alphas(GetChartCategories(chart)), (std::vector<std::string>{"North", "South"}));
  // The added record fills the pair South and Coffee, so the second series goes from 8 alone to 8
  // and 16.
  EXPECT_EQ(Numbers(GetSeriesEntry(GetChartSeries(chart), 2).values), (std::vector<double>{8, 16}));

  // An empty selection leaves the chart's data as they were.
  host_.records.clear();
  Command(29, {&fromFields, &confirm});
  EXPECT_EQ(LastError(), 65);
  EXPECT_EQ(ChartValueTableCount(GetChartCategories(Chart(fromFields))), 2);

  SInt32 none = 99;
  Command(29, {&none, &confirm});
  EXPECT_EQ(LastError(), 12);
}

TEST_F(ChartFromDataTest, TheTypeCommandsKeepToTheChartsDimension) {
  // Numbers as categories: the XY types (8 and 80) take them as X values.
  SInt32 flat = FromArrays(2, 2, arrays_.Reals({1, 2, 3}), arrays_.Texts({"x", "y"}),
                           arrays_.Reals({10, 20, 30, 1, 2, 3}));
  SInt32 texts = FromArrays(2, 2, arrays_.Texts({"a", "b", "c"}), arrays_.Texts({"x"}),
                            arrays_.Reals({1, 2, 3}));
  SInt32 deep =
      FromArrays(100, 2, arrays_.Texts({"a", "b"}), arrays_.Texts({"x"}), arrays_.Reals({1, 2}));
  ASSERT_GT(flat, 0);
  ASSERT_GT(texts, 0);
  ASSERT_GT(deep, 0);
  EXPECT_EQ(Command(92, {&flat}), 2);
  // 80 passes the dimension check; an XY type refuses text categories with
  // its own code (66), and the refused chart stays as it was.
  SInt16 xy = 80;
  Command(93, {&texts, &xy});
  EXPECT_EQ(LastError(), 66);
  EXPECT_EQ(Command(92, {&texts}), 2);
  // 80 is the XY chart over shared X values: the record becomes type 8.
  Command(93, {&flat, &xy});
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(Command(92, {&flat}), 8);
  SInt16 column = 2;
  Command(93, {&flat, &column});
  EXPECT_EQ(Command(92, {&flat}), 2);
  EXPECT_EQ(Command(92, {&deep}), 100);
  struct Case {
    SInt32* chart;
    SInt16 type;
    SInt32 error, after;
  };
  // The rows run in order on the same two charts, so the `after` of one row is the state the next
  // one starts from; a row cannot be moved alone. A refused change keeps the former type: flat
  // stays at 4 after 100 and 9, and deep stays at 101 after the flat type 6.
  const Case cases[] = {
      {&flat, 4, 0, 4},
      {&flat, 100, 31, 4},
      {&flat, 9, 31, 4},
      // A surface needs more data than one series: the chart stays as it was.
      {&deep, 103, 29, 100},
      {&deep, 101, 0, 101},
      {&deep, 6, 31, 101},
      {&deep, 101, 0, 101},
  };
  for (const Case& c : cases) {
    SInt16 type = c.type;
    Command(93, {c.chart, &type});
    EXPECT_EQ(LastError(), c.error) << c.type;
    EXPECT_EQ(Command(92, {c.chart}), c.after) << c.type;
  }
  SInt32 missing = 77;
  EXPECT_EQ(Command(92, {&missing}), kChartUndefined);
  EXPECT_EQ(LastError(), 12);
}

// The creation command over a dialog that answers a choice.
ChartCreationChoice gChoice;
// The dialog routine is a plain function pointer and cannot carry a test's data, so the choice
// comes from a global. The copy must come first, as it would overwrite the table handles with nil
// if it followed MakeSampleData.
SInt16 AnswerChoice(ChartArea* area, ChartCreationChoice* choice) {
  *choice = gChoice;
  // The dialog hands over tables of its own: sample data of the engine.
  if (MakeSampleData(area, &choice->series, &choice->categories, &choice->seriesTitles) != noErr)
    return memFullErr;
  return 0;
}

TEST_F(ChartFromDataTest, TheCreationCommandAppliesTheVariantsPresets) {
  struct Case {
    UInt8 type;
    SInt16 variant;
    UInt8 finalType;
    Size offset;
    SInt16 word;  // the 16-bit value at offset (-1: a byte of 1 at offset)
  };
  // Each row checks one place in the record. Where the offset is 0 the variant changes the type
  // itself, 4 to 5 and 8 to 7, and the loop stops after the type check. A word of -1 stands for a
  // single byte that must be 1.
  const Case cases[] = {
      {2, 1, 2, 336, -10}, {2, 1, 2, 338, 10}, {1, 1, 1, 338, 10}, {2, 5, 2, 650, 100},
      {4, 2, 5, 0, 5},     {8, 2, 7, 0, 7},    {2, 3, 2, 648, -1},
  };
  for (const Case& c : cases) {
    gChoice = ChartCreationChoice{};
    gChoice.type = c.type;
    gChoice.variant = c.variant;
    SetChartCreationDialogForTests(&AnswerChoice);
    const SInt16 before = ObjectCount();
    ASSERT_EQ(ChartCreationCommand(TheArea(), false), 0) << int(c.type) << " " << c.variant;
    ASSERT_EQ(ObjectCount(), before + 1);
    // The object array counts from 0, so the number of objects before the command is the index of
    // the one it added.
    Handle object = ObjectArrayAt(TheArea()->objects, before);
    auto chart = reinterpret_cast<ChartRecordHandle>(ObjectData(object));
    EXPECT_EQ(GetChartType(chart), c.finalType) << int(c.type) << " " << c.variant;
    if (c.offset == 0) continue;
    if (c.word == -1)
      EXPECT_EQ(ChartGetByte(chart, c.offset), 1) << int(c.type) << " " << c.variant;
    else
      EXPECT_EQ(ChartGet16(chart, c.offset), c.word) << int(c.type) << " " << c.variant;
  }
}

// A 3-D choice hands over the records' three columns: equal categories and
// series merge and their values add, unless the values are dates, which
// cannot be summed and clear both options.
ChartValueTableHandle gColumns[3];
SInt16 AnswerColumns(ChartArea*, ChartCreationChoice* choice) {
  *choice = gChoice;
  choice->categories = gColumns[0];
  choice->seriesTitles = gColumns[1];
  choice->values = gColumns[2];
  return 0;
}
// Uses EXPECT and not ASSERT because a fatal assertion can only stand in a function returning
// void.
ChartValueTableHandle AlphaColumn(std::vector<std::string> texts) {
  ChartValueTableHandle t = nullptr;
  EXPECT_EQ(NewChartValueTable(nullptr, 20, kChartValueTypeAlpha, SInt32(texts.size()), &t), noErr);
  for (size_t i = 0; i < texts.size(); ++i) {
    ChartTableValue v;
    v.alpha[0] = UInt8(texts[i].size());
    std::memcpy(v.alpha + 1, texts[i].data(), texts[i].size());
    SetChartValue(nullptr, SInt32(i + 1), v, t);
  }
  return t;
}

TEST_F(ChartFromDataTest, AThreeDimensionalCreationMergesItsColumnsUnlessTheyHoldDates) {
  struct Case {
    SInt16 valueType;
    SInt32 categories, series;
    UInt8 options;
  };
  // The four records hold two categories and two series. Reals merge to 2 and 2 and keep both
  // option bytes at 1; dates leave all 4 entries on each side and the bytes at 0, although the
  // choice asked for merging.
  const Case cases[] = {{kChartValueTypeReal, 2, 2, 1}, {kChartValueTypeDate, 4, 4, 0}};
  for (const Case& c : cases) {
    gChoice = ChartCreationChoice{};
    gChoice.type = 100;
    gChoice.options[0] = gChoice.options[1] = 1;
    // The tables are made anew for each case, since the chart created from them takes them over.
    gColumns[0] = AlphaColumn({"North", "South", "North", "North"});
    gColumns[1] = AlphaColumn({"x", "x", "y", "x"});
    ASSERT_EQ(NewChartValueTable(nullptr, 0, c.valueType, 4, &gColumns[2]), noErr);
    for (SInt32 i = 1; i <= 4; ++i) {
      ChartTableValue v;
      // Both the number and the date parts are filled, so one loop serves the real and the date
      // column.
      v.real = double(i);
      v.day = SInt16(i), v.month = 1, v.year = 2026;
      SetChartValue(nullptr, i, v, gColumns[2]);
    }
    SetChartCreationDialogForTests(&AnswerColumns);
    const SInt16 before = ObjectCount();
    ASSERT_EQ(ChartCreationCommand(TheArea(), false), 0) << c.valueType;
    ASSERT_EQ(ObjectCount(), before + 1);
    auto chart =
        reinterpret_cast<ChartRecordHandle>(ObjectData(ObjectArrayAt(TheArea()->objects, before)));
    EXPECT_EQ(ChartValueTableCount(GetChartCategories(chart)), c.categories) << c.valueType;
    EXPECT_EQ(ChartLabelTableCount(GetChartSeries(chart)), c.series) << c.valueType;
    EXPECT_EQ(ChartGetByte(chart, chartrec::kGroupCategories), c.options) << c.valueType;
    EXPECT_EQ(ChartGetByte(chart, chartrec::kGroupSeries), c.options) << c.valueType;
    if (c.valueType != kChartValueTypeReal) continue;
    // Records one and four are both North and x, so 1 + 4 = 5, and South and x is 2. For y there
    // is only North with 3, and South is filled with 0.
    EXPECT_EQ(Numbers(GetSeriesEntry(GetChartSeries(chart), 1).values),
              (std::vector<double>{5, 2}));
    EXPECT_EQ(Numbers(GetSeriesEntry(GetChartSeries(chart), 2).values),
              (std::vector<double>{3, 0}));
  }
}

// Headless, the creation dialog ends cancelled: nothing is made, nothing is
// reported.
TEST_F(ChartFromDataTest, TheCreationDialogCancelledHeadlessMakesNothing) {
  EXPECT_EQ(ChartCreationCommand(TheArea(), true), 20);
  EXPECT_EQ(ObjectCount(), 0);
  EXPECT_EQ(TheArea()->dirty, 0);
}

// An area whose content is empty places a new chart at the paste position;
// a content area gives the rectangle inset by 10 pixels.
TEST_F(ChartFromDataTest, TheDefaultRectangleFollowsTheContentArea) {
  ChartArea* area = TheArea();
  const Rect content = area->contentRect;
  Rect rect = DefaultObjectRect(area, kChartPlaceContent);
  // The exact size can be checked only when the area has a content rectangle. Ten pixels go from
  // each side, hence 20 from the width and 20 from the height.
  if (!EmptyRect(&content)) {
    EXPECT_EQ(rect.right - rect.left, content.right - content.left - 20);
    EXPECT_EQ(rect.bottom - rect.top, content.bottom - content.top - 20);
  }
  area->contentRect = Rect{0, 0, 0, 0};
  rect = DefaultObjectRect(area, kChartPlaceContent);
  EXPECT_TRUE(rect.top == 0 && rect.left == 0 && rect.bottom == 0 && rect.right == 0);
  SInt32 x = 0, y = 0;
  DefaultObjectPosition(area, kChartPlaceContent, &x, &y);
  // The no-position value has its top bit set, so it is compared as a signed 32-bit number. It
  // stands in both coordinates, and the chart made below shows that it does not stop the
  // insertion.
  EXPECT_EQ(x, SInt32(0x83000000u));
  EXPECT_EQ(y, SInt32(0x83000000u));
  SInt32 number = FromArrays(2, 2, arrays_.Texts({"a"}), arrays_.Texts({"x"}), arrays_.Reals({5}));
  EXPECT_GT(number, 0);
  area->contentRect = content;
}

// A new chart stands at the top-left corner of its placement's rectangle,
// selected alone, and Undo takes it out again.
TEST_F(ChartFromDataTest, ANewChartTakesItsPlaceSelectedAndUndoRemovesIt) {
  ChartArea* area = TheArea();
  // A fixed content of 200 by 300 pixels leaves 180 by 280 after the inset, so the rectangle is
  // not empty whatever size the hidden area had.
  area->contentRect = Rect{0, 0, 200, 300};
  const Rect rect = DefaultObjectRect(area, kChartPlaceContent);
  ASSERT_FALSE(EmptyRect(&rect));
  SInt32 first = FromArrays(2, 2, arrays_.Texts({"a"}), arrays_.Texts({"x"}), arrays_.Reals({5}));
  SInt32 second = FromArrays(4, 2, arrays_.Texts({"a"}), arrays_.Texts({"x"}), arrays_.Reals({5}));
  ASSERT_GT(first, 0);
  ASSERT_GT(second, first);
  Handle object = nullptr;
  ASSERT_EQ(ChartResolveObject(area, kChartGraphObject, second, &object), 0);
  ChartDocRect box;
  ObjectDocBox(area, &box, object);
  ChartDocRect expected;
  ChartPixelRectToDoc(area, rect, &expected);
  EXPECT_EQ(box.left, expected.left);
  EXPECT_EQ(box.top, expected.top);
  // The first chart was selected when it was placed, so a count of 1 shows that placing the second
  // one deselected it.
  EXPECT_EQ(CountSelected(area, area->objects), 1);
  EXPECT_NE(ObjectFlags(object) & kChartObjSelected, 0);
  // One undo takes back one insertion: the second chart's number no longer resolves, while the
  // first one still does.
  UndoLastEdit(area);
  EXPECT_EQ(ObjectCount(), 1);
  EXPECT_EQ(ChartResolveObject(area, kChartGraphObject, second, &object), kChartErrNoSuchObject);
  EXPECT_EQ(ChartResolveObject(area, kChartGraphObject, first, &object), 0);
}

TEST_F(ChartFromDataTest, TheLanguagesCodeGroups) {
  struct Case {
    SInt16 code, plain, group;
  };
  // The rows run through 0 to 12 to cover the gaps as well: 3, 5, 7, 10 and 12 are not plain, and
  // being plain does not imply a group, since 0, 2, 6 and 11 answer 0.
  const Case cases[] = {{0, 1, 0},  {1, 1, 1},  {2, 1, 0}, {3, 0, 0}, {4, 1, 2},
                        {5, 0, 0},  {6, 1, 0},  {7, 0, 0}, {8, 1, 1}, {9, 1, 1},
                        {10, 0, 0}, {11, 1, 0}, {12, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainChartCode(nullptr, c.code), c.plain) << c.code;
    EXPECT_EQ(ChartCodeGroup(nullptr, c.code), c.group) << c.code;
  }
}

}  // namespace
}  // namespace chart_from_data_test
