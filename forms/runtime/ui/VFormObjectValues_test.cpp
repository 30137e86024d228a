// The values of field and variable objects over the engine's records and
// the language's variables: reads in each kind, stores converted into the
// source's type, texts through the object's format, change stamps, the row
// cache of list rows and a query editor's criteria.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/structure/DatabaseParameters.h"
#include "engine/structure/TableStructureList.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/VUniString.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/HandleUtilities.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/FieldOperands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "shell/ApplicationGlobals.h"

namespace forms {
namespace {

using language::test::MakeAlpha;
using language::test::MakeBoolean;
using language::test::MakeDate;
using language::test::MakeInt64;
using language::test::MakeInteger;
using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::TextOf;
using namespace recordtest;

// Builds a length-prefixed string: byte 0 holds the count and the characters follow without a
// terminator. The text must fit in 255 bytes, because the count is narrowed to one byte while the
// copy takes the full size.
void SetValuesPString(Str255 out, const std::string& s) {
  out[0] = UInt8(s.size());
  std::memcpy(out + 1, s.data(), s.size());
}

// The buffer allows two bytes for each character, so text in a two-byte script would fit as well,
// and is then cut to the length ToBlock answers.
std::string ValuesText(const VString& s) {
  std::string out(size_t(s.GetLength()) * 2 + 1, '\0');
  out.resize(size_t(s.ToBlock(out.data(), SInt32(out.size()), kCharSetMacRoman)));
  return out;
}

// Expected dates come from DateToText itself, so the date cases check which format number an
// object picks and do not depend on how the platform spells that format.
std::string ValuesDateText(const LangValue& date, SInt16 format) {
  Str255 s;
  DateToText(date.date, s, format);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// A time travels in the longint member as a count of seconds, so 3600 is one hour.
LangValue ValuesTime(SInt32 seconds) {
  LangValue v;
  v.type = kTimeType;
  v.longint = seconds;
  return v;
}

// An object that shows its record's format, as the control objects do;
// the base object has no display format of its own.
class ValuesFormattedObject : public VFormObject {
 public:
  using VFormObject::VFormObject;
  // The format sits in a different record layout for each kind. Whatever is not a field object is
  // read as a variable record, so this must not be asked of the plain rectangle records that
  // KindRecord makes.
  void GetFormat(Str255 out, bool) override {
    if (GetKind() == kFieldObject)
      FieldObjectRecord::format::Get(GetObjectRecord(), out);
    else
      VariableObjectRecord::format::Get(GetObjectRecord(), out);
  }
};

// A context standing for a list form: the row it draws and whether it
// draws that row from the row cache.
class ValuesListContext : public VFormContext {
 public:
  using VFormContext::VFormContext;
  SInt32 GetValueRow() override { return row; }
  // This answer decides where a read that may use the cache takes its value: true takes the row
  // cache's entry for GetValueRow, false reads the variable or field itself.
  bool AskParent() override { return fromCache; }
  // Stays at -1 in the change-stamp test, which switches fromCache and reads no row.
  SInt32 row = -1;
  bool fromCache = false;
};

// A context standing for a query editor of `queryTable` that keeps the
// criteria entries below.
class ValuesQueryContext : public VFormContext {
 public:
  using VFormContext::VFormContext;
  // The answer is true for any table, which tells the caller that a query is being edited;
  // hasEntry then says whether this field belongs to the edited table. A field of queryTable other
  // than the boolean and the text gets an entry with nothing in it, which the object shows as an
  // empty text.
  bool GetQueryFieldEntry(const TableStructure* t, SInt16 field, QueryFieldEntry* entry) override {
    *entry = QueryFieldEntry{};
    if (t == queryTable) {
      entry->hasEntry = true;
      if (field == kBoolean) entry->number = 1;
      // The entry lends the test's own handle and makes no copy, so whoever receives the entry
      // must neither change nor dispose it.
      if (field == kText) entry->text = criteria;
    }
    return true;
  }
  const TableStructure* queryTable = nullptr;
  Handle criteria = nullptr;
};

// One object over a record of its own, both disposed together.
class HeldValueObject {
 public:
  // Takes over the record, so a caller can pass a freshly made one inline and forget it. The
  // context is borrowed and has to outlive this holder.
  HeldValueObject(VFormContext* context, Handle record)
      : record_(record), object_(new ValuesFormattedObject(context, record, 0)) {}
  // The object goes first, since it was built over the record and may still refer to it while it
  // is being destroyed.
  ~HeldValueObject() {
    delete object_;
    DisposeObjectRecord(record_);
  }
  // A copy would delete the same object and dispose the same record a second time.
  HeldValueObject(const HeldValueObject&) = delete;
  HeldValueObject& operator=(const HeldValueObject&) = delete;
  VFormObject* operator->() const { return object_; }
  VFormObject& operator*() const { return *object_; }
  Handle Record() const { return record_; }

 private:
  Handle record_;
  VFormObject* object_;
};

// The table of every field type with a new current record, the process's
// and the program's variables, and the display-format characters of the
// start-up (';' splits booleans).
class FormObjectValuesTest : public language::commands::test::EngineCommandFixture {
 protected:
  // The order matters: the engine has to run before tables are appended, the tables must exist
  // before records are made in them, and the context is built last over the finished table
  // structure. A fatal failure in the base set-up stops here, before anything touches an engine
  // that did not start.
  void SetUp() override {
    EngineCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    table_ = AppendTestTable(EveryTypeTable(0), "Every");
    people_ = AppendTestTable(SixFieldTable(0), "People");
    // New current records for both tables, because field objects read and store through the
    // table's current record and Current() dereferences it without a check.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
    // The formats are global to the process, so the previous ones are kept for TearDown to put
    // back.
    savedFormats_ = shell::AppGlobals().displayFormats;
    const char chars[10] = {'#', '^', '*', '0', '.', ';', ' ', '&', 0, '-'};
    for (int i = 0; i < 10; ++i)
      shell::AppGlobals().displayFormats[size_t(i)] = SInt16(UInt8(chars[i]));
    // The forms' variable tables, as the application installs them.
    language_hooks_ = VariableAccessHooks();
    // The cast adjusts no address, so the provider handed to the language must be the address of a
    // VFormContext that was cast the same way.
    VariableAccessHooks().providerTable = [](VariableProvider* provider, UInt8 scope) {
      return reinterpret_cast<VFormContext*>(provider)->GetVariableTable(scope);
    };
    context_ = new VFormContext(Structure(), false);
  }
  // Undoes SetUp from the inside out: the context goes while its tables and the language still
  // exist, and the records are unloaded before the engine stops. The script, direction and
  // text-direction settings are reset for every test, so a test that leaves early cannot pass them
  // on to the next one.
  void TearDown() override {
    delete context_;
    VariableAccessHooks() = language_hooks_;
    shell::AppGlobals().displayFormats = savedFormats_;
    platform::sim::ResetSysDirection();
    platform::sim::SetDoubleByteScript(false);
    DatabaseParameters().textDirection = 0;
    UnloadCurrentRecord(table_);
    UnloadCurrentRecord(people_);
    StopEngineAndLanguage();
  }

  // Table 0 means the form's own table here, matching the meaning of table number 0 in a field
  // object's record.
  TableStructure* Structure(SInt16 table = 0) {
    return OpenTableStructures().Structure(table == 0 ? table_ : table);
  }
  // Needs a loaded record: once a test has unloaded the table's current record, this must not be
  // called for it.
  RecordBuffer& Current(SInt16 table = 0) {
    return *GetTableState(table == 0 ? table_ : table)->record;
  }
  // Stores a value of the field's type, which the record copies; the value
  // is disposed.
  void Store(SInt16 field, LangValue value) {
    EXPECT_EQ(language::SetFieldValueExactType(Structure(), &Current(), field, value), noErr);
    // The parameter is a copy of the caller's struct, so the caller may still read its type and
    // numbers afterwards, but a text handle inside it is no longer valid.
    DisposeValue(&value);
  }
  // Replaces a variable, disposing its old value.
  void Assign(const std::string& name, const LangValue& value, UInt8 scope = kProcessScope) {
    // Removing comes first, so an undefined value leaves no variable at all. The cases use that
    // both to start with a missing variable and to clean up after themselves.
    GetVariableTable(nullptr, scope)->Remove(language::test::PStr(name));
    if (value.type != kUndefinedType) Put(name, value, scope);
  }

  // A field object of `field` (table 0: the form's table).
  Handle FieldRecord(SInt16 field, UInt8 table = 0, const std::string& format = "") {
    // The caller owns the new record; the tests pass it to a HeldValueObject, which disposes it.
    Handle r = NewFieldObjectRecord();
    FieldObjectRecord::fieldNumber::Set(r, field);
    FieldObjectRecord::tableNumber::Set(r, table);
    Str255 f;
    SetValuesPString(f, format);
    FieldObjectRecord::format::Set(r, f);
    return r;
  }
  Handle VariableRecord(const std::string& name, bool interprocess = false,
                        const std::string& format = "") {
    Handle r = NewVariableObjectRecord();
    Str255 p;
    SetValuesPString(p, name);
    VariableObjectRecord::variableName::Set(r, p);
    VariableObjectRecord::scope::Set(r, interprocess ? 1 : 0);
    SetValuesPString(p, format);
    VariableObjectRecord::format::Set(r, p);
    return r;
  }
  // Whatever the kind, the block is laid out as a rectangle's record and just the kind byte
  // differs. It therefore suits checks that look at the kind alone, not reads of a field's or
  // variable's own data.
  Handle KindRecord(UInt8 kind) {
    Handle r = NewRectObjectRecord();
    FormObjectRecord::kind::Set(r, kind);
    return r;
  }

  SInt16 table_ = 0;
  SInt16 people_ = 0;
  VFormContext* context_ = nullptr;
  VariableHooks language_hooks_;
  std::array<SInt16, 10> savedFormats_{};
};

// Three outcomes are told apart. An object that is neither field nor variable returns before
// writing anything; a field or variable with a bad source clears the flag and makes out undefined;
// a good source fills both.
TEST_F(FormObjectValuesTest, OnlyFieldsAndVariablesWithAValidSourceHaveAValue) {
  Put("vNumber", MakeLongint(7));
  struct Case {
    const char* what;
    Handle record;
    bool answer;
    UInt8 type;  // of out, preset to a longint 99
  };
  const Case cases[] = {
      {"a rectangle leaves out untouched", KindRecord(kRectObject), false, kLongintType},
      {"a static text too", KindRecord(kTextObject), false, kLongintType},
      {"field number 0", FieldRecord(0), false, kUndefinedType},
      {"a field number past the count", FieldRecord(kLines + 1), false, kUndefinedType},
      {"a table number past the open tables", FieldRecord(kLongint, 9), false, kUndefinedType},
      {"a missing variable", VariableRecord("vMissing"), false, kUndefinedType},
      {"a field of the form's table", FieldRecord(kLongint), true, kLongintType},
      {"a field of a table named by number", FieldRecord(2, UInt8(people_)), true, kLongintType},
      {"a variable", VariableRecord("vNumber"), true, kLongintType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeldValueObject object(context_, c.record);
    // The presets 99 and 77 are values no case produces, so finding them unchanged shows that the
    // call wrote nothing.
    LangValue out = MakeLongint(99);
    UInt8 flag = 77;
    EXPECT_EQ(object->GetValue(&out, &flag, false), c.answer);
    EXPECT_EQ(out.type, c.type);
    // The flag keeps 77 for the two kinds without a source. The other cases give 0, even when the
    // read itself fails.
    EXPECT_EQ(flag, FormObjectRecord::kind::Get(c.record) == kRectObject ||
                            FormObjectRecord::kind::Get(c.record) == kTextObject
                        ? 77
                        : 0);
  }
  // Without out a field is not read.
  HeldValueObject field(context_, FieldRecord(kLongint));
  UInt8 flag = 5;
  EXPECT_FALSE(field->GetValue(nullptr, &flag, false));
  // The flag is still cleared although the missing out makes the read answer false.
  EXPECT_EQ(flag, 0);
}

// Each value goes into the record in its field's own type and is then read back through three
// getters. The boolean follows the rounded number: 0.4 rounds to 0 and reads false, while the real
// getter still gives 0.4.
TEST_F(FormObjectValuesTest, TypedReadsConvertByTheCurrentType) {
  struct Case {
    const char* what;
    SInt16 field;
    LangValue value;
    SInt32 longValue;
    double realValue;
    bool boolValue;
  };
  // The 8-byte case keeps the low 32 bits when read as a longint: 5000000000 - 4294967296 =
  // 705032704. The real getter does not pass through that narrowing and gives 5e9.
  const Case cases[] = {
      {"a real rounds to the nearest", kReal, MakeReal(2.75), 3, 2.75, true},
      {"halves round to even", kReal, MakeReal(2.5), 2, 2.5, true},
      {"a negative real", kReal, MakeReal(-2.75), -3, -2.75, true},
      {"a real under one half is false", kReal, MakeReal(0.4), 0, 0.4, false},
      {"true", kBoolean, MakeBoolean(true), 1, 1.0, true},
      {"false", kBoolean, MakeBoolean(false), 0, 0.0, false},
      {"an integer", kInteger, MakeInteger(-12), -12, -12.0, true},
      {"a longint", kLongint, MakeLongint(70000), 70000, 70000.0, true},
      {"an 8-byte integer", kWide, MakeInt64(5000000000LL), SInt32(705032704), 5e9, true},
      {"a time reads as 0", kTime, ValuesTime(3600), 0, 0.0, false},
      {"a date reads as 0", kDate, MakeDate(9, 3, 2026), 0, 0.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(c.field, c.value);
    HeldValueObject object(context_, FieldRecord(c.field));
    EXPECT_EQ(object->GetValueType(), c.value.type);
    EXPECT_EQ(object->GetLongValue(), c.longValue);
    EXPECT_DOUBLE_EQ(object->GetRealValue(), c.realValue);
    EXPECT_EQ(object->GetBoolValue(), c.boolValue);
  }
  Store(kText, MakeText("12"));
  HeldValueObject text(context_, FieldRecord(kText));
  EXPECT_EQ(text->GetLongValue(), 0) << "a text is no number here";
  // Each read replaces the object's copy of the last one; the record's own
  // text stays.
  LangValue out;
  // The loop never disposes out, because the text handle in it belongs to the object. A caller
  // that wants to keep the text beyond the next read has to copy it.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(text->GetValue(&out, nullptr, false));
    EXPECT_EQ(TextOf(out), "12");
  }
  FieldValue stored;
  ASSERT_EQ(GetRecordFieldValue(*Structure(), Current(), kText, &stored), noErr);
  // Different handles with the same text show that the object handed out a copy, so changing it
  // cannot reach into the record.
  EXPECT_NE(out.handle, stored.handle);
  EXPECT_EQ(language::test::HandleText(stored.handle), "12");
}

// A subform over a subtable reads and stores the field of the subrecord its
// table context has current.
TEST_F(FormObjectValuesTest, ASubformsFieldIsItsCurrentSubrecords) {
  TableStructure* lines = Structure()->Subtable(kLines);
  // The subrecords are added in this order, so row 0 holds 10 and row 1 holds 20; rows count from
  // 0.
  for (SInt32 qty : {10, 20}) {
    RecordBuffer* line = AddSubrecord(Current(), kLines);
    ASSERT_NE(line, nullptr);
    FieldValue v;
    v.longValue = qty;
    ASSERT_EQ(SetRecordFieldValue(*lines, *line, kLineCount, v), noErr);
  }
  {
    // The inner block ends the subform and its object before the table's subtable states are reset
    // below, so neither outlives the state it reads through.
    VFormContext subform(lines, context_);
    ASSERT_NE(subform.tableContext, nullptr);
    HeldValueObject quantity(&subform, FieldRecord(kLineCount));
    // No row has been chosen yet, so the 99 has nowhere to go. The 20 and 10 read later confirm
    // that it landed in neither subrecord.
    quantity->SetLongValue(99);
    EXPECT_EQ(quantity->GetLongValue(), 0) << "no subrecord current: nothing read or stored";
    subform.tableContext->SetCurrentRow(1);
    EXPECT_EQ(quantity->GetLongValue(), 20);
    quantity->SetLongValue(25);
    // Moving to row 0 and back proves that 25 was written into the second subrecord and not just
    // remembered by the object, and that the first one was left alone.
    subform.tableContext->SetCurrentRow(0);
    EXPECT_EQ(quantity->GetLongValue(), 10);
    subform.tableContext->SetCurrentRow(1);
    EXPECT_EQ(quantity->GetLongValue(), 25);
  }
  ResetSubtableStates(table_);
}

// Each case first stores a known value, so a conversion that is refused shows up as that old value
// still being there, as with the date field.
TEST_F(FormObjectValuesTest, StoringConvertsIntoTheFieldsType) {
  struct Case {
    const char* what;
    SInt16 field;
    LangValue before, value;
    std::string after;  // the field's value read back as text
  };
  // The array is not const because each value is disposed as soon as it has been stored. The 2.5
  // becomes 2 by the same rounding of halves to even as in the typed reads.
  Case cases[] = {
      {"the same type as it is", kLongint, MakeLongint(1), MakeLongint(42), "42"},
      {"a real into a longint field, rounded", kLongint, MakeLongint(1), MakeReal(2.5), "2"},
      {"a longint into a real field", kReal, MakeReal(1), MakeLongint(3), "3"},
      {"a text into an alpha field", kAlpha, MakeAlpha("old"), MakeText("new"), "new"},
      {"a number into a text field as its text", kText, MakeText("old"), MakeLongint(5), "5"},
      {"a text into a date field is not stored", kDate, MakeDate(1, 2, 2003), MakeText("x"),
       ValuesDateText(MakeDate(1, 2, 2003), 4)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(c.field, c.before);
    HeldValueObject object(context_, FieldRecord(c.field));
    object->SetValue(c.value, false);
    // Disposed before the field is read back, so the checks below would fail if the store had kept
    // the caller's handle instead of taking a copy.
    DisposeValue(&c.value);
    VStr<255> text;
    EXPECT_TRUE(object->GetValueText(text));
    EXPECT_EQ(ValuesText(text), c.after);
    // The date field is excused because its store was refused.
    EXPECT_TRUE(IsFieldChanged(Current(), c.field) || c.field == kDate);
  }
  // A field of a table without a current record stores nothing.
  UnloadCurrentRecord(people_);
  HeldValueObject other(context_, FieldRecord(2, UInt8(people_)));
  // With no current record the store is dropped without an error, and the read that follows gives
  // 0.
  other->SetLongValue(5);
  EXPECT_EQ(other->GetLongValue(), 0);
}

// Each case stores the longint 5 into a variable of another type. The variable keeps its type
// where 5 can be converted to it; a date cannot take it, so that variable becomes a longint
// instead.
TEST_F(FormObjectValuesTest, VariablesKeepTheirTypeWhenTheValueConverts) {
  struct Case {
    const char* what;
    LangValue before;
    bool interprocess;
    UInt8 type;
    std::string text;
  };
  const Case cases[] = {
      {"a text variable takes the number as text", MakeText("abc"), false, kTextType, "5"},
      {"a real variable the number", MakeReal(1.5), false, kRealType, "5"},
      {"an interprocess boolean (no plain text)", MakeBoolean(false), true, kBooleanType, ""},
      {"a date variable takes the longint's own type", MakeDate(1, 2, 2003), false, kLongintType,
       "5"},
      {"a missing variable is made a longint", LangValue{}, false, kLongintType, "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UInt8 scope = c.interprocess ? kInterprocessScope : kProcessScope;
    Assign("vValue", c.before, scope);
    HeldValueObject object(context_, VariableRecord("vValue", c.interprocess));
    object->SetLongValue(5);
    EXPECT_EQ(Get("vValue", scope).type, c.type);
    // The text variable holds "5" but reads as 0, since a text is not parsed as a number. The
    // boolean took 5 as true and reads as 1.
    EXPECT_EQ(object->GetLongValue(), c.type == kTextType ? 0 : c.type == kBooleanType ? 1 : 5);
    VStr<255> text;
    // An object without a plain text answers false and leaves the text empty, so the expected
    // answer can be derived from the expected text.
    EXPECT_EQ(object->GetValueText(text), !c.text.empty());
    EXPECT_EQ(ValuesText(text), c.text);
    // Removed in the scope the case used; otherwise the interprocess variable would remain in its
    // own table after the case.
    Assign("vValue", LangValue{}, scope);
  }
  // A flag is a longint 0 or 1 into the variable's type.
  Put("vFlag", MakeBoolean(true));
  HeldValueObject flag(context_, VariableRecord("vFlag"));
  flag->SetFlagValue(false);
  EXPECT_EQ(Get("vFlag").type, kBooleanType);
  EXPECT_FALSE(flag->GetBoolValue());
}

// Every reader of a variable object's table (the value, the control's data
// source) goes through one scope reading: any set byte is interprocess.
TEST_F(FormObjectValuesTest, AnySetScopeByteNamesTheInterprocessTable) {
  const struct {
    UInt8 byte, scope;
  } cases[] = {{0, kProcessScope}, {1, kInterprocessScope}, {0x80, kInterprocessScope}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.byte));
    Handle record = VariableRecord("vValue");
    VariableObjectRecord::scope::Set(record, c.byte);
    EXPECT_EQ(VariableObjectScope(record), c.scope);
    DisposeHandle(record);
  }
}

// The argument of HasSourceChanged says whether to remember the present stamp. With false the
// question has no effect, which is why the second call still answers true and the third, after
// remembering, answers false.
TEST_F(FormObjectValuesTest, SourceStampsReportChangesSinceTheLastRemembered) {
  Put("vCount", MakeLongint(1));
  HeldValueObject variable(context_, VariableRecord("vCount"));
  EXPECT_TRUE(variable->HasSourceChanged(false)) << "a new object";
  EXPECT_TRUE(variable->HasSourceChanged(true));
  EXPECT_FALSE(variable->HasSourceChanged(true));
  Put("vCount", MakeLongint(2));
  EXPECT_TRUE(variable->HasSourceChanged(true)) << "a method assigned the variable";
  // SetLongValue bumps the stamp, so even the object that did the storing sees a change. SetValue
  // with false lets that object count itself as up to date.
  variable->SetLongValue(3);
  EXPECT_TRUE(variable->HasSourceChanged(true)) << "a store with bumpStamp";
  variable->SetValue(MakeLongint(4), false);
  EXPECT_FALSE(variable->HasSourceChanged(true)) << "the object stored what it shows";
  EXPECT_EQ(Get("vCount").longint, 4);
  // Another object of the same variable sees the store.
  HeldValueObject second(context_, VariableRecord("vCount"));
  EXPECT_TRUE(second->HasSourceChanged(true));
  // The false spares just the storing object. The variable's stamp moves all the same, and the
  // second object, which remembers a stamp of its own, finds the change.
  variable->SetValue(MakeLongint(5), false);
  EXPECT_TRUE(second->HasSourceChanged(true));

  // A field's stamp is its reference code in the current record.
  HeldValueObject field(context_, FieldRecord(kLongint));
  EXPECT_TRUE(field->HasSourceChanged(true));
  EXPECT_FALSE(field->HasSourceChanged(true));

  // While a list draws from the row cache, nothing is remembered.
  ValuesListContext list(Structure(), false);
  list.fromCache = true;
  HeldValueObject listed(&list, VariableRecord("vCount"));
  // Asking twice with true would normally settle the matter; both calls answer true because a
  // stamp taken while drawing from the cache is not kept. Once fromCache is off, the usual pattern
  // of true, then false, returns.
  EXPECT_TRUE(listed->HasSourceChanged(true));
  EXPECT_TRUE(listed->HasSourceChanged(true));
  list.fromCache = false;
  EXPECT_TRUE(listed->HasSourceChanged(true));
  EXPECT_FALSE(listed->HasSourceChanged(true));
}

// The first half reads live values and lets them fill the cache; the second half changes the
// variable and reads the rows back. The last argument of GetValue allows the cache, and the list's
// fromCache picks the direction.
TEST_F(FormObjectValuesTest, ListRowsAreCachedWhileReadAndReadBackWhileDrawnFromTheCache) {
  ValuesListContext list(Structure(), false);
  Put("vRow", MakeLongint(50));
  HeldValueObject object(&list, VariableRecord("vRow"));
  VCVCache& cache = object->GetRowCache();
  LangValue out;

  list.row = 5;
  UInt8 flag = 7;
  ASSERT_TRUE(object->GetValue(&out, &flag, true));
  EXPECT_EQ(flag, 0);
  // A row's slot lies two past its number: row 5 uses slot 7 and row 25 uses slot 27. Twenty slots
  // are enough for the first, and the second makes the cache grow to forty.
  EXPECT_EQ(cache.IndexOfRow(5), 7);
  EXPECT_EQ(cache.SlotBytes(7), VCVCache::kShortValueSlot);
  EXPECT_EQ(cache.ValueCapacity(), 20);
  EXPECT_EQ(cache.FlagCapacity(), 0) << "a flag 0 past the flags is not stored";
  list.row = 25;
  Put("vRow", MakeAlpha("twenty-five"));
  ASSERT_TRUE(object->GetValue(&out, nullptr, true));
  EXPECT_EQ(cache.ValueCapacity(), 40);
  // A longint fits in a short slot, while an alpha needs a full one. Slot sizes are therefore kept
  // per row, and rereading a row with a larger value has to enlarge its slot.
  EXPECT_EQ(cache.SlotBytes(27), VCVCache::kFullValueSlot);
  // Row 5 again, now an alpha: its short slot becomes a full one.
  list.row = 5;
  ASSERT_TRUE(object->GetValue(&out, nullptr, true));
  EXPECT_EQ(cache.SlotBytes(7), VCVCache::kFullValueSlot);
  // A marked variable's flag is kept with its row.
  object->SetVariableFlag(1);
  list.row = 6;
  ASSERT_TRUE(object->GetValue(&out, &flag, true));
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(cache.FlagCapacity(), 20);
  // A read without the cache leaves it alone.
  list.row = 8;
  ASSERT_TRUE(object->GetValue(&out, nullptr, false));
  // Row 8 was read live with the cache disallowed, so its slot stays at 0 bytes; the later read of
  // row 8 relies on that gap.
  EXPECT_EQ(cache.SlotBytes(cache.IndexOfRow(8)), 0);

  // Drawn from the cache, the rows give what was read for them, whatever
  // the variable holds now.
  Put("vRow", MakeLongint(-1));
  list.fromCache = true;
  list.row = 5;
  // Preset to 9, so the 0 expected below must have been written by the read. Row 5 was cached
  // before the variable was marked and keeps its own flag of 0.
  flag = 9;
  ASSERT_TRUE(object->GetValue(&out, &flag, true));
  EXPECT_EQ(language::test::Str(out.string), "twenty-five");
  EXPECT_EQ(flag, 0);
  list.row = 6;
  ASSERT_TRUE(object->GetValue(&out, &flag, true));
  EXPECT_EQ(flag, 1);
  list.row = 8;
  // An uncached row fails and does not fall back to the live variable. GetLongValue follows the
  // same path, or it would give -1 here.
  EXPECT_FALSE(object->GetValue(&out, &flag, true)) << "a row never cached";
  EXPECT_EQ(out.type, kUndefinedType);
  EXPECT_EQ(object->GetLongValue(), 0);
  list.row = 25;
  VStr<255> text;
  EXPECT_TRUE(object->GetDisplayText(text, nullptr, true));
  EXPECT_EQ(ValuesText(text), "twenty-five");
  EXPECT_TRUE(object->GetDisplayText(text, nullptr, false));
  EXPECT_EQ(ValuesText(text), "-1") << "without the cache, the variable";
}

// Two texts are checked for each value: the display text goes through the object's format, the
// plain text does not, so 1234 shows as "1,234" but reads as "1234". Booleans have no plain text,
// and a display text may be empty while the call still answers true.
TEST_F(FormObjectValuesTest, TextsGoThroughTheObjectsFormatAndAlignment) {
  const LangValue date = MakeDate(9, 3, 2026);
  struct Case {
    const char* what;
    LangValue value;
    std::string format;
    std::string display;
    std::string plain;  // empty: no plain text
    SInt32 alignment;
  };
  const Case cases[] = {
      {"true shows the text before the separator", MakeBoolean(true), "Yes;No", "Yes", "", 0},
      {"false the text after it", MakeBoolean(false), "Yes;No", "No", "", 0},
      {"the separator first: an empty true text", MakeBoolean(true), ";No", "", "", 0},
      {"a date with control code 3, plain format 4", date, "\x03", ValuesDateText(date, 3),
       ValuesDateText(date, 4), 0},
      {"a longint through its format, aligned right", MakeLongint(1234), "###,##0", "1,234", "1234",
       9},
      {"a text as it is", MakeText("abc"), "", "abc", "abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Assign("vShown", c.value);
    HeldValueObject object(context_, VariableRecord("vShown", false, c.format));
    VStr<255> display, plain;
    // Preset to a value no case expects, so an alignment of 0 must come from the call.
    SInt32 alignment = -1;
    EXPECT_TRUE(object->GetDisplayText(display, &alignment, false));
    EXPECT_EQ(ValuesText(display), c.display);
    EXPECT_EQ(alignment, c.alignment);
    EXPECT_EQ(object->GetValueText(plain), !c.plain.empty());
    EXPECT_EQ(ValuesText(plain), c.plain);
  }
  // A date field shown with an entry filter of eight input positions takes
  // date format 7 as its plain text.
  Store(kDate, date);
  HeldValueObject field(context_, FieldRecord(kDate));
  Handle extra = field->GetEntryInfo(true);
  ASSERT_NE(extra, nullptr);
  Str255 filter;
  SetValuesPString(filter, "##/##/####");
  // The record holds its filter text whole, as the form reader sizes it.
  SetHandleSize(extra, Size(ObjectExtraRecord::filterText::offset + 1 + filter[0]));
  ObjectExtraRecord::filterText::Set(extra, filter);
  VStr<255> plain;
  EXPECT_TRUE(field->GetValueText(plain));
  EXPECT_EQ(ValuesText(plain), ValuesDateText(date, 7));

  // A right-to-left system with a two-byte script aligns every value
  // right, unless the text-direction option turns that off.
  HeldValueObject text(context_, VariableRecord("vShown"));
  VStr<255> out;
  SInt32 alignment = -1;
  // The three steps change one condition at a time: direction alone leaves 0, direction with a
  // two-byte script gives 9, and text direction 2 brings back 0. TearDown resets all three
  // settings.
  platform::sim::SetSysDirection(-1);
  text->GetDisplayText(out, &alignment, false);
  EXPECT_EQ(alignment, 0) << "a Roman script";
  platform::sim::SetDoubleByteScript(true);
  text->GetDisplayText(out, &alignment, false);
  EXPECT_EQ(alignment, 9);
  DatabaseParameters().textDirection = 2;
  text->GetDisplayText(out, &alignment, false);
  EXPECT_EQ(alignment, 0);
}

TEST_F(FormObjectValuesTest, NoValueIsTheDrawnKindsOrAVariablesMark) {
  Put("vButton", MakeLongint(0));
  const struct {
    UInt8 kind;
    bool noValue;
  } kinds[] = {{kFieldObject, false},   {kSubformObject, false},
               {kListBoxObject, false}, {30, false},
               {kRectObject, true},     {kTextObject, true},
               {kPictureObject, true},  {kGroupObject, true}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(int(k.kind));
    HeldValueObject object(context_, KindRecord(k.kind));
    EXPECT_EQ(object->HasNoValue(), k.noValue);
  }
  HeldValueObject variable(context_, VariableRecord("vButton"));
  // Two objects over one variable: a mark set through one must be visible through the other, and
  // clearing it works from either side.
  HeldValueObject other(context_, VariableRecord("vButton"));
  EXPECT_FALSE(variable->HasNoValue());
  variable->SetVariableFlag(1);
  EXPECT_TRUE(other->HasNoValue()) << "the mark is the variable's";
  EXPECT_EQ(Get("vButton").longint, 0) << "the value stays";
  other->SetVariableFlag(0);
  EXPECT_FALSE(variable->HasNoValue());
}

// Each allocation of a text field's read, cached for a list row, fails in
// turn: the read reports the memory error or gives the whole text, the row
// cache holds the row's text or no value, and nothing is left behind.
TEST_F(FormObjectValuesTest, AFailedAllocationLosesOnlyThatValue) {
  Store(kText, MakeText("criteria"));
  ValuesListContext list(Structure(), false);
  list.row = 3;
  for (SInt32 n = 1;; ++n) {
    SCOPED_TRACE(n);
    // Counted before the object exists and compared after the block has destroyed it, so the
    // object, its record, its row cache and the text it handed out must all have been released.
    const SInt32 handles = platform::sim::LiveHandleCount();
    const SInt32 pointers = platform::sim::LivePtrCount();
    bool failed = false;
    {
      HeldValueObject field(&list, FieldRecord(kText));
      LastFileError() = noErr;
      const SInt64 before = platform::sim::AllocationRequests();
      // Armed after the object is built, so just the read's own allocations are counted, and
      // disarmed before the checks, so the second read runs with memory available.
      platform::sim::FailAllocationAfter(n);
      LangValue out;
      const bool read = field->GetValue(&out, nullptr, true);
      // The failure was reached if the read made at least n requests. This is tracked apart from
      // the read's answer, because a read may succeed although storing its value in the cache
      // failed.
      failed = platform::sim::AllocationRequests() - before >= n;
      platform::sim::FailAllocationAfter(0);
      if (read) {
        EXPECT_EQ(TextOf(out), "criteria");
      } else {
        EXPECT_TRUE(failed);
        EXPECT_EQ(LastFileError(), memFullErr);
      }
      // Now the same row is read from the cache to see what the first read left there. Finding no
      // value is acceptable even after a successful read; a value found there must be the whole
      // text.
      list.fromCache = true;
      LangValue cached;
      field->GetValue(&cached, nullptr, true);
      if (cached.type != kUndefinedType) {
        EXPECT_TRUE(read) << "a failed read is cached as no value";
        EXPECT_EQ(TextOf(cached), "criteria");
      }
      // The list outlives this round. Left on, the next round's new object would read from its
      // still empty cache instead of the field.
      list.fromCache = false;
    }
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
    EXPECT_EQ(platform::sim::LivePtrCount(), pointers);
    if (!failed) break;
  }
}

// Both objects sit on page 1 and share the shortcut 'k', so the search meets the first one first.
// Marking a variable with flag 1 takes its object out of the search, and with both marked nothing
// is found.
TEST_F(FormObjectValuesTest, ADisabledButtonsShortcutGoesToTheNextMatch) {
  Put("vFirst", MakeLongint(0));
  Put("vSecond", MakeLongint(0));
  Handle form = test::BuildForm({{},
                                 {test::Obj{"first", 0, 0, 10, 10, kVariableObject, 1},
                                  test::Obj{"second", 20, 0, 30, 10, kVariableObject, 1}}});
  context_->BuildFormObjects(form);
  context_->form = form;
  context_->SetCurrentPage(1);
  Handle first = FormRecord::PageFirst(form, 1);
  Handle second = FormObjectRecord::next::GetHandle(first);
  Str255 name;
  // The names and shortcuts are written into the records after the objects were built, so the
  // search and the marking depend on the objects reading their records at the time of use.
  for (const auto& [record, variable] :
       {std::pair{first, "vFirst"}, std::pair{second, "vSecond"}}) {
    VariableObjectRecord::shortcutChar::Set(record, 'k');
    SetValuesPString(name, variable);
    VariableObjectRecord::variableName::Set(record, name);
  }
  EventRecord key{};
  key.what = keyDown;
  key.message = 'k';
  EXPECT_EQ(context_->FindShortcutObject(key, false), VFormObject::OfRecord(first));
  VFormObject::OfRecord(first)->SetVariableFlag(1);
  EXPECT_EQ(context_->FindShortcutObject(key, false), VFormObject::OfRecord(second));
  VFormObject::OfRecord(second)->SetVariableFlag(1);
  EXPECT_EQ(context_->FindShortcutObject(key, false), nullptr);
}

// The stored values differ from the criteria on purpose: false against 1, "stored" against ">=
// 10", and 12 against an empty entry. A read that went to the record by mistake would show.
TEST_F(FormObjectValuesTest, AQueryEditorShowsItsCriteriaForTheFieldsOfItsTable) {
  Store(kBoolean, MakeBoolean(false));
  Store(kText, MakeText("stored"));
  Store(kLongint, MakeLongint(12));
  Handle criteria = language::test::NewTextHandle(">= 10");
  ValuesQueryContext editor(Structure(), false);
  editor.queryTable = Structure();
  editor.criteria = criteria;
  // A subform inside the editor answers as the editor does.
  VFormContext subform(Structure(people_), &editor);
  struct Case {
    const char* what;
    VFormContext* context;
    Handle record;
    UInt8 type;
    std::string text;
  };
  const Case cases[] = {
      {"a boolean field's entry as a longint", &editor, FieldRecord(kBoolean), kLongintType, "1"},
      {"a text field's entry as the criteria text", &editor, FieldRecord(kText), kTextType,
       ">= 10"},
      {"a field without an entry is an empty text", &editor, FieldRecord(kLongint), kTextType, ""},
      {"a field of another table reads its record, numbers as reals", &subform,
       FieldRecord(2, UInt8(people_)), kRealType, "0"},
      {"outside a query the field's own kind", context_, FieldRecord(kLongint), kLongintType, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeldValueObject object(c.context, c.record);
    LangValue out;
    EXPECT_TRUE(object->GetValue(&out, nullptr, false));
    EXPECT_EQ(out.type, c.type);
    VStr<255> text;
    // The answer is ignored because some expected texts are empty; the comparison of the text
    // below is what counts.
    object->GetValueText(text);
    EXPECT_EQ(ValuesText(text), c.text);
  }
  // Checked after the objects of the loop are gone, so an object that had disposed or altered the
  // lent handle would be noticed. The test itself still has to dispose it.
  EXPECT_EQ(language::test::HandleText(criteria), ">= 10") << "the editor keeps its entry";
  DisposeHandle(criteria);
}

}  // namespace
}  // namespace forms
