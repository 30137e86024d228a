/*
 * Checks the object argument readers, the references built from them, the matching rules and the
 * commands that use them when no form is displayed. Most tests are tables of cases run in one
 * loop, with SCOPED_TRACE naming the case that failed. Expected pointer records are built by small
 * helpers and compared with what the references hold, either by record equality or byte by byte.
 * References are handed to Held, which releases them at the end of a scope, and several tests
 * compare the live count before and after to show that none is left over. The command tests run
 * lines of the language and then inspect variables, the OK value and the process record.
 */
#include "language/commands/FormObjectRefs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/TextSettings.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/FormObjectCommands.h"
#include "language/core/Expressions.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodFrame.h"
#include "language/core/ValueOperators.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::OperatorParam;
using language::test::PStr;
using language::test::TableParam;
using language::test::VariableParam;

std::string PString(ConstStr255Param s) { return language::test::Str(s); }

// Builds the record a form object showing this field would give. The path lists the field numbers
// below the first one, from the outer subtable inward; an empty path is a plain table field.
PointerRecord FieldSource(SInt16 table, SInt16 field, std::vector<SInt16> path = {}) {
  PointerTarget target;
  target.kind = kFieldPointerKind;
  target.scope = 0;
  target.field.table = table;
  target.field.field = field;
  target.field.pathCount = SInt16(path.size());
  for (size_t i = 0; i < path.size(); ++i) target.field.path[i] = path[i];
  return MakePointerRecord(target);
}

// The default element -1 stands for the variable as a whole, so the record differs from that of
// one array element.
PointerRecord VariableSource(const std::string& name, SInt32 element = -1) {
  return language::test::MakeVariablePointerRecord(name, kProcessScope, element);
}

// Releases a reference at the end of a case.
double NumberIn(const LangValue& v) {
  // EXPECT lets the helper go on after a wrong type: the failure is recorded with the type number,
  // and the longint member is then returned.
  EXPECT_TRUE(v.type == kRealType || v.type == kLongintType) << int(v.type);
  return v.type == kRealType ? v.real : double(v.longint);
}

// Takes over the creator's reference and gives it up on leaving the scope, even when an ASSERT
// returns early. It must not be copied, since each copy would release once more.
struct Held {
  VFormObjectRef* ref;
  ~Held() { ref->Release(); }
  const VFormObjectRef& operator*() const { return *ref; }
};

class FormObjectArgumentTest : public language::test::CommandArgsFixture {};

// The name form takes parameter 2's text cut to 31 and moves the command's
// parameters to 3; a reference is taken as it is and they start at 2. The
// redraw command takes a field as a reference and a variable by its name,
// as an object name.
TEST_F(FormObjectArgumentTest, ReadsTheNameFormAndTheReferenceForm) {
  CommandParam star = OperatorParam(3);
  CommandParam field = TableParam(2, 4);
  CommandParam variable = VariableParam("vTotal", 3);
  // Longer than 31 but shorter than 80, so only the pattern limit cuts it.
  const std::string forty(40, 'b');
  LangValue longName = MakeText(forty);
  LangValue number = MakeLongint(12);
  LangValue real = MakeReal(2.5);
  LangValue plain = MakeText("bOK");
  // Both readers have the same signature, so one table can drive them through a function pointer.
  auto* const object = &ReadObjectArgument;
  auto* const redraw = &ReadRedrawObjectArgument;
  struct Case {
    const char* label;
    FormObjectArgument (*read)(const CommandArgs*);
    // The slots refer to the parameters and values declared above, which therefore have to live
    // until the loop is done.
    std::vector<CommandSlot> slots;
    const CommandParam* reference;
    std::string pattern;
    SInt16 next;
  } cases[] = {
      {"star and text", object, {&star, &plain}, nullptr, "bOK", 3},
      {"star and 40 characters", object, {&star, &longName}, nullptr, std::string(31, 'b'), 3},
      {"star and a longint", object, {&star, &number}, nullptr, "12", 3},
      {"star and a real", object, {&star, &real}, nullptr, "2.5", 3},
      {"star alone", object, {&star}, nullptr, "", 3},
      {"field", object, {&field, &plain}, &field, "", 2},
      {"variable", object, {&variable}, &variable, "", 2},
      {"a value first designates nothing", object, {&plain, &plain}, nullptr, "", 2},
      {"redraw: field", redraw, {&field}, &field, "", 2},
      {"redraw: variable by name", redraw, {&variable}, nullptr, "vTotal", 2},
      {"redraw: a value", redraw, {&plain}, nullptr, "", 2},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    CommandArgs args = Args(c.slots);
    const FormObjectArgument argument = c.read(&args);
    // Compares addresses: the reader must hand back the very parameter in the slot, not an equal
    // one.
    EXPECT_EQ(argument.reference, c.reference);
    EXPECT_EQ(PString(argument.pattern), c.pattern);
    EXPECT_EQ(argument.next, c.next);
  }
  // Only the two text values are disposed of, and only after the last case, because several cases
  // share them.
  DisposeValue(&longName);
  DisposeValue(&plain);
}

// A double-byte character across the 31st byte is left out whole, and a
// text past 80 characters is read as its first 80.
TEST_F(FormObjectArgumentTest, CutsThePatternWithoutSplittingACharacter) {
  // Makes the text rules double-byte for this test; the pair 81 40 then counts as one character.
  language::test::DoubleByteScriptScope doubleByte;
  CommandParam star = OperatorParam(3);
  // After 30 single bytes the pair fills bytes 31 and 32, so the cut at 31 would halve it and the
  // pattern ends at 30. After 29 it fills bytes 30 and 31 and is kept whole. The text of 200 is
  // first read as 80, then cut to 31.
  struct Case {
    const char* label;
    std::string text;
    std::string pattern;
  } cases[] = {
      {"a character across the cut", std::string(30, 'n') + "\x81\x40" + "tail",
       std::string(30, 'n')},
      {"a character before the cut", std::string(29, 'n') + "\x81\x40" + "tail",
       std::string(29, 'n') + "\x81\x40"},
      {"a long text", std::string(200, 'n'), std::string(31, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Made afresh for each case and disposed of in the same pass, after the pattern has been
    // copied out of it.
    LangValue text = MakeText(c.text);
    CommandArgs args = Args({&star, &text});
    EXPECT_EQ(PString(ReadObjectArgument(&args).pattern), c.pattern);
    DisposeValue(&text);
  }
}

TEST(FormObjectRefTest, CountsReferencesAndIsDeletedByTheLastRelease) {
  // The count is global, so the test works with the difference from this starting value rather
  // than with absolute numbers.
  const SInt32 before = VFormObjectRef::LiveCountForTests();
  VFormObjectRef* ref = VFormObjectRef::FromObjectName(PStr("bOK"));
  EXPECT_EQ(ref->GetRefCount(), 1);
  ref->Retain();
  ref->Release();
  // The count went 1, 2, 1, so the object is still alive here; the next release takes it to 0 and
  // deletes it.
  EXPECT_EQ(VFormObjectRef::LiveCountForTests(), before + 1);
  ref->Release();
  EXPECT_EQ(VFormObjectRef::LiveCountForTests(), before);
}

// What each constructor keeps: the name only without a reference, the data
// source (a field's table resolved to the frame's) otherwise.
TEST(FormObjectRefTest, KeepsThePatternOrTheDataSource) {
  // Table 0 asks for the default table: with 7 passed below, the record must name table 7, field
  // 4.
  const CommandParam field = TableParam(0, 4);
  // The table is already 2, so the default 7 passed with it must not replace it, and the path 3, 5
  // must arrive unchanged.
  CommandParam subfield = TableParam(2, 1);
  subfield.field.pathCount = 2;
  subfield.field.path[0] = 3;
  subfield.field.path[1] = 5;
  const CommandParam element = VariableParam("aNames", 3);
  // A method parameter is neither a field nor a variable, so the constructor keeps nothing of it.
  const CommandParam dollar = [] {
    CommandParam p;
    p.kind = kParamMethodParameter;
    p.parameterNumber = 1;
    return p;
  }();
  const PointerRecord shown = VariableSource("vOK");

  // With no reference the name is used and cut from 40 to 31 characters; the default table has no
  // effect.
  Held byName{new VFormObjectRef(nullptr, PStr(std::string(40, 'x')), 7)};
  EXPECT_TRUE((*byName).IsByName());
  EXPECT_EQ(PString((*byName).GetPattern()), std::string(31, 'x'));
  EXPECT_EQ((*byName).GetDataSource(), nullptr);

  Held byField{new VFormObjectRef(&field, PStr("ignored"), 7)};
  EXPECT_FALSE((*byField).IsByName());
  EXPECT_FALSE((*byField).IsByVariable());
  // ASSERT, because the next line dereferences the source.
  ASSERT_NE((*byField).GetDataSource(), nullptr);
  EXPECT_TRUE(PointerRecordsEqual(*(*byField).GetDataSource(), FieldSource(7, 4)));

  Held bySubfield{new VFormObjectRef(&subfield, nullptr, 7)};
  EXPECT_TRUE(PointerRecordsEqual(*(*bySubfield).GetDataSource(), FieldSource(2, 1, {3, 5})));

  Held byElement{new VFormObjectRef(&element, nullptr)};
  EXPECT_TRUE((*byElement).IsByVariable());
  // The record is read back into its parts to show that the name, element and scope each survived
  // the packing.
  const PointerTarget target = ReadPointerRecord(*(*byElement).GetDataSource());
  EXPECT_EQ(PString(target.name), "aNames");
  EXPECT_EQ(target.elementIndex, 3);
  EXPECT_EQ(target.scope, kProcessScope);

  Held byDollar{new VFormObjectRef(&dollar, nullptr)};
  EXPECT_FALSE((*byDollar).IsByName());
  EXPECT_EQ((*byDollar).GetDataSource(), nullptr);

  // The only way here to hold a name and a source at once: both queries answer true.
  Held fromRecord{VFormObjectRef::FromObjectRecord(PStr("bOK"), &shown)};
  EXPECT_TRUE((*fromRecord).IsByName());
  EXPECT_TRUE((*fromRecord).IsByVariable());
}

// The word "none" keeps a missing record apart from a cleared one, whose bytes are zeros. The
// explicit size carries those zero bytes into the string, where a C string would stop at the
// first.
std::string Bytes(const PointerRecord* record) {
  if (record == nullptr) return "none";
  return std::string(reinterpret_cast<const char*>(record->bytes), kPointerRecordSize);
}

// Each way of making a reference, and what it answers: its name, whether it
// goes by a variable or a field, and the data-source bytes as an object
// showing the same thing gives them (a field's scope byte 0 included).
TEST(FormObjectRefTest, AnswersItsQueriesForEachWayItIsMade) {
  const CommandParam field = TableParam(2, 4);
  // Names field 4 without a table, so the default table given in each case decides whether the
  // reference points at a field.
  const CommandParam defaultField = TableParam(0, 4);
  const CommandParam variable = VariableParam("vTotal");
  CommandParam interprocess = VariableParam("vShared");
  interprocess.scope = kInterprocessScope;
  CommandParam dollar;
  dollar.kind = kParamMethodParameter;
  dollar.parameterNumber = 1;
  const PointerRecord fieldShown = FieldSource(2, 4);
  const PointerRecord variableShown = VariableSource("vTotal");
  struct Case {
    const char* label;
    // A function rather than a ready reference: each one is created inside the loop and released
    // in the same pass, which lets the live count be checked at the end.
    std::function<VFormObjectRef*()> make;
    std::string name;
    bool byVariable, byField;
    std::string source;
  } cases[] = {
      {"a name", [] { return VFormObjectRef::FromObjectName(PStr("bOK")); }, "bOK", false, false,
       "none"},
      {"a field argument", [&] { return new VFormObjectRef(&field, PStr("ignored"), 7); }, "",
       false, true, Bytes(&fieldShown)},
      {"a field of the default table",
       [&] { return new VFormObjectRef(&defaultField, nullptr, 2); }, "", false, true,
       Bytes(&fieldShown)},
      // Without a default table the record names no table: no field.
      {"a field with no table", [&] { return new VFormObjectRef(&defaultField, nullptr, 0); }, "",
       false, false,
       [] {
         // The reference still carries this record with table 0, so its source is not "none"
         // although neither kind query accepts it.
         const PointerRecord r = FieldSource(0, 4);
         return Bytes(&r);
       }()},
      {"a variable argument", [&] { return new VFormObjectRef(&variable, nullptr); }, "", true,
       false, Bytes(&variableShown)},
      {"an interprocess variable argument",
       [&] { return new VFormObjectRef(&interprocess, nullptr); }, "", true, false,
       [] {
         // The number 2 is the scope the record of an interprocess variable must carry; the
         // process variables above have another, so equal names alone would not make equal bytes.
         const PointerRecord r = language::test::MakeVariablePointerRecord("vShared", 2);
         return Bytes(&r);
       }()},
      {"a process variable's name",
       [] { return VFormObjectRef::FromVariableName(PStr("vTotal"), false); }, "", true, false,
       Bytes(&variableShown)},
      {"an interprocess variable's name",
       [] { return VFormObjectRef::FromVariableName(PStr("vShared"), true); }, "", true, false,
       [] {
         const PointerRecord r = language::test::MakeVariablePointerRecord("vShared", 2);
         return Bytes(&r);
       }()},
      {"a method parameter", [&] { return new VFormObjectRef(&dollar, PStr("ignored")); }, "",
       false, false, "none"},
      {"an object showing a field",
       [&] { return VFormObjectRef::FromObjectRecord(PStr("fTotal"), &fieldShown); }, "fTotal",
       false, true, Bytes(&fieldShown)},
  };
  // Taken after the table is built, since building it creates no reference.
  const SInt32 before = VFormObjectRef::LiveCountForTests();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Held ref{c.make()};
    Str31 name;
    // Filled with a nonzero byte so that an empty name passes only if GetName really writes the
    // length byte.
    std::memset(name, 0x55, sizeof name);
    (*ref).GetName(name);
    EXPECT_EQ(PString(name), c.name);
    EXPECT_EQ((*ref).HasName(), !c.name.empty());
    EXPECT_EQ((*ref).IsVariableRef(), c.byVariable);
    EXPECT_EQ((*ref).IsFieldRef(), c.byField);
    // Compares whole records, so a difference in scope or in an unused byte would show as well.
    EXPECT_EQ(Bytes((*ref).GetDataSource()), c.source);
  }
  EXPECT_EQ(VFormObjectRef::LiveCountForTests(), before);
}

// The pointer a command argument or a shown field makes: a field of a table
// alone, a subtable's field by the path from its table, the cleared record
// for anything else.
class FormObjectPointerTest : public language::test::LanguageFixture {
 protected:
  // [Orders] (1): Number, Lines (subtable: Price, Parts (subtable: Code)).
  void SetUp() override {
    LanguageFixture::SetUp();
    // Built from the innermost table outward, because each one is moved into its parent once its
    // fields exist.
    auto parts = std::make_unique<TableStructure>();
    parts->AddField("Code", kFieldAlpha);
    auto lines = std::make_unique<TableStructure>();
    lines->AddField("Price", kFieldLongint);
    lines->AddField("Parts", kFieldSubtable);
    auto orders = std::make_unique<TableStructure>();
    orders->AddField("Number", kFieldLongint);
    orders->AddField("Lines", kFieldSubtable);
    // The plain pointers are taken before the moves below empty the unique_ptrs; the tables
    // themselves stay where they are.
    parts_ = parts.get();
    lines_ = lines.get();
    orders_ = orders.get();
    // Field 2 of each parent is its subtable field, so the number must follow the order of the
    // AddField calls above.
    lines->SetSubtable(2, std::move(parts));
    orders->SetSubtable(2, std::move(lines));
    OpenTableStructures().Append(std::move(orders), "Orders");
  }
  void TearDown() override {
    // Destroys the tables the three pointers refer to, so nothing may use them after this, and it
    // comes before the base fixture is taken down.
    OpenTableStructures().Clear();
    LanguageFixture::TearDown();
  }
  // Not owned: valid from SetUp until the list of structures is cleared.
  TableStructure *orders_ = nullptr, *lines_ = nullptr, *parts_ = nullptr;
};

TEST_F(FormObjectPointerTest, PointsAtFieldsOfTablesAndSubtables) {
  // Table 1, field 2 is Lines, and path 1 is its first field, so this argument names Price.
  const CommandParam subfield = [] {
    CommandParam p = TableParam(1, 2);
    p.field.pathCount = 1;
    p.field.path[0] = 1;
    return p;
  }();
  CommandParam dollar;
  dollar.kind = kParamMethodParameter;
  struct Case {
    const char* label;
    std::function<VQ7Pointer()> make;
    SInt16 kind;
    // The expected path for Code is {2, 1}: from field 2 of Orders (Lines), to field 2 of Lines
    // (Parts), to field 1 of Parts. Price needs one step, {1}, and Number none.
    PointerRecord record;
  } cases[] = {
      {"a table's field", [&] { return VQ7Pointer(orders_, 1); }, kPointerToField,
       FieldSource(1, 1)},
      {"a subtable's field", [&] { return VQ7Pointer(lines_, 1); }, kPointerToField,
       FieldSource(1, 2, {1})},
      {"two levels down", [&] { return VQ7Pointer(parts_, 1); }, kPointerToField,
       FieldSource(1, 2, {2, 1})},
      {"a field argument", [&] { return VQ7Pointer(&subfield); }, kPointerToField,
       FieldSource(1, 2, {1})},
      {"a method parameter", [&] { return VQ7Pointer(&dollar); }, kPointerToNothing,
       PointerRecord{}},
      {"no argument", [] { return VQ7Pointer(nullptr); }, kPointerToNothing, PointerRecord{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const VQ7Pointer pointer = c.make();
    // The kind separates a pointer to nothing from a field; the byte comparison below then checks
    // the whole path.
    EXPECT_EQ(pointer.GetPointerKind(), c.kind);
    EXPECT_EQ(Bytes(&pointer.GetRecord()), Bytes(&c.record));
  }
  // What a subtable's field object shows is what the argument naming that
  // field designates.
  Held ref{new VFormObjectRef(&subfield, nullptr)};
  const VQ7Pointer shown(lines_, 1);
  // The reference has no pattern, so the name fPrice is ignored and only the two records are
  // compared, one built from a command argument and the other from the table.
  EXPECT_TRUE(FormObjectMatchesRef(PStr("fPrice"), &shown.GetRecord(), *ref));
}

class FormObjectMatchingTest : public ::testing::Test {
 protected:
  // The setting is shared by the whole process, so a changed value would reach later tests.
  void TearDown() override { TextSettings().wildcardOnlyAtEnds = saved_; }
  // Read when the fixture is constructed, before the test body changes the setting.
  UInt8 saved_ = TextSettings().wildcardOnlyAtEnds;
};

TEST_F(FormObjectMatchingTest, NamesMatchPatternsWithTheAtSign) {
  // The at sign also matches no characters, so an empty name fits "@". Inside a pattern it is a
  // wildcard only while onlyAtEnds is false: "v@l" finds vTotal then, but afterwards matches just
  // the literal name "v@l". "@K@" keeps both wildcards, since they stand at the ends. Without a
  // wildcard the lengths must agree, so neither "bO" nor "bOKay" passes for "bOK".
  struct Case {
    std::string name, pattern;
    bool onlyAtEnds, matches;
  } cases[] = {
      {"bOK", "bOK", false, true},    {"bOK", "bCancel", false, false}, {"bOK", "@", false, true},
      {"", "@", false, true},         {"bOK", "b@", false, true},       {"bOK", "@OK", false, true},
      {"vTotal", "v@l", false, true}, {"vTotal", "v@l", true, false},   {"v@l", "v@l", true, true},
      {"bOK", "bO", false, false},    {"bOKay", "bOK", false, false},   {"bOK", "@K@", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " / " + c.pattern + (c.onlyAtEnds ? " (ends)" : ""));
    // Set before both comparisons, because each reads the setting when it is called.
    TextSettings().wildcardOnlyAtEnds = c.onlyAtEnds ? 1 : 0;
    EXPECT_EQ(ObjectNameMatchesPattern(PStr(c.name), PStr(c.pattern)), c.matches);
    Held ref{VFormObjectRef::FromObjectName(PStr(c.pattern))};
    // The same answer is expected through a reference, although the object shows nothing: a match
    // by name needs no data source.
    EXPECT_EQ(FormObjectMatchesRef(PStr(c.name), nullptr, *ref), c.matches);
  }
}

// Without a pattern an object matches by its data source: fields by table,
// field, depth and path; variables by name and element; never a field
// against a variable; an object that shows nothing, or an empty reference,
// never.
TEST_F(FormObjectMatchingTest, DataSourcesMatchByEqualPointerRecords) {
  const PointerRecord fieldA = FieldSource(2, 4);
  // The next two records differ from this one in a single respect each, the last path number or
  // the depth, so a comparison that skipped either would be caught.
  const PointerRecord fieldPath = FieldSource(2, 1, {3, 5});
  const PointerRecord otherPath = FieldSource(2, 1, {3, 6});
  const PointerRecord shallow = FieldSource(2, 1, {3});
  // The whole array and its elements 3 and 4 share a name, so only the element number tells these
  // three records apart.
  const PointerRecord whole = VariableSource("aNames");
  const PointerRecord third = VariableSource("aNames", 3);
  const PointerRecord fourth = VariableSource("aNames", 4);
  const PointerRecord namedLikeField = VariableSource("x");
  struct Case {
    const char* label;
    const PointerRecord* wanted;
    const PointerRecord* shown;
    bool matches;
  } cases[] = {
      {"same field", &fieldA, &fieldA, true},
      {"another field", &fieldA, &fieldPath, false},
      {"same subfield path", &fieldPath, &fieldPath, true},
      {"another path number", &fieldPath, &otherPath, false},
      {"another depth", &fieldPath, &shallow, false},
      {"same element", &third, &third, true},
      {"another element", &third, &fourth, false},
      {"element against the whole array", &third, &whole, false},
      {"whole array", &whole, &whole, true},
      {"field against variable", &fieldA, &namedLikeField, false},
      {"variable against field", &namedLikeField, &fieldA, false},
      {"object shows nothing", &fieldA, nullptr, false},
      {"empty reference", nullptr, &fieldA, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // An empty name leaves the reference without a pattern, so the records decide; a nil wanted
    // record leaves it empty altogether.
    Held ref{VFormObjectRef::FromObjectRecord(PStr(""), c.wanted)};
    // The object's name must have no influence here, so any text will do.
    EXPECT_EQ(FormObjectMatchesRef(PStr("anything"), c.shown, *ref), c.matches);
  }
}

// Over the objects of a form: a name designates every object of that name,
// whatever it shows, under the variable-name comparison; a variable every
// object that shows it and no field object; a field its objects; a
// reference with neither name nor source nothing.
TEST_F(FormObjectMatchingTest, ReferencesPickTheirObjectsOutOfAForm) {
  const PointerRecord total = VariableSource("vTotal");
  const PointerRecord other = VariableSource("vOther");
  // The same variable name as the first record but with scope 2, so only the scope keeps object H
  // apart from A and E.
  const PointerRecord shared = language::test::MakeVariablePointerRecord("vTotal", 2);
  const PointerRecord field = FieldSource(1, 2);
  // A field record whose words read like the variable record's first ones.
  const PointerRecord lookalike = [&] {
    // Only the first byte, the kind, is changed; the rest of the variable record stays, so object
    // G must be rejected on the kind alone.
    PointerRecord r = total;
    r.bytes[0] = kFieldPointerKind;
    return r;
  }();
  // Names and sources are crossed on purpose of the cases: B has the right name in capitals but
  // another variable, E another name but the right variable, and F the right name but a field.
  struct Object {
    const char* label;
    const char* name;
    const PointerRecord* source;
  } form[] = {
      {"A", "vTotal", &total},    {"B", "VTOTAL", &other},   {"C", "fTotal", &field},
      {"D", "bOK", nullptr},      {"E", "vTotal2", &total},  {"F", "vTotal", &field},
      {"G", "fLook", &lookalike}, {"H", "vShared", &shared},
  };
  CommandParam variable = VariableParam("vTotal");
  CommandParam interprocess = VariableParam("vTotal");
  interprocess.scope = kInterprocessScope;
  // Table 0 with default table 1 gives table 1, field 2, the source of C and F.
  const CommandParam fieldArgument = TableParam(0, 2);
  CommandParam dollar;
  dollar.kind = kParamMethodParameter;
  struct Case {
    const char* label;
    std::function<VFormObjectRef*()> make;
    // The labels of the matching objects in form order. For the name vTotal these are A, B and F,
    // as case is ignored; the trailing at sign adds E, whose name is vTotal2. By variable only A
    // and E remain, since B shows vOther and F a field.
    std::string matched;
  } cases[] = {
      {"a name", [] { return VFormObjectRef::FromObjectName(PStr("vTotal")); }, "A B F"},
      {"a pattern", [] { return VFormObjectRef::FromObjectName(PStr("vTotal@")); }, "A B E F"},
      {"a variable argument", [&] { return new VFormObjectRef(&variable, nullptr); }, "A E"},
      {"a variable's name", [] { return VFormObjectRef::FromVariableName(PStr("vTotal"), false); },
       "A E"},
      {"the interprocess one", [&] { return new VFormObjectRef(&interprocess, nullptr); }, "H"},
      {"a field argument", [&] { return new VFormObjectRef(&fieldArgument, nullptr, 1); }, "C F"},
      {"an empty name", [] { return VFormObjectRef::FromObjectName(PStr("")); }, ""},
      {"a method parameter", [&] { return new VFormObjectRef(&dollar, PStr("vTotal")); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Held ref{c.make()};
    std::string matched;
    for (const Object& object : form) {
      if (!FormObjectMatchesRef(PStr(object.name), object.source, *ref)) continue;
      // The separator goes in only between labels, so no match leaves an empty string to compare
      // with.
      if (!matched.empty()) matched += ' ';
      matched += object.label;
    }
    EXPECT_EQ(matched, c.matched);
  }
}

// A list box is tried by its own name or variable, then its columns from the
// first, then their headers; a field reference designates no part of it.
TEST_F(FormObjectMatchingTest, ListBoxesMatchThroughTheirColumnsAndHeaders) {
  const PointerRecord boxVariable = VariableSource("lbOrders");
  const PointerRecord col1 = VariableSource("aIds");
  const PointerRecord col2 = VariableSource("aNames");
  const PointerRecord col3 = VariableSource("aTotals");
  const PointerRecord head1 = VariableSource("hIds");
  const PointerRecord unused = VariableSource("aOther");
  const PointerRecord field = FieldSource(2, 4);
  ListBoxDescription box;
  // Nine bytes are the length byte and the eight characters of lbOrders; the part's variable is
  // only pointed at, so the records above must outlive the description.
  std::memcpy(box.box.name, PStr("lbOrders").b, 9);
  box.box.variable = &boxVariable;
  for (auto [name, variable] : {std::pair{"cIds", &col1}, {"cNames", &col2}, {"cTotals", &col3}}) {
    ListBoxPart part;
    // The length of the C string plus one covers the Pascal string's length byte and its
    // characters.
    std::memcpy(part.name, PStr(name).b, std::strlen(name) + 1);
    part.variable = variable;
    box.columns.push_back(part);
  }
  // The single header is reported as 1, not 4: headers are counted on their own and not after the
  // three columns.
  ListBoxPart header;
  std::memcpy(header.name, PStr("hTotals").b, 8);
  header.variable = &head1;
  box.headers.push_back(header);

  struct Case {
    const char* label;
    // A case with a pattern is matched by name; an empty pattern leaves the decision to the
    // variable record beside it. The pattern "@" fits every part, so the box must win as the first
    // one tried, and "c@" fits three columns, of which the first is reported.
    const char* pattern;
    const PointerRecord* variable;
    ListBoxMatch match;
    SInt32 index;
  } cases[] = {
      {"own name", "lbOrders", nullptr, ListBoxMatch::kListBox, 0},
      {"own variable", "", &boxVariable, ListBoxMatch::kListBox, 0},
      {"third column's variable", "", &col3, ListBoxMatch::kColumn, 3},
      {"column name", "cNames", nullptr, ListBoxMatch::kColumn, 2},
      {"first column by pattern", "c@", nullptr, ListBoxMatch::kColumn, 1},
      {"the box before its columns", "@", nullptr, ListBoxMatch::kListBox, 0},
      {"header name", "hTotals", nullptr, ListBoxMatch::kHeader, 1},
      {"header variable", "", &head1, ListBoxMatch::kHeader, 1},
      {"another variable", "", &unused, ListBoxMatch::kNone, 0},
      {"a field", "", &field, ListBoxMatch::kNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Held ref{VFormObjectRef::FromObjectRecord(PStr(c.pattern), c.variable)};
    // A value no case expects, so the check below also proves that 0 is written when the box
    // itself or nothing matches.
    SInt32 index = -7;
    EXPECT_EQ(ListBoxMatchesRef(box, *ref, &index), c.match);
    EXPECT_EQ(index, c.index);
  }
}

// Kept outside the visitor, which is a plain function pointer and can hold no state of its own.
int gVisits = 0;
void CountVisit(void*, bool, void*, void*, void*, VFormObjectRef*) { ++gVisits; }

// Every method of this server runs without a form: the walk calls nothing
// and makes no reference; one given a context releases what it made.
TEST(FormObjectWalkTest, AWalkWithoutAFormVisitsNothing) {
  gVisits = 0;
  // Compared again after the calls to show that no reference outlives them.
  const SInt32 before = VFormObjectRef::LiveCountForTests();
  const CommandParam field = TableParam(2, 4);
  // Once with a pattern and once with a field reference: the nil context has to end the call
  // before either is looked at.
  ForEachMatchingFormObject(nullptr, nullptr, PStr("@"), &CountVisit, nullptr, nullptr, nullptr);
  ForEachMatchingFormObject(nullptr, &field, PStr(""), &CountVisit, nullptr, nullptr, nullptr);
  // Any address that is not nil passes the context check, so this call does create a reference,
  // and the live count shows that it was released.
  int context = 0;
  ForEachMatchingFormObject(&context, nullptr, PStr("@"), &CountVisit, nullptr, nullptr, nullptr);
  EXPECT_EQ(gVisits, 0);
  EXPECT_EQ(VFormObjectRef::LiveCountForTests(), before);
}

class FormObjectCommandsTest : public test::PackCommandFixture {};

// The commands that change objects change nothing and leave OK without a
// form, in both forms of the object argument.
TEST_F(FormObjectCommandsTest, ObjectChangesFindNoFormAndLeaveOK) {
  // Several lines below name vTotal as the object, and one passes it as a column's and a header's
  // variable, so the value 4 at the end shows that none of them wrote to it.
  Put("vTotal", MakeLongint(4));
  ExpectLinesLeaveOK({
      "SET FONT(*;\"b@\";\"Geneva\")",
      "SET FONT SIZE(vTotal;-4)",
      "SET FONT STYLE(*;\"bOK\";1)",
      "SET COLOR(*;\"@\";-3)",
      "SET RGB COLORS(vTotal;16711680;0)",
      "SET ENTRY FILTER(*;\"vTotal\";\"&9\")",
      "SET DISPLAY FORMAT(vTotal;\"###\")",
      "SET CHOICE LIST(*;\"@\";\"Cities\")",
      "SET ENTERABLE(vTotal;False)",
      "SET VISIBLE(*;\"@\";False)",
      "SET ALIGNMENT(vTotal;3)",
      "SET BUTTON TEXT(*;\"bOK\";\"Go\")",
      "SET SCROLL BARS(*;\"@\";True;False)",
      "RESET BUTTONS(*;\"b@\")",
      "SET BUTTONS(*;\"b@\")",
      "INVERT BUTTON STATES(vTotal)",
      "MOVE OBJECT(*;\"@\";10;20;110;220;*)",
      "MOVE OBJECT(vTotal;10;0)",
      "GO TO OBJECT(*;\"vTotal\")",
      "GO TO OBJECT(vTotal)",
      "SET TEXT SELECTION(vTotal;1;3)",
      "LIST BOX INSERT COLUMN(*;\"lb\";1;\"c\";vTotal;\"h\";vTotal)",
      "LIST BOX DELETE COLUMNS(*;\"lb\";1)",
      "LIST BOX SET COLUMN WIDTH(vTotal;40)",
      "LIST BOX SET ROWS HEIGHT(*;\"lb\";20)",
      "LIST BOX SET GRID LINES(*;\"lb\";True;False)",
      "LIST BOX SET GRID LINE COLOR(*;\"lb\";-1;True;True)",
      "LIST BOX SELECT ROW(*;\"lb\";3;1)",
      "LIST BOX INSERT ROW(*;\"lb\";0)",
      "LIST BOX DELETE ROW(*;\"lb\";1)",
      "LIST BOX SORT BY COLUMNS(*;\"lb\";2;>;1;<)",
  });
  EXPECT_EQ(Get("vTotal").longint, 4);
}

// The readers answer what no matching object gives.
TEST_F(FormObjectCommandsTest, ReadersAnswerForNoObject) {
  // Starts with other text, so an empty result proves that the assignment took place.
  Put("vFormat", MakeText("old"));
  // Set to 1 so that a getter clearing it would be noticed.
  ProcessOKValue() = 1;
  ASSERT_EQ(Run("vFormat:=OBJECT DISPLAY FORMAT(*;\"@\")"), 0);
  LangValue format = Get("vFormat");
  // The answer is an empty text, not an undefined value.
  EXPECT_EQ(format.type, kTextType);
  EXPECT_EQ(language::test::TextOf(format), "");
  for (const char* getter : {"LIST BOX COLUMN COUNT(*;\"@\")", "LIST BOX COLUMN WIDTH(vFormat)",
                             "LIST BOX ROWS HEIGHT(*;\"lb\")", "LIST BOX ROW COUNT(*;\"lb\")",
                             "LIST BOX PROPERTY(*;\"lb\";0)"}) {
    SCOPED_TRACE(getter);
    // The 9 has to be replaced by 0; a getter that returned nothing would leave it standing.
    Put("vCount", MakeLongint(9));
    ASSERT_EQ(Run(std::string("vCount:=") + getter), 0);
    EXPECT_EQ(NumberIn(Get("vCount")), 0);
    // These getters leave OK alone, unlike the ALIGNMENT call below, which sets it to 0.
    EXPECT_EQ(ProcessOKValue(), 1);
  }
  ASSERT_EQ(Run("vAlign:=ALIGNMENT(*;\"@\")"), 0);
  EXPECT_EQ(NumberIn(Get("vAlign")), 0);
  EXPECT_EQ(ProcessOKValue(), 0);
  // The language's own OK variable must show the same 0 as the process value.
  EXPECT_EQ(Get("OK").longint, 0);
}

// The commands that read objects, their rectangles, sizes and selection
// write what no object gives.
TEST_F(FormObjectCommandsTest, VariablesReceiveWhatNoObjectGives) {
  struct Case {
    std::string line;
    // The variables to check after the line and their values. A 7 means untouched: vE is the
    // object argument, which is only read, and vC does not occur in the line that expects it
    // unchanged.
    std::vector<std::pair<std::string, SInt32>> after;
  } cases[] = {
      {"GET OBJECT RECT(*;\"@\";vA;vB;vC;vD)", {{"vA", 0}, {"vB", 0}, {"vC", 0}, {"vD", 0}}},
      {"GET OBJECT RECT(vE;vA;vB;vC;vD)", {{"vE", 7}, {"vA", 0}, {"vD", 0}}},
      {"GET BEST OBJECT SIZE(*;\"@\";vA;vB;200)", {{"vA", 0}, {"vB", 0}, {"vC", 7}}},
      {"GET TEXT SELECTION(vE;vA;vB)", {{"vE", 7}, {"vA", -1}, {"vB", -2}}},
      // Without the third parameter no object is given.
      {"GET TEXT SELECTION(vA;vB)", {{"vA", -1}, {"vB", -2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Every variable is put back to 7 before each line, so a result left from the previous case
    // cannot pass for a new one.
    for (const char* name : {"vA", "vB", "vC", "vD", "vE"}) Put(name, MakeLongint(7));
    // ASSERT, since the values mean nothing once the line itself has failed.
    ASSERT_EQ(Run(c.line), 0);
    for (const auto& [name, value] : c.after) EXPECT_EQ(NumberIn(Get(name)), value) << name;
  }
}

TEST_F(FormObjectCommandsTest, ObjectListAndEditedTextFindNoForm) {
  // One element with known text, to show below that the array is left as it was rather than
  // emptied.
  Put("aNames", language::test::MakeTextArray({"keep"}));
  ProcessOKValue() = 1;
  ASSERT_EQ(Run("FORM OBJECT LIST(aNames)"), 0);
  // OK was set to 1 above, so the 0 comes from the command and tells the caller that no list was
  // made.
  EXPECT_EQ(ProcessOKValue(), 0);
  LangValue names = Get("aNames");
  EXPECT_EQ(language::test::ElementText(names, 1), "keep");
  Put("vText", MakeText("old"));
  ASSERT_EQ(Run("vText:=EDITED TEXT"), 0);
  // Unlike the array, the variable does change: the function returns an empty text, which replaces
  // "old".
  EXPECT_EQ(language::test::TextOf(Get("vText")), "");
}

// Without a form nothing is redrawn, but the process still asks for a
// redraw.
TEST_F(FormObjectCommandsTest, RedrawSetsTheProcessFlagWithoutAForm) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  // Stops here without a process record, because the loop dereferences it.
  ASSERT_NE(process, nullptr);
  Put("vTotal", MakeLongint(4));
  // vMissing is never given a value: the request does not depend on the variable existing.
  for (const char* line : {"REDRAW OBJECT(vTotal)", "REDRAW OBJECT(vMissing)"}) {
    SCOPED_TRACE(line);
    // Cleared for each line, or the second could pass on the flag set by the first.
    process->redrawRequested = 0;
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(process->redrawRequested, 1);
  }
}

class ButtonCommandsTest : public language::test::CommandArgsFixture {};

// 192 and 193 set a variable given by reference whether or not an object
// shows it; a field reference or a pattern changes nothing without a form.
TEST_F(ButtonCommandsTest, SetTheReferencedVariableWithoutAForm) {
  CommandParam variable = VariableParam("vButton");
  CommandParam field = TableParam(1, 1);
  CommandParam star = OperatorParam(3);
  // The same text as the variable's name, which must still not be enough: an object name pattern
  // is no reference to a variable.
  LangValue pattern = MakeText("vButton");
  struct Case {
    const char* label;
    SInt32 value;
    std::vector<CommandSlot> slots;
    // 9 is the value put in before each case, so it means that the variable was not changed.
    SInt32 expected;
  } cases[] = {
      {"193 on the variable", 1, {&variable}, 1},
      {"192 on the variable", 0, {&variable}, 0},
      {"193 on a field", 1, {&field}, 9},
      {"193 by name", 1, {&star, &pattern}, 9},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    Put("vButton", MakeLongint(9));
    CommandArgs args = Args(c.slots);
    CommandConstants constants;
    // One function serves both commands, and this constant is the value it writes: 1 for 193, 0
    // for 192.
    constants.values[0] = c.value;
    constants.count = 1;
    Command192(&args, constants);
    // Doing nothing for want of a form is not an error, so the cases that change nothing must
    // report 0 as well.
    EXPECT_EQ(Error(), 0);
    EXPECT_EQ(Get("vButton").longint, c.expected);
  }
  // Comes after the loop because the last case's slots still refer to the text.
  DisposeValue(&pattern);
}

}  // namespace
}  // namespace language::commands
