// The structure commands over three tables the test builds: [People] (six
// fields), [Things] (one field of every type, a subtable [Things]Lines) and
// [Places] (six fields), run as the interpreter runs method lines.
#include "language/commands/StructureCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/base/EngineYield.h"
#include "engine/data/records/DisplayNames.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/RelationModes.h"
#include "engine/structure/DatabaseParameters.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/FormChoiceHooks.h"
#include "language/core/Expressions.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/StructureLookups.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::commands {
namespace {

using language::test::MakeBoolean;
using language::test::MakeInt64;
using language::test::MakeLongint;
using language::test::MakeLongintArray;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::MakeTextArray;
using language::test::PStr;
using language::test::Str;

// The values follow the order in which SetUp appends the tables, and the test lines write them as
// plain digits: TABLE(2) is [Things] only while kThings is appended second.
enum : SInt16 { kPeople = 1, kThings = 2, kPlaces = 3 };

// 'LEQ7' 0 bytes: count, change counter, then (name, id) entries.
std::vector<UInt8> ScChoiceListTable(SInt16 count,
                                     const std::vector<std::pair<std::string, SInt16>>& entries) {
  std::vector<UInt8> bytes(6, 0);
  platform::WriteBE16(bytes.data(), UInt16(count));
  platform::WriteBE32(bytes.data() + 2, 9);
  for (const auto& [name, id] : entries) {
    // Zero fill pads the name. Byte 0 is its length, the characters start at byte 1 and take at
    // most 31 bytes, and the id sits at bytes 32 and 33.
    std::vector<UInt8> entry(34, 0);
    entry[0] = UInt8(name.size());
    std::memcpy(entry.data() + 1, name.data(), std::min<size_t>(name.size(), 31));
    platform::WriteBE16(entry.data() + 32, UInt16(id));
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  return bytes;
}

// The commands work on process-wide state: the table list, the display name registrations, the
// pseudo-resource files and the clock. SetUp fills that state and TearDown empties it again, so
// each test starts from the same three tables without registrations.
class StructureCommandsTest : public test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    platform::SetClock(&clock_);
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    // AddChoiceLists names no file when it adds its resource, so a pseudo-resource file is created
    // here, after the volume and the manager it needs are in place.
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    // The order of these three calls gives the tables their numbers, and the number handed to each
    // builder has to agree with it.
    OpenTableStructures().Append(recordtest::SixFieldTable(kPeople), "People");
    OpenTableStructures().Append(recordtest::EveryTypeTable(kThings), "Things");
    OpenTableStructures().Append(recordtest::SixFieldTable(kPlaces), "Places");
  }
  void TearDown() override {
    // Registrations are looked up by table structure, so they are dropped while the tables they
    // belong to still exist.
    ClearDisplayNameRegistrations();
    OpenTableStructures().Clear();
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    engine_structure::ResetForTests();
    // The volume and the clock are members of this fixture. The global pointers to them are
    // cleared before the object goes, but only after the pseudo-resource files have been deleted.
    SetPseudoResVolume(nullptr);
    platform::SetClock(nullptr);
    PackCommandFixture::TearDown();
  }

  // Dereferences the lookup without a check, so t must be a table that SetUp appended. Writes
  // through the reference change the very table the commands look at.
  TableStructure& S(SInt16 t) { return *OpenTableStructures().Structure(t); }

  // Copies the bytes into a new handle and hands that to the pseudo-resource manager; the handle
  // is not disposed here. A test calls this before it runs a line that looks up a choice list.
  void AddChoiceLists(const std::vector<UInt8>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    AddPseudoResource(h, 'LEQ7', 0);
    ASSERT_EQ(PseudoResError(), noErr);
  }

  // Takes a longint or a real, since a numeric variable may hold either. A real is cut toward
  // zero, so 2.9 would read as 2. Other types fail the expectation, with the variable's name in
  // the message.
  SInt32 Number(std::string_view name) {
    const LangValue v = Get(name);
    if (v.type == kLongintType) return v.longint;
    EXPECT_EQ(v.type, kRealType) << name;
    return SInt32(v.real);
  }
  // The length comes from the value's size, not from a terminator. A text with a nil handle reads
  // as empty, and so does a value of the wrong type once its failure has been recorded.
  std::string Text(std::string_view name) {
    const LangValue v = Get(name);
    EXPECT_EQ(v.type, kTextType) << name;
    if (v.type != kTextType || v.handle == nullptr) return std::string();
    return std::string(*v.handle, size_t(v.size));
  }
  bool Boolean(std::string_view name) {
    const LangValue v = Get(name);
    EXPECT_EQ(v.type, kBooleanType) << name;
    return v.boolean != 0;
  }
  // Unpacks the pointer record, so a test can check table, field and subfield path one by one.
  PointerTarget Pointer(std::string_view name) {
    const LangValue v = Get(name);
    EXPECT_EQ(v.type, kPointerType) << name;
    return ReadPointerRecord(PointerValueRecord(&v));
  }
  // Stores a pointer value without going through TABLE or FIELD, which makes it possible to test
  // pointers to tables those commands would refuse to point at.
  void PutPointer(std::string_view name, const PointerTarget& target) {
    LangValue v;
    ASSERT_TRUE(SetPointerValueRecord(&v, MakePointerRecord(target)));
    Put(name, v);
  }
  // A variable that is no text array gives a marker text instead of an empty list, so it cannot
  // pass for an array without elements. Elements count from 1, and element 0 is not read.
  std::vector<std::string> Texts(std::string_view name) {
    const LangValue v = Get(name);
    std::vector<std::string> out;
    if (v.type != kTextArrayType && v.type != kStringArrayType) return {"<not a text array>"};
    for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(language::test::ElementText(v, i));
    return out;
  }
  // Reads real, longint and integer arrays alike through their real value, so a test need not know
  // which kind a command made. Another type gives the single value -999.
  std::vector<SInt32> Numbers(std::string_view name) {
    const LangValue v = Get(name);
    std::vector<SInt32> out;
    if (v.type != kRealArrayType && v.type != kLongintArrayType && v.type != kIntegerArrayType)
      return {-999};
    for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(SInt32(GetArrayElementAsReal(&v, i)));
    return out;
  }

  // A line that leaves a number in n or a text in t (both set before it).
  struct LineCase {
    const char* line;
    SInt16 error;
    SInt32 number;     // -1: not read
    const char* text;  // nullptr: not read
  };
  // Sets n and t afresh before each line, so a result cannot be left over from the case before.
  // Where number is -1 and text is nullptr, only the error code is checked.
  template <size_t N>
  void RunLineCases(const LineCase (&cases)[N]) {
    for (const LineCase& c : cases) {
      SCOPED_TRACE(c.line);
      Put("n", MakeLongint(-5));
      Put("t", MakeText("unchanged"));
      EXPECT_EQ(Run(c.line), c.error);
      if (c.number >= 0) {
        EXPECT_EQ(Number("n"), c.number);
      }
      if (c.text != nullptr) {
        EXPECT_EQ(Text("t"), c.text);
      }
    }
  }

  platform::ManualClock clock_;
  MemoryPseudoResVolume volume_;
};

TEST_F(StructureCommandsTest, TablesFromNumbersAndPointersAndBack) {
  // A number turns into a pointer here, and a pointer turns back into a number in the cases below.
  // A table pointer is a field pointer whose field is 0 and whose path is empty.
  ASSERT_EQ(Run("p:=TABLE(3)"), 0);
  const PointerTarget table = Pointer("p");
  EXPECT_EQ(table.kind, kFieldPointerKind);
  EXPECT_EQ(table.field.table, 3);
  EXPECT_EQ(table.field.field, 0);
  EXPECT_EQ(table.field.pathCount, 0);

  // TABLE(4) fails, so this pointer is built by hand. The two ways to name a missing table give
  // different errors: 53 for the number 4, 17 for a pointer to table 4.
  PointerTarget far;
  far.kind = kFieldPointerKind;
  far.field.table = 4;  // one past the table count
  PutPointer("far", far);
  // A pointer to a field also answers TABLE, with the number of the table it lies in: field 5 of
  // table 2 gives 2.
  PointerTarget fieldOfThings;
  fieldOfThings.kind = kFieldPointerKind;
  fieldOfThings.field.table = kThings;
  fieldOfThings.field.field = 5;
  PutPointer("f", fieldOfThings);

  // The variable p still points to table 3 from the line run above, which is why NUMBER OF
  // FIELDS(p) gives the six fields of [Places]. Rounding takes 1.6 to 2, hence "Things" and not
  // "People".
  const LineCase cases[] = {
      {"n:=TABLE(p)", 0, 3, nullptr},
      {"n:=TABLE(f)", 0, 2, nullptr},
      {"n:=TABLE(0)", 53, -1, nullptr},
      {"n:=TABLE(4)", 53, -1, nullptr},
      {"n:=TABLE(far)", 17, -1, nullptr},
      {"n:=NUMBER OF FIELDS(2)", 0, 12, nullptr},
      {"n:=NUMBER OF FIELDS(p)", 0, 6, nullptr},
      {"n:=NUMBER OF FIELDS(far)", 17, -1, nullptr},
      {"n:=NUMBER OF FIELDS(-1)", 53, -1, nullptr},
      {"t:=TABLE NAME(2)", 0, -1, "Things"},
      {"t:=TABLE NAME(TABLE(1))", 0, -1, "People"},
      {"t:=TABLE NAME(1.6)", 0, -1, "Things"},  // numbers are rounded
      {"t:=TABLE NAME(far)", 17, -1, nullptr},
  };
  RunLineCases(cases);
}

TEST_F(StructureCommandsTest, FieldsFromNumbersAndPointersAndBack) {
  // The third number goes one level down. Field 12 of [Things] is its subtable, so the pointer
  // keeps field 12 and gets a path of one step, subfield 1.
  ASSERT_EQ(Run("p:=FIELD(2;12;1)"), 0);
  const PointerTarget sub = Pointer("p");
  EXPECT_EQ(sub.field.table, kThings);
  EXPECT_EQ(sub.field.field, recordtest::kLines);
  EXPECT_EQ(sub.field.pathCount, 1);
  EXPECT_EQ(sub.field.path[0], recordtest::kLineName);
  ASSERT_EQ(Run("q:=FIELD(1;3)"), 0);
  EXPECT_EQ(Pointer("q").field.field, 3);
  EXPECT_EQ(Pointer("q").field.pathCount, 0);

  // Field 0 is judged by how it arrives: through a table pointer it gives an empty name and no
  // error, while as a number, as in FIELD NAME(1;0), it is out of range and gives 53.
  const LineCase cases[] = {
      {"n:=FIELD(q)", 0, 3, nullptr},
      {"t:=FIELD NAME(q)", 0, -1, "Price"},
      {"t:=FIELD NAME(2;12;1)", 0, -1, "Item"},
      {"t:=FIELD NAME(2;12)", 0, -1, "Lines"},
      {"t:=FIELD NAME(TABLE(2))", 0, -1, ""},  // field 0 names nothing
      {"t:=FIELD NAME(DEFAULT TABLE POINTER)", 0, -1, ""},
      {"n:=FIELD(1;2;1)", 53, -1, nullptr},  // field 2 is no subtable
      {"n:=FIELD(2;12;4)", 53, -1, nullptr},
      {"n:=FIELD(2;13)", 53, -1, nullptr},
      {"n:=FIELD(0;1)", 53, -1, nullptr},
      {"t:=FIELD NAME(1;0)", 53, -1, nullptr},
  };
  RunLineCases(cases);
}

TEST_F(StructureCommandsTest, FieldPropertiesWriteOnlyTheVariablesGiven) {
  // The descriptor is a local, but it works on the table's own bytes: the flags set through it are
  // what the commands run below report.
  FieldDescriptor name = S(kThings).Field(recordtest::kAlpha);
  name.SetFlags(kFieldIndexed);
  FieldDescriptor lines = S(kThings).Field(recordtest::kLines);
  lines.Bytes()[kFdSubtableInvisible] = 1;
  FieldDescriptor small = S(kThings).Field(recordtest::kInteger);
  // The first flag comes back in b6 and the second in hi, while ix must stay false. This is the
  // row for field 7.
  small.SetFlags(kFieldTargetOptionA | kFieldInvisible);

  struct Case {
    const char* line;
    SInt32 type, length;
    bool indexed, bit6, hidden;
  } const cases[] = {
      {"GET FIELD PROPERTIES(2;1;ty;le;ix;b6;hi)", 0, 20, true, false, false},
      {"GET FIELD PROPERTIES(FIELD(2;1);ty;le;ix;b6;hi)", 0, 20, true, false, false},
      {"GET FIELD PROPERTIES(2;7;ty;le;ix;b6;hi)", 8, 0, false, true, true},
      // The subtable's flag bytes hold its id: only its own hidden byte counts.
      {"GET FIELD PROPERTIES(2;12;ty;le;ix;b6;hi)", 7, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(Number("ty"), c.type);
    EXPECT_EQ(Number("le"), c.length);
    EXPECT_EQ(Boolean("ix"), c.indexed);
    EXPECT_EQ(Boolean("b6"), c.bit6);
    EXPECT_EQ(Boolean("hi"), c.hidden);
  }

  // Only the variables given; a bad table or field writes nothing.
  const char* untouched[] = {"GET FIELD PROPERTIES(2;1;ty;le)", "GET FIELD PROPERTIES(9;1;ix)",
                             "GET FIELD PROPERTIES(2;13;ix)", "GET FIELD PROPERTIES(2;0;ix)",
                             "GET FIELD PROPERTIES(VARIABLE POINTER(\"v\");ix)"};
  // The variable ix starts as the longint 77, and a write would turn it into a Boolean, so type
  // and value together show that it was left alone. The first line is valid but gives no third
  // variable; the others name no real field and still return error 0.
  for (const char* line : untouched) {
    SCOPED_TRACE(line);
    Put("ix", MakeLongint(77));
    EXPECT_EQ(Run(line), 0);
    EXPECT_EQ(Get("ix").type, kLongintType);
    EXPECT_EQ(Get("ix").longint, 77);
  }

  // An 8-byte integer variable keeps its type.
  Put("big", MakeInt64(5));
  // Here big stands in the place of the length, so the 20 is the length of the alpha field.
  ASSERT_EQ(Run("GET FIELD PROPERTIES(2;1;ty;big)"), 0);
  ASSERT_EQ(Get("big").type, kInt64Type);
  EXPECT_EQ(Int64Value(Get("big").int64), 20);
}

TEST_F(StructureCommandsTest, ChoiceListAndRelationProperties) {
  // The lists have ids that differ from their positions. A field holding id 5 must give "Colours",
  // which is the second entry, so a lookup by position would fail.
  AddChoiceLists(ScChoiceListTable(2, {{"Sizes", 4}, {"Colours", 5}}));
  FieldDescriptor name = S(kThings).Field(recordtest::kAlpha);
  name.SetFlags(kFieldChoiceList | kFieldFlagBit5 | kFieldTargetOptionB);
  name.SetChoiceListId(5);
  // The picture field gets a valid list id and a complete relation, the same one as the longint
  // field below. The empty answers for field 4 therefore come from its type and not from missing
  // data.
  FieldDescriptor photo = S(kThings).Field(recordtest::kPicture);
  photo.SetFlags(kFieldChoiceList);
  photo.SetChoiceListId(5);
  photo.SetRelatedTable(kPeople);
  photo.SetRelatedField(2);
  photo.SetFlags2(kRelationManyToOneAutomatic);
  FieldDescriptor count = S(kThings).Field(recordtest::kLongint);
  count.SetRelatedTable(kPeople);
  count.SetRelatedField(2);
  count.SetRelationValue(7);
  count.SetFlags2(kRelationManyToOneAutomatic);
  count.SetFlags(kFieldChoiceList | kFieldFlagBit2);
  count.SetChoiceListId(6);  // no list has that id

  // The last two answers are inverted: they are true while the flag is clear. Field 1 has
  // kFieldTargetOptionB set and gives false in n3; field 8 has kFieldFlagBit2 set and gives false
  // in n2.
  struct EntryCase {
    const char* line;
    const char* list;
    bool bit5, notBit2, notBit3;
  } const entries[] = {
      {"GET FIELD ENTRY PROPERTIES(2;1;li;b5;n2;n3)", "Colours", true, true, false},
      {"GET FIELD ENTRY PROPERTIES(2;4;li;b5;n2;n3)", "", false, true, true},
      {"GET FIELD ENTRY PROPERTIES(2;8;li;b5;n2;n3)", "", false, false, true},
  };
  for (const EntryCase& c : entries) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(Text("li"), c.list);
    EXPECT_EQ(Boolean("b5"), c.bit5);
    EXPECT_EQ(Boolean("n2"), c.notBit2);
    EXPECT_EQ(Boolean("n3"), c.notBit3);
  }
  // A subtable field writes only the name.
  Put("b5", MakeLongint(3));
  ASSERT_EQ(Run("GET FIELD ENTRY PROPERTIES(2;12;li;b5)"), 0);
  EXPECT_EQ(Text("li"), "");
  // A write would have made b5 a Boolean, so the longint type shows that the flag variables were
  // skipped.
  EXPECT_EQ(Get("b5").type, kLongintType);

  // The order of the rows matters. The first leaves 1, 2, 7 and true in the variables, so the
  // zeros and false of the second row must have been written by the command.
  struct RelationCase {
    const char* line;
    SInt32 table, field, value;
    bool automatic;
  } const relations[] = {
      {"GET RELATION PROPERTIES(2;8;rt;rf;rv;au)", 1, 2, 7, true},
      // A picture's relation is never reported.
      {"GET RELATION PROPERTIES(2;4;rt;rf;rv;au)", 0, 0, 0, false},
      {"GET RELATION PROPERTIES(2;12;rt;rf;rv;au)", 0, 0, 0, false},
      {"GET RELATION PROPERTIES(FIELD(2;8);rt;rf;rv;au)", 1, 2, 7, true},
  };
  for (const RelationCase& c : relations) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(Number("rt"), c.table);
    EXPECT_EQ(Number("rf"), c.field);
    EXPECT_EQ(Number("rv"), c.value);
    EXPECT_EQ(Boolean("au"), c.automatic);
  }
}

TEST_F(StructureCommandsTest, TableProperties) {
  // The hidden mark belongs to the table's record in the list, while the trigger switches belong
  // to its structure; the command gathers both.
  OpenTableStructures().Record(kThings)->invisible = 1;
  // Only the first and the last of the four trigger variables may come back true. Two switches
  // that are not neighbours would show up a shifted order.
  S(kThings).SetTriggerRunsOn(kTriggerSavingNew, true);
  S(kThings).SetTriggerRunsOn(kTriggerLoading, true);
  ASSERT_EQ(Run("GET TABLE PROPERTIES(2;h;t1;t2;t3;t4)"), 0);
  EXPECT_TRUE(Boolean("h"));
  EXPECT_TRUE(Boolean("t1"));
  EXPECT_FALSE(Boolean("t2"));
  EXPECT_FALSE(Boolean("t3"));
  EXPECT_TRUE(Boolean("t4"));
  // The variables after the first may be left out. The variable h was true a moment ago, so false
  // shows that it was written.
  ASSERT_EQ(Run("GET TABLE PROPERTIES(TABLE(1);h)"), 0);
  EXPECT_FALSE(Boolean("h"));

  // Unlike TABLE and TABLE NAME, this command answers a table out of range with error 0. It just
  // leaves h as the longint it was, where a write would give a Boolean.
  for (const char* line : {"GET TABLE PROPERTIES(4;h)", "GET TABLE PROPERTIES(0;h)",
                           "GET TABLE PROPERTIES(VARIABLE POINTER(\"v\");h)"}) {
    SCOPED_TRACE(line);
    Put("h", MakeLongint(9));
    EXPECT_EQ(Run(line), 0);
    EXPECT_EQ(Get("h").type, kLongintType);
  }
}

TEST_F(StructureCommandsTest, TableTitlesKeepTheOrderGivenAndReplaceEarlierOnes) {
  using Names = std::vector<std::string>;
  using Nums = std::vector<SInt32>;
  // Without registrations the listing falls back to the structure's own names, in table order.
  ASSERT_EQ(Run("GET TABLE TITLES(tn;tt)"), 0);
  EXPECT_EQ(Texts("tn"), (Names{"People", "Things", "Places"})) << "no registrations";
  EXPECT_EQ(Numbers("tt"), (Nums{1, 2, 3}));

  // The arrays are parallel: element i of names goes to the table in element i of nums, here
  // "Second" to table 2 and "First" to table 1. The listing repeats that order and leaves out
  // table 3, which was not named.
  Put("names", MakeTextArray({"Second", "First"}));
  Put("nums", MakeLongintArray({2, 1}));
  ASSERT_EQ(Run("SET TABLE TITLES(names;nums)"), 0);
  ASSERT_EQ(Run("GET TABLE TITLES(tn;tt)"), 0);
  EXPECT_EQ(Texts("tn"), (Names{"Second", "First"}));
  EXPECT_EQ(Numbers("tt"), (Nums{2, 1}));
  // The last parameter picks one of two separate lists, 0 when it is left out. The call above
  // wrote list 0 only.
  ASSERT_EQ(Run("GET TABLE TITLES(tn;tt;1)"), 0);
  EXPECT_EQ(Texts("tn"), (Names{"People", "Things", "Places"})) << "list 1 was not written";

  // A second call names only table 3: the others' registrations go.
  Put("names", MakeTextArray({"Third"}));
  Put("nums", language::test::MakeRealArray({3.0}));
  ASSERT_EQ(Run("SET TABLE TITLES(names;nums)"), 0);
  EXPECT_EQ(FindTableRegistration(S(kPeople), 0), nullptr);
  EXPECT_EQ(FindTableRegistration(S(kThings), 0), nullptr);
  ASSERT_NE(FindTableRegistration(S(kPlaces), 0), nullptr);
  ASSERT_EQ(Run("GET TABLE TITLES(tn;tt)"), 0);
  EXPECT_EQ(Texts("tn"), (Names{"Third"}));
  EXPECT_EQ(Numbers("tt"), (Nums{3}));

  // Without the option names are not checked, only cut to 31.
  const std::string longName(40, 'L');
  // The numbers array is not set again and still holds 3, so the long name goes to [Places]. Of
  // its 40 characters 31 remain.
  Put("names", MakeTextArray({longName}));
  ASSERT_EQ(Run("SET TABLE TITLES(names;nums)"), 0);
  ASSERT_EQ(Run("GET TABLE TITLES(tn;tt)"), 0);
  EXPECT_EQ(Texts("tn"), (Names{std::string(31, 'L')}));

  // With the option both lists are written.
  Put("names", MakeTextArray({"Goods"}));
  Put("nums", language::test::MakeRealArray({2.0}));
  ASSERT_EQ(Run("SET TABLE TITLES(names;nums;1)"), 0);
  for (const char* line : {"GET TABLE TITLES(tn;tt)", "GET TABLE TITLES(tn;tt;1)"}) {
    SCOPED_TRACE(line);
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(Texts("tn"), (Names{"Goods"}));
    EXPECT_EQ(Numbers("tt"), (Nums{2}));
  }
}

// Every element is checked before anything is written.
TEST_F(StructureCommandsTest, BadTableTitlesChangeNothing) {
  // The option puts "Kept" into both lists, so the loop below can tell whether a refused call
  // touched either of them.
  Put("names", MakeTextArray({"Kept"}));
  Put("nums", MakeLongintArray({1}));
  ASSERT_EQ(Run("SET TABLE TITLES(names;nums;1)"), 0);
  // In the rows with two elements the first one is good and the second is at fault. A command that
  // wrote while it checked would already have replaced "Kept" with "Good" on table 1.
  struct Case {
    const char* what;
    LangValue names;
    LangValue numbers;
    const char* line;
    SInt16 error;
  } cases[] = {
      {"a name with a space", MakeTextArray({"Good", "Not plain"}), MakeLongintArray({1, 2}),
       "SET TABLE TITLES(names;nums;1)", kErrBadTitleName},
      {"a name of 32 characters", MakeTextArray({std::string(32, 'n')}), MakeLongintArray({1}),
       "SET TABLE TITLES(names;nums;1)", kErrBadTitleName},
      {"a name that is an expression", MakeTextArray({"a+b"}), MakeLongintArray({1}),
       "SET TABLE TITLES(names;nums;1)", kErrBadTitleName},
      {"a table past the count", MakeTextArray({"Good", "Far"}), MakeLongintArray({1, 4}),
       "SET TABLE TITLES(names;nums)", kErrStructureNumberRange},
      {"table 0", MakeTextArray({"Zero"}), MakeLongintArray({0}), "SET TABLE TITLES(names;nums)",
       kErrStructureNumberRange},
      {"fewer numbers than names", MakeTextArray({"A", "B"}), MakeLongintArray({1}),
       "SET TABLE TITLES(names;nums)", kErrStructureNumberRange},
      {"numbers for names", MakeLongintArray({1}), MakeLongintArray({1}),
       "SET TABLE TITLES(names;nums)", kErrTitleArrayKind},
      {"names for numbers", MakeTextArray({"A"}), MakeTextArray({"1"}),
       "SET TABLE TITLES(names;nums)", kErrTitleArrayKind},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("names", c.names);
    Put("nums", c.numbers);
    EXPECT_EQ(Run(c.line), c.error);
    // Both lists are examined after each row, and RegisteredTables must still name table 1 alone,
    // which also rules out an added entry for another table.
    for (SInt16 list : {0, 1}) {
      const DisplayNameRegistration* r = FindTableRegistration(S(kPeople), list);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->name, "Kept");
      EXPECT_EQ(FindTableRegistration(S(kThings), list), nullptr);
      EXPECT_EQ(RegisteredTables(list), (std::vector<SInt16>{1}));
    }
  }
}

TEST_F(StructureCommandsTest, HiddenTablesAreNeverListed) {
  OpenTableStructures().Record(kPeople)->invisible = 1;
  ASSERT_EQ(Run("GET TABLE TITLES(tn;tt)"), 0);
  EXPECT_EQ(Numbers("tt"), (std::vector<SInt32>{2, 3}));
  // Registering a name for a hidden table is accepted without an error. The table is left out only
  // when the listing is made, so one of the two names remains.
  Put("names", MakeTextArray({"Second", "First"}));
  Put("nums", MakeLongintArray({2, 1}));
  ASSERT_EQ(Run("SET TABLE TITLES(names;nums)"), 0);
  ASSERT_EQ(Run("GET TABLE TITLES(tn;tt)"), 0);
  EXPECT_EQ(Texts("tn"), (std::vector<std::string>{"Second"}));
  EXPECT_EQ(Numbers("tt"), (std::vector<SInt32>{2}));
}

TEST_F(StructureCommandsTest, FieldTitles) {
  using Names = std::vector<std::string>;
  using Nums = std::vector<SInt32>;
  // Field 3 is hidden, so the plain listing goes from 2 to 4: a listed number is the field's own,
  // not its place in the list.
  FieldDescriptor price = S(kPeople).Field(3);
  price.SetFlags(kFieldInvisible);
  ASSERT_EQ(Run("GET FIELD TITLES([People];fn;fi)"), 0);
  EXPECT_EQ(Texts("fn"), (Names{"Name", "Id", "Day", "Flag", "Memo"}));
  EXPECT_EQ(Numbers("fi"), (Nums{1, 2, 4, 5, 6}));

  // "Memo Text" holds a space. The option makes that an error, and the same arrays pass without
  // it. "Cost" goes to the hidden field 3, so it is accepted and yet does not show up in the
  // listing.
  Put("names", MakeTextArray({"Memo Text", "Cost", "Label"}));
  Put("nums", MakeLongintArray({6, 3, 1}));
  EXPECT_EQ(Run("SET FIELD TITLES([People];names;nums;1)"), kErrBadTitleName);
  ASSERT_EQ(Run("SET FIELD TITLES([People];names;nums)"), 0);
  ASSERT_EQ(Run("GET FIELD TITLES([People];fn;fi)"), 0);
  EXPECT_EQ(Texts("fn"), (Names{"Memo Text", "Label"})) << "the hidden field is left out";
  EXPECT_EQ(Numbers("fi"), (Nums{6, 1}));
  ASSERT_EQ(Run("GET FIELD TITLES([People];fn;fi;1)"), 0);
  EXPECT_EQ(Texts("fn"), (Names{"Name", "Id", "Day", "Flag", "Memo"})) << "list 1 untouched";

  // A subtable field names its subtable.
  Put("names", MakeTextArray({"Article"}));
  // With a subtable as the operand the numbers count its subfields: 1 is its first subfield, not
  // field 1 of [Things]. Number 4 is refused further down for the same reason.
  Put("nums", MakeLongintArray({1}));
  ASSERT_EQ(Run("SET FIELD TITLES([Things]Lines;names;nums)"), 0);
  ASSERT_EQ(Run("GET FIELD TITLES([Things]Lines;fn;fi)"), 0);
  EXPECT_EQ(Texts("fn"), (Names{"Article"}));
  EXPECT_EQ(Numbers("fi"), (Nums{1}));

  struct Case {
    const char* line;
    LangValue numbers;
    SInt16 error;
  } cases[] = {
      {"SET FIELD TITLES([People];names;nums)", MakeLongintArray({0}), kErrStructureNumberRange},
      {"SET FIELD TITLES([Things]Lines;names;nums)", MakeLongintArray({4}),
       kErrStructureNumberRange},
      {"SET FIELD TITLES([People]Name;names;nums)", MakeLongintArray({1}), kErrNotASubtableField},
      {"GET FIELD TITLES([People]Name;fn;fi)", MakeLongintArray({1}), kErrNotASubtableField},
  };
  // The names array still holds the single "Article", so each row fails for its number or its
  // operand. The variable fn starts as a longint to show that a refused GET writes no array.
  for (Case& c : cases) {
    SCOPED_TRACE(c.line);
    Put("nums", c.numbers);
    Put("fn", MakeLongint(1));
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(Get("fn").type, kLongintType);
  }
  ASSERT_EQ(Run("GET FIELD TITLES([Things]Lines;fn;fi)"), 0);
  EXPECT_EQ(Texts("fn"), (Names{"Article"})) << "a refused call changed the names";
}

// A second process's registration waits, yielding, until the first has
// given the display names back.
TEST_F(StructureCommandsTest, TitlesWaitForAnotherProcesssRegistration) {
  // The hooks are plain functions that capture nothing, so what they share with the test has to be
  // static. Static values outlive a run, which is why they are set again below.
  static SInt16 running = 1;
  static int yields = 0;
  static bool registeredEarly = false;
  static TableStructure* things = nullptr;
  running = 1;
  yields = 0;
  registeredEarly = false;
  things = &S(kThings);
  YieldHooks().processNumber = [] { return running; };
  // The lock notes its owner through processNumber. Switching to 2 for this one call makes process
  // 2 the owner, and the command then runs as process 1 and finds the names taken.
  running = 2;
  LockDisplayNames();  // process 2 is inside its own registration
  running = 1;
  // This is called each time the waiting command yields. It first looks for a registration made
  // too early, and on the third call it plays process 2 and gives the lock back.
  YieldHooks().delayTicks = [](UInt32) {
    ++yields;
    if (FindTableRegistration(*things, 0) != nullptr) registeredEarly = true;
    if (yields == 3) {
      // Unlocking has to happen as process 2, the owner; afterwards the number goes back to 1, so
      // that the command can take the lock under its own process.
      running = 2;
      (void)UnlockDisplayNames(noErr);
      running = 1;
    }
  };
  Put("names", MakeTextArray({"Goods"}));
  Put("nums", MakeLongintArray({2}));
  EXPECT_EQ(Run("SET TABLE TITLES(names;nums)"), 0);
  YieldHooks().delayTicks = nullptr;
  YieldHooks().processNumber = nullptr;
  // Exactly three yields mean that the command went on as soon as the lock was free, and did not
  // wait a further round.
  EXPECT_EQ(yields, 3);
  EXPECT_FALSE(registeredEarly);
  ASSERT_NE(FindTableRegistration(S(kThings), 0), nullptr);
  EXPECT_EQ(FindTableRegistration(S(kThings), 0)->name, "Goods");
  EXPECT_EQ(DisplayNamesLockOwner(), 0) << "given back";
}

TEST_F(StructureCommandsTest, DatabaseParametersTakeTheirTable) {
  static SInt16 seen = 0;
  static SInt32 threshold = 40;
  // The hook records which table the command settled on and hands out the address of threshold, so
  // a set writes straight into the test's variable and a get reads from it.
  ParameterHooks().tableFields = [](SInt16 table, TableParameterFields* out) {
    seen = table;
    out->sortThreshold = &threshold;
    return true;
  };
  struct Case {
    const char* line;
    SInt16 defaultTable;
    SInt16 table;
  } const cases[] = {
      {"n:=DATABASE PARAMETER(1)", 0, 1},  // no default table: table 1, no error
      {"n:=DATABASE PARAMETER(1)", 3, 3},
      {"n:=DATABASE PARAMETER([Things];1)", 3, 2},
      {"SET DATABASE PARAMETER([Things];1;500)", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each row sets its own default table. A table named in the line wins over it: with default 3,
    // [Things] still gives 2.
    process_.defaultTable = c.defaultTable;
    seen = 0;
    threshold = 40;
    Put("n", MakeLongint(0));
    EXPECT_EQ(Run(c.line), 0);
    EXPECT_EQ(seen, c.table);
  }
  // The loop puts threshold back to 40 before each row, so the 500 can only come from the last
  // one, the SET line.
  EXPECT_EQ(threshold, 500);
  EXPECT_EQ(Number("n"), 0) << "set has no result";
  process_.defaultTable = 0;
  ASSERT_EQ(Run("n:=DATABASE PARAMETER([Things];1)"), 0);
  EXPECT_EQ(Number("n"), 500);
  ParameterHooks().tableFields = nullptr;

  // Selectors the parameter layer does not know, whether large or negative, give the same error
  // for set and get, with or without a table.
  for (const char* line : {"SET DATABASE PARAMETER(9999;1)", "n:=DATABASE PARAMETER(9999)",
                           "SET DATABASE PARAMETER([Things];-3;1)"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Run(line), kErrParameterRefused);
  }
}

TEST_F(StructureCommandsTest, TextParameterGoesIntoTheVariableAfterTheSelector) {
  ASSERT_EQ(Run("SET DATABASE PARAMETER([Things];36;\"pair-7\")"), 0);
  Put("t", MakeText("old"));
  ASSERT_EQ(Run("n:=DATABASE PARAMETER([Things];36;t)"), 0);
  EXPECT_EQ(Text("t"), "pair-7");
  // The variable is set back to "old" before the second get, so the text must have been written
  // again. This line names no table, and the selector moves up to the first place with t still
  // after it.
  Put("t", MakeText("old"));
  ASSERT_EQ(Run("n:=DATABASE PARAMETER(36;t)"), 0);
  EXPECT_EQ(Text("t"), "pair-7");
}

TEST_F(StructureCommandsTest, FormQuestionAnswersOnlySelectorZero) {
  std::vector<UInt8>& forms = S(kThings).formList;
  // The list is a head with the count in its first two bytes, then entries of fixed size that each
  // start with the name as a length byte and characters. The zero fill leaves the rest of each
  // entry empty.
  forms.assign(size_t(kFormListHeadSize + 2 * kFormListEntrySize), 0);
  platform::WriteBE16(forms.data(), 2);
  std::memcpy(forms.data() + kFormListHeadSize, "\x05Input", 6);
  // The literal is split because E is a hex digit: written in one piece, "\x05E" would be read as
  // a single escape and not as the length 5 followed by a letter.
  std::memcpy(forms.data() + kFormListHeadSize + kFormListEntrySize,
              "\x05"
              "Entry",
              6);
  // The lookup ignores case and counts entries from 1, so "entry" finds the second one.
  ASSERT_EQ(FindFormByName(&S(kThings), PStr("entry")), 2);
  // A default table of 2 leads to [Things] and its form. With 0 the command falls back to table 1,
  // which has no form of that name, so the variable is not touched. A real is accepted as numeric
  // and stays a real.
  struct Case {
    const char* line;
    LangValue before;
    SInt16 defaultTable;
    SInt16 error;
    SInt32 after;  // -1: unchanged
  } cases[] = {
      {"FORM USES INHERITANCE([Things];\"entry\";0;v)", MakeLongint(7), 0, 0, 1},
      {"FORM USES INHERITANCE(\"Entry\";0;v)", MakeReal(7), 2, 0, 1},
      {"FORM USES INHERITANCE([Things];\"Entry\";1;v)", MakeLongint(7), 0, 0, -1},
      {"FORM USES INHERITANCE([Things];\"Other\";0;v)", MakeLongint(7), 0, 0, -1},
      {"FORM USES INHERITANCE(\"Entry\";0;v)", MakeLongint(7), 0, 0, -1},  // table 1
      {"FORM USES INHERITANCE([Things];\"Entry\";0;v)", MakeText("x"), 0, kErrNotANumberVariable,
       -1},
      {"FORM USES INHERITANCE([Things];\"Entry\";0;v)", MakeBoolean(true), 0,
       kErrNotANumberVariable, -1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.line);
    process_.defaultTable = c.defaultTable;
    const UInt8 type = c.before.type;
    Put("v", c.before);
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(Get("v").type, type);
    if (c.after >= 0) {
      EXPECT_EQ(Number("v"), c.after);
    }
    if (c.after < 0 && type == kLongintType) {
      EXPECT_EQ(Get("v").longint, 7);
    }
  }
  process_.defaultTable = 0;
}

// The form found by name is loaded through the forms' loader (its id from
// the entry, with the table), whatever the selector; only a form that
// loaded and reads right to left answers 0.
TEST_F(StructureCommandsTest, FormQuestionLoadsTheFormThroughTheFormsLoader) {
  std::vector<UInt8>& forms = S(kThings).formList;
  forms.assign(size_t(kFormListHeadSize + 2 * kFormListEntrySize), 0);
  platform::WriteBE16(forms.data(), 2);
  // Only the second entry is filled, and its id of 5002 is nothing like its position 2. The loader
  // must therefore be given the id read at offset 32 of the entry.
  UInt8* second = forms.data() + kFormListHeadSize + kFormListEntrySize;
  std::memcpy(second,
              "\x05"
              "Entry",
              6);
  platform::WriteBE16(second + 32, 5002);
  static struct Loader {
    bool loads = false, rightToLeft = false;
    std::vector<std::pair<SInt16, SInt16>> calls;
  } loader;
  FormChoiceHooks& hooks = GetFormChoiceHooks();
  const FormChoiceHooks saved = hooks;
  // Each call is recorded before anything else, so even a form reported as not loaded is counted.
  hooks.formLoads = [](SInt16 table, SInt16 formId, bool* rightToLeft) {
    loader.calls.emplace_back(table, formId);
    if (rightToLeft == nullptr) return false;
    *rightToLeft = loader.rightToLeft;
    return loader.loads;
  };
  // Row three reports right to left for a form that did not load and still gives 1, so both
  // conditions are needed for 0. Selector 1 loads the form once and writes nothing; an unknown
  // name never reaches the loader.
  struct Case {
    const char* line;
    bool loads, rightToLeft;
    SInt32 after;  // -1: unchanged
    size_t calls;
  } cases[] = {
      {"FORM USES INHERITANCE([Things];\"Entry\";0;v)", true, true, 0, 1},
      {"FORM USES INHERITANCE([Things];\"Entry\";0;v)", true, false, 1, 1},
      {"FORM USES INHERITANCE([Things];\"Entry\";0;v)", false, true, 1, 1},
      {"FORM USES INHERITANCE([Things];\"Entry\";1;v)", true, true, -1, 1},
      {"FORM USES INHERITANCE([Things];\"Other\";0;v)", true, true, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " loads " << c.loads << " rtl " << c.rightToLeft);
    loader.loads = c.loads;
    loader.rightToLeft = c.rightToLeft;
    loader.calls.clear();
    Put("v", MakeLongint(7));
    EXPECT_EQ(Run(c.line), 0);
    EXPECT_EQ(Number("v"), c.after >= 0 ? c.after : 7);
    ASSERT_EQ(loader.calls.size(), c.calls);
    if (c.calls > 0) {
      EXPECT_EQ(loader.calls[0], std::make_pair(SInt16(kThings), SInt16(5002)));
    }
  }
  // The hooks are shared by the whole process, so the copy taken at the start goes back for the
  // tests that follow.
  hooks = saved;
}

// A memory failure while the listing is filled reports STR# 91 item 62 with
// -108; the numbers variable keeps its value, the names one keeps it or
// holds the whole listing, never a part.
TEST_F(StructureCommandsTest, ListingsSurviveAFailedAllocationAtEveryPoint) {
  // The parameters are built by hand and the command is called directly, so the allocations
  // counted are its own and not those of reading a method line.
  CommandParam names = language::test::VariableParam("tn");
  CommandParam numbers = language::test::VariableParam("tt");
  std::vector<CommandSlot> slots = {&names, &numbers};
  CommandArgs args;
  args.command = 803;
  args.frame = &frame_;
  args.params = slots.data();
  args.count = 2;
  // The numbers variable is tried both as a text and as an array, since either kind of old value
  // has to survive a failure.
  for (const bool numbersWereAnArray : {false, true}) {
    bool succeeded = false;
    // Each round lets the failure come one allocation later, until the command gets through
    // without meeting it. The limit of 200 only keeps a command that never succeeds from looping
    // for ever.
    for (SInt32 n = 1; n < 200 && !succeeded; ++n) {
      SCOPED_TRACE(n);
      SCOPED_TRACE(numbersWereAnArray ? "numbers an array" : "numbers a text");
      Put("tn", MakeText("kept"));
      Put("tt", numbersWereAnArray ? MakeLongintArray({9}) : MakeText("kept"));
      // A failed round leaves its error behind, so both error variables are cleared before the
      // next; otherwise a good run would still look like a failure.
      shell::LanguageErrorCode() = 0;
      LastFileError() = noErr;
      platform::sim::FailAllocationAfter(n);
      Command803(&args, CommandConstants{});
      // The simulated failure is switched off before the checks, so that it cannot strike while
      // the variables are read.
      platform::sim::FailAllocationAfter(0);
      const SInt16 error = shell::LanguageErrorCode();
      succeeded = error == 0;
      if (succeeded) {
        EXPECT_EQ(Texts("tn"), (std::vector<std::string>{"People", "Things", "Places"}));
        EXPECT_EQ(Numbers("tt"), (std::vector<SInt32>{1, 2, 3}));
        continue;
      }
      EXPECT_EQ(error, memFullErr);
      if (numbersWereAnArray) {
        EXPECT_EQ(Numbers("tt"), (std::vector<SInt32>{9}));
      } else {
        EXPECT_EQ(Text("tt"), "kept");
      }
      // The type tells the two allowed outcomes apart: still a text means the old value, and an
      // array must hold all three tables. The second happens when memory runs out after the names
      // were stored.
      if (Get("tn").type == kTextType) {
        EXPECT_EQ(Text("tn"), "kept");
      } else {
        EXPECT_EQ(Texts("tn"), (std::vector<std::string>{"People", "Things", "Places"}));
      }
    }
    // Without this check a command that failed in every round would pass, since each failure on
    // its own is an accepted outcome.
    EXPECT_TRUE(succeeded);
  }
  LastFileError() = noErr;
}

}  // namespace
}  // namespace language::commands
