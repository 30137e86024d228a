// Entered values over the engine's records: text typed into field objects of
// a table of every type becomes the field's value through the object's
// entry options (limits, required and excluded choice lists kept as 'List'
// resources of the structure), a unique field's index and the form
// context's cancelling flag; a refusal shows the application's message in
// the attention alert, whose question the daemon's policy answers. Also the
// items that list-fed variables receive, and which records take entry.
#include "forms/entry/ui/EnteredValueEntry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/EnteredValues.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/StructureHelpers.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/LangArrays.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "shell/TaskUser.h"

namespace forms {
namespace {

using language::test::MakeLongint;
using language::test::MakeText;
using language::test::PStr;
using namespace recordtest;

// The limit types of an extra record's typed values.
enum : UInt8 { kNoLimit = 5, kRealLimit = 1, kDateLimit = 4, kTimeLimit = 11 };

// One bound of an entry. The type decides what ExtraRecord writes: number for kRealLimit and
// kTimeLimit, date for kDateLimit, and nothing beyond the type byte for the default kNoLimit.
struct Limit {
  UInt8 type = kNoLimit;
  double number = 0;
  DateRecord date;
};

// The bytes of a 'List' resource: the 44-byte header, then one level of
// items (texts of 32 characters or more after their block).
std::vector<UInt8> ChoiceListBytes(const std::vector<std::string>& items) {
  // The header stays all zero here. Each item then adds the bytes 0 and 1 and a 50-byte block.
  std::vector<UInt8> bytes(44, 0);
  for (const std::string& text : items) {
    bytes.push_back(0);
    bytes.push_back(1);
    std::vector<UInt8> block(50, 0);
    // A text of up to 31 bytes fits in the block, its length at byte 10 and its characters from
    // byte 11 (at most to byte 41), which keeps it clear of the flag at byte 47. A longer one
    // leaves those bytes zero and sets the flag.
    const bool longText = text.size() >= 32;
    if (!longText) {
      block[10] = UInt8(text.size());
      std::memcpy(block.data() + 11, text.data(), text.size());
    }
    block[47] = longText ? 1 : 0;
    bytes.insert(bytes.end(), block.begin(), block.end());
    if (longText) {
      // The length is a single byte, so a long text given here must not pass 255 bytes.
      bytes.push_back(UInt8(text.size()));
      bytes.insert(bytes.end(), text.begin(), text.end());
    }
  }
  // A 0 stands where an item would have its 1 in the second byte, which closes the level.
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// The entry options of one object.
struct Options {
  // The defaults mean no option at all: both limits are of type kNoLimit and the list ids are -1,
  // which FillObjectItemsFromList treats like 0, as no choice list.
  Limit maximum, minimum;
  SInt16 required = -1, excluded = -1, choices = -1;
};

// Turns the options into the extra record that a field or variable record points to. The new
// handle goes to the caller, which attaches it to an object record.
Handle ExtraRecord(const Options& o) {
  Handle extra = NewObjectExtraRecord();
  // A typed value has its type in byte 0 and its data from byte 2: a double takes bytes 2 to 9, a
  // date bytes 2 to 7.
  UInt8 bytes[12];
  for (const bool maximum : {true, false}) {
    const Limit& l = maximum ? o.maximum : o.minimum;
    // The same buffer serves both limits, so it is cleared on each pass. Otherwise a maximum's
    // number would stay behind in a minimum that has none.
    std::memset(bytes, 0, sizeof bytes);
    bytes[0] = l.type;
    // A time limit is a double too, counted in seconds: noon is 12 * 3600 = 43200.
    if (l.type == kRealLimit || l.type == kTimeLimit) platform::WriteBEDouble(bytes + 2, l.number);
    if (l.type == kDateLimit) {
      // Day, month and year are three big-endian 16-bit words in this order, so 31 December 2020
      // is written as 31, 12, 2020.
      platform::WriteBE16(bytes + 2, UInt16(l.date.day));
      platform::WriteBE16(bytes + 4, UInt16(l.date.month));
      platform::WriteBE16(bytes + 6, UInt16(l.date.year));
    }
    // The maximum belongs in value1 and the minimum in value2. Swapped, a maximum of 100 would
    // refuse 99 and let 101 through.
    if (maximum)
      ObjectExtraRecord::value1::Set(extra, bytes);
    else
      ObjectExtraRecord::value2::Set(extra, bytes);
  }
  // reference1 is the list that FillObjectItemsFromList reads for a variable's items. The required
  // and excluded lists, in reference2 and reference3, only matter when an entry is checked.
  ObjectExtraRecord::reference1::Set(extra, o.choices);
  ObjectExtraRecord::reference2::Set(extra, o.required);
  ObjectExtraRecord::reference3::Set(extra, o.excluded);
  return extra;
}

// One object over a record of its own, both disposed together.
class HeldObject {
 public:
  // Takes over the record: the caller must not dispose it, and must not use it once this holder is
  // gone.
  HeldObject(VFormContext* context, Handle record)
      : record_(record), object_(new VFormObject(context, record, 0)) {}
  ~HeldObject() {
    // The object goes first because it was built over the record and refers to it.
    delete object_;
    DisposeObjectRecord(record_);
  }
  // A copy would delete the object and dispose the record a second time.
  HeldObject(const HeldObject&) = delete;
  HeldObject& operator=(const HeldObject&) = delete;
  VFormObject* operator->() const { return object_; }
  VFormObject* get() const { return object_; }

 private:
  Handle record_;
  VFormObject* object_;
};

// Sets up an engine with one table of every field type, the framework and its strings, and a form
// context over that table. A test types into an object with Enter, then looks at the record buffer
// with Stored and at what was shown with Alerts.
class EnteredValueTest : public language::commands::test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so the failure has to be
    // looked for here before going on with a half-made engine.
    if (HasFatalFailure()) return;
    // The framework, whose strings hold an object's text.
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    // The framework's strings (list 14 among them) as the running program
    // has them beside the application's.
    const char* framework = std::getenv("Q7_FRAMEWORK_RESOURCE_FILE");
    // The environment must name the framework's resource file. Without it the fixture stops here
    // and the test fails before its body runs.
    ASSERT_NE(framework, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(framework, fsRdPerm), 0);
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    // The field constants used below, such as kLongint and kAlpha, are field numbers of this
    // table.
    table_ = AppendTestTable(EveryTypeTable(0), "Every");
    // An accepted entry is stored in the current record's buffer, so there has to be a current
    // record before a test types anything.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    // The cast takes the provider for a form context without checking it. Under this hook, only a
    // VFormContext may be passed as a provider.
    VariableAccessHooks().providerTable = [](VariableProvider* provider, UInt8 scope) {
      return reinterpret_cast<VFormContext*>(provider)->GetVariableTable(scope);
    };
    context_ = new VFormContext(OpenTableStructures().Structure(table_), false);
    (void)platform::sim::TakeAskedQuestions();
  }
  // Also runs after a SetUp that failed part way. context_ may then still be null, which delete
  // accepts.
  void TearDown() override {
    // The context was made over a table structure, so it goes before the structures are reset
    // below.
    delete context_;
    VariableAccessHooks() = savedHooks_;
    UnloadCurrentRecord(table_);
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    // The volume is taken away only after the loop above has deleted the files that were created
    // while it was set.
    SetPseudoResVolume(nullptr);
    engine_structure::ResetForTests();
    framework::ResetForTests();
    StopEngineAndLanguage();
  }

  // Returns the id it was given, so that a test can add a list and name it in one statement. The
  // handle is left to the resource and is not disposed here.
  SInt16 AddChoiceList(SInt16 id, const std::vector<std::string>& items) {
    const std::vector<UInt8> bytes = ChoiceListBytes(items);
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    AddPseudoResource(h, 'List', id);
    return id;
  }

  Handle FieldRecord(SInt16 field, const Options& options) {
    Handle r = NewFieldObjectRecord();
    FieldObjectRecord::fieldNumber::Set(r, field);
    FieldObjectRecord::extraRecord::Set(r, ExtraRecord(options));
    return r;
  }

  // Looks the buffer up on each call instead of keeping it, because a test moves to other records
  // with GotoRecord between its entries.
  RecordBuffer& Current() { return *GetTableState(table_)->record; }
  // Reads from the current record's buffer, so a test sees an accepted entry without saving the
  // record.
  FieldValue Stored(SInt16 field) {
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(*OpenTableStructures().Structure(table_), Current(), field, &v),
              noErr);
    return v;
  }
  // The texts of the alerts shown since the last call.
  static std::vector<std::string> Alerts() {
    // Taking the questions also removes them, so a test that needs the texts twice must keep the
    // result. Questions that are not alerts are left out.
    std::vector<std::string> texts;
    for (const platform::Question& q : platform::sim::TakeAskedQuestions())
      if (q.kind == platform::QuestionKind::kAlert && !q.texts.empty())
        texts.push_back(q.texts.front());
    return texts;
  }
  // Builds the expected text through EntryMessageText, the same way ShowEntryMessage does.
  // Comparing with it tells which message was shown, not whether its wording is right.
  static std::string Message(SInt16 list, SInt16 item, const std::string& value = {}) {
    return EntryMessageText(EntryMessage{list, item, value});
  }
  // Stands for leaving the object with this text in it. The typed value is made and disposed here,
  // whatever the outcome. The record number matters only to the uniqueness test.
  bool Enter(VFormObject* object, const std::string& text, bool quiet,
             SInt32 record = kNewCurrentRecord) {
    LangValue typed = MakeText(text);
    const bool accepted = StoreEnteredText(object, quiet, record, typed);
    DisposeValue(&typed);
    return accepted;
  }

  MemoryPseudoResVolume volume_;
  SInt16 table_ = 0;
  VFormContext* context_ = nullptr;
  // Copied when the fixture is constructed, which is before SetUp replaces the provider hook, so
  // TearDown can put the earlier hooks back.
  VariableHooks savedHooks_ = VariableAccessHooks();
};

// The messages come from the application's resources with the limit in
// place of '^'.
TEST_F(EnteredValueTest, RefusalMessagesAreTheApplicationsTextsWithTheValueInPlace) {
  // The wording is pinned here for two messages. The tests below compare against Message, which
  // would follow a changed text without noticing.
  EXPECT_EQ(Message(122, 2, "100"), "The value must not be greater than 100.");
  EXPECT_EQ(Message(24, 4, "Name"),
            "This value is already used in the field Name, whose values must be unique.");
  // These only have to exist. In the table of the next test an empty message means that no alert
  // is expected, so a missing text would turn a refusal's expectation into its opposite.
  for (const auto& [list, item] : std::vector<std::pair<SInt16, SInt16>>{
           {14, 7}, {80, 3}, {80, 4}, {80, 5}, {122, 1}, {122, 3}, {122, 4}, {122, 5}, {132, 2}}) {
    EXPECT_FALSE(Message(list, item).empty()) << list << "/" << item;
  }
  // List 0, item 0 is no message.
  EXPECT_EQ(Message(0, 0), "") << "no message";
}

// One table of field type, typed text, options and outcome.
TEST_F(EnteredValueTest, TypedTextBecomesTheFieldsValueOrIsRefusedWithItsMessage) {
  // An item with two dots is a range, and both ends belong to it: the cases accept 10 and 20 and
  // refuse 21.
  const SInt16 tens = AddChoiceList(300, {"10..20"});
  const SInt16 names = AddChoiceList(301, {"Ann", "Bob"});
  const SInt16 dates = AddChoiceList(302, {"1/1/2020..1/31/2020"});
  const SInt16 middle = AddChoiceList(303, {"K..M"});
  Options max100;
  max100.maximum = {kRealLimit, 100, {}};
  Options min5;
  min5.minimum = {kRealLimit, 5, {}};
  Options inTens;
  inTens.required = tens;
  Options notNames;
  notNames.excluded = names;
  Options onlyNames;
  onlyNames.required = names;
  Options kToM;
  kToM.required = middle;
  Options unreadable;
  // No list 399 is ever added, so reading it fails. The entry must then be accepted rather than
  // refused.
  unreadable.required = 399;
  Options in2020;
  in2020.maximum = {kDateLimit, 0, DateRecord{31, 12, 2020}};
  Options januaryOnly;
  januaryOnly.required = dates;
  Options beforeNoon;
  // The limit is stored as 43200 seconds, while its alert is expected to read 12:00:00.
  beforeNoon.maximum = {kTimeLimit, 12 * 3600, {}};
  Str255 lastDay;
  // The alert gives the date limit as text, so the expected text comes from the framework's own
  // conversion instead of being spelled out here.
  DateToText(DateRecord{31, 12, 2020}, lastDay, 4);
  const std::string lastDayText(reinterpret_cast<const char*>(lastDay + 1), lastDay[0]);

  // The check runs only for an accepted entry. A refused one is covered by its alert and by the
  // field staying unmarked.
  struct Case {
    const char* what;
    SInt16 field;
    std::string text;
    Options options;
    bool quiet;
    bool accepted;
    std::string alert;  // the message shown, empty for none
    std::function<void(const FieldValue&)> check;
  };
  // Also checks times, which are stored as seconds: 10:30:15 is 10 * 3600 + 30 * 60 + 15 = 37815.
  auto longint = [](SInt32 n) { return [n](const FieldValue& v) { EXPECT_EQ(v.longValue, n); }; };
  auto real = [](double x) { return [x](const FieldValue& v) { EXPECT_DOUBLE_EQ(v.real, x); }; };
  auto small = [](SInt16 n) { return [n](const FieldValue& v) { EXPECT_EQ(v.word, n); }; };
  auto date = [](SInt16 d, SInt16 m, SInt16 y) {
    return [=](const FieldValue& v) {
      EXPECT_EQ(v.day, d);
      EXPECT_EQ(v.month, m);
      EXPECT_EQ(v.year, y);
    };
  };
  auto alpha = [](const std::string& s) {
    // The inner function keeps its own copy of the text. The argument is a temporary that is gone
    // long before the check runs.
    return [s](const FieldValue& v) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]), s);
    };
  };
  auto none = [](const FieldValue&) {};
  // The numbers sit next to the limits of their types: 40000 is past 32767, and 3000000000 is past
  // 2147483647. The quiet rows show that the flag does not silence ShowEntryMessage itself: a
  // refusal that the conversion still fills in, such as 101 above 100, is shown all the same.
  const std::vector<Case> cases = {
      {"a longint above its maximum", kLongint, "101", max100, false, false, Message(122, 2, "100"),
       none},
      {"a longint at its maximum", kLongint, "100", max100, false, true, "", longint(100)},
      {"a real below its minimum", kReal, "4.5", min5, false, false, Message(122, 3, "5"), none},
      {"the low end of a required range", kReal, "10", inTens, false, true, "", real(10)},
      {"inside a required range", kReal, "15", inTens, false, true, "", real(15)},
      {"the high end of a required range", kReal, "20", inTens, false, true, "", real(20)},
      {"past a required range", kReal, "21", inTens, false, false, Message(122, 1), none},
      {"an integer out of its range", kInteger, "40000", {}, false, false, Message(80, 3), none},
      {"the largest integer", kInteger, "32767", {}, false, true, "", small(32767)},
      {"a longint out of its range",
       kLongint,
       "3000000000",
       {},
       false,
       false,
       Message(80, 4),
       none},
      {"an infinite real", kReal, "1e999", {}, false, false, Message(80, 5), none},
      {"a time whose minutes pass 59", kTime, "10:75", {}, false, false, Message(132, 2), none},
      {"a time", kTime, "10:30:15", {}, false, true, "", longint(10 * 3600 + 30 * 60 + 15)},
      {"a time after its maximum", kTime, "13:00", beforeNoon, false, false,
       Message(122, 2, "12:00:00"), none},
      {"the 31st of a 30-day month", kDate, "4/31/2020", {}, false, false, Message(14, 7), none},
      {"a date after its maximum", kDate, "1/2/2021", in2020, false, false,
       Message(122, 4, lastDayText), none},
      {"a date in a required range", kDate, "1/15/2020", januaryOnly, false, true, "",
       date(15, 1, 2020)},
      {"a date outside a required range", kDate, "2/1/2020", januaryOnly, false, false,
       Message(122, 1), none},
      {"a text with no date is the null date", kDate, "soon", {}, false, true, "", date(0, 0, 0)},
      {"an alpha in the excluded list", kAlpha, "Bob", notNames, false, false, Message(122, 1),
       none},
      {"an alpha in no excluded item", kAlpha, "Cid", notNames, false, true, "", alpha("Cid")},
      {"an alpha in the required list", kAlpha, "Ann", onlyNames, false, true, "", alpha("Ann")},
      {"an alpha inside a required range of texts", kAlpha, "Lee", kToM, false, true, "",
       alpha("Lee")},
      {"an alpha before it", kAlpha, "Ann", kToM, false, false, Message(122, 1), none},
      {"a list that cannot be read refuses nothing", kAlpha, "Zed", unreadable, false, true, "",
       alpha("Zed")},
      {"an 8-byte integer stores its number",
       kWide,
       "123456",
       {},
       false,
       true,
       "",
       [](const FieldValue& v) { EXPECT_EQ(v.wide, 123456); }},
      {"an 8-byte integer outside 32 bits",
       kWide,
       "5000000000",
       {},
       false,
       false,
       Message(80, 5),
       none},
      // While the context cancels: no message and no list for what is not a
      // number, but the numbers' limits still refuse with theirs.
      {"cancelling: the 31st of a 30-day month", kDate, "4/31/2020", {}, true, false, "", none},
      {"cancelling: no date is the null date", kDate, "later", {}, true, true, "", date(0, 0, 0)},
      {"cancelling: a longint above its maximum", kLongint, "101", max100, true, false,
       Message(122, 2, "100"), none},
      {"cancelling: an excluded alpha", kAlpha, "Bob", notNames, true, true, "", alpha("Bob")},
      {"cancelling: an integer out of range", kInteger, "40000", {}, true, false, "", none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new record for each case starts with its fields unmarked. Otherwise the mark of an earlier
    // accepted entry in the same field would hide a refusal that stores something.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    HeldObject field(context_, FieldRecord(c.field, c.options));
    EXPECT_EQ(Enter(field.get(), c.text, c.quiet), c.accepted);
    // Taken once and kept, because a second call would find nothing.
    const std::vector<std::string> alerts = Alerts();
    if (c.alert.empty()) {
      // The first alert is read only when the expectation fails, and then there is at least one.
      EXPECT_TRUE(alerts.empty()) << alerts.front();
    } else {
      EXPECT_EQ(alerts, std::vector<std::string>{c.alert});
    }
    EXPECT_EQ(IsFieldChanged(Current(), c.field), c.accepted) << "a refusal stores nothing";
    if (c.accepted) c.check(Stored(c.field));
  }
}

// A unique field refuses another record's value in a new record, keeps the
// field unmarked, and takes the record's own value again.
TEST_F(EnteredValueTest, AUniqueFieldRefusesAnotherRecordsValueButNotItsOwn) {
  ForgetIndexes();
  SInt32 index = 0;
  ASSERT_EQ(AddIndexHeader(table_, {kAlpha}, kFieldAlpha, true, &index), noErr);
  FieldDescriptor d = OpenTableStructures().Structure(table_)->Field(kAlpha);
  // The two flags are added to those the field already has, and the index number set next ties the
  // field to the index just made.
  d.SetFlags(UInt8(d.Flags() | kFieldIndexed | kFieldUnique));
  d.SetIndexNumber(SInt16(index));
  // Has to come before the two saves below, so that saving enters Ann and Bob in the index that
  // the uniqueness test searches.
  InstallIndexUpkeep();
  // The two records are typed through the same entry path and then saved, which makes Ann record 0
  // and Bob record 1. The cases rely on these numbers.
  for (const char* name : {"Ann", "Bob"}) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    HeldObject field(context_, FieldRecord(kAlpha, {}));
    ASSERT_TRUE(Enter(field.get(), name, false));
    ASSERT_EQ(SaveNewRecord(table_), noErr);
  }
  (void)Alerts();

  struct Case {
    const char* what;
    SInt32 loadRecord;  // kNewCurrentRecord or a record number
    std::string text;
    bool quiet;
    bool accepted;
    bool alerted;
  };
  // The own-value row passes because Ann is found in record 0, which is also the record being
  // entered. Bob typed into record 0 is found in record 1 and refused. The bob row shows that
  // letter case makes no difference.
  const Case cases[] = {
      {"another record's value in a new record", kNewCurrentRecord, "Bob", false, false, true},
      {"the same value in another case", kNewCurrentRecord, "bob", false, false, true},
      {"a free value", kNewCurrentRecord, "Cid", false, true, false},
      {"the record's own value again", 0, "Ann", false, true, false},
      {"another record's value in a stored record", 0, "Bob", false, false, true},
      {"cancelling skips the test", kNewCurrentRecord, "Bob", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(GotoRecord(c.loadRecord, table_), noErr);
    HeldObject field(context_, FieldRecord(kAlpha, {}));
    // The field was typed into: its mark is set before it is left.
    MarkFieldChanged(Current(), kAlpha);
    // Read from the buffer just loaded, so the test is told which record it may ignore when it
    // finds the value.
    const SInt32 own = Current().recordNumber;
    EXPECT_EQ(Enter(field.get(), c.text, c.quiet, own), c.accepted);
    // A refusal is exactly one alert, with the field's name in the message.
    EXPECT_EQ(Alerts(), c.alerted ? std::vector<std::string>{Message(24, 4, "Name")}
                                  : std::vector<std::string>{});
    // The mark was set by hand above, so a refusal has to clear it through CheckUniqueField. An
    // accepted entry keeps it.
    EXPECT_EQ(IsFieldChanged(Current(), kAlpha), c.accepted);
    // No row saves its entry, so Cid never becomes a stored value and each later row still meets
    // only Ann and Bob.
    UnloadCurrentRecord(table_);
  }
}

// An object whose text frame holds more than the entry gives: what the
// re-read option reads again.
class WholeTextObject : public VFormObject {
 public:
  using VFormObject::VFormObject;
  // WholeTextOf asks the object through this virtual call, so a stored value equal to `whole`
  // proves that the text was read again.
  void GetText(VString& out) override { out.FromCString(whole.c_str(), kCharSetMacRoman); }
  std::string whole;
};

// The entry is converted and its refusal told inside one more form event of
// the data-entry context, which is back as it was afterwards; a text field
// with the re-read option stores its whole text, one without what was typed.
TEST_F(EnteredValueTest, TheEntryRunsInsideOneMoreFormEventAndRereadsTheWholeTextWhenAsked) {
  // The fixture's plain context would not do here: EventNestingHold counts only in a context that
  // is a saisierec and does nothing for others.
  saisierec input(OpenTableStructures().Structure(table_));
  Options max100;
  max100.maximum = {kRealLimit, 100, {}};
  {
    HeldObject field(&input, FieldRecord(kLongint, max100));
    // A value the counter never takes here, so that an alert that was not shown cannot pass for a
    // nesting of 0.
    SInt32 nestingSeen = -1;
    // The responder calls the function while the alert is being answered. That is still inside the
    // hold's scope in StoreEnteredText, the only time when the raised count can be seen.
    platform::test::ScriptedResponder responder;
    responder.ExpectThenCall(platform::QuestionKind::kAlert, "greater than 100",
                             [&](const platform::Question&) { nestingSeen = input.eventNesting; });
    EXPECT_FALSE(Enter(field.get(), "250", false));
    EXPECT_EQ(nestingSeen, 1);
    // The hold has ended with its block, also on the path where the entry was refused.
    EXPECT_EQ(input.eventNesting, 0);
  }
  for (const UInt8 reread : {UInt8(0), UInt8(1)}) {
    SCOPED_TRACE(reread);
    Handle record = FieldRecord(kText, {});
    FieldObjectRecord::fieldByte70::Set(record, reread);
    // HeldObject can only make a plain VFormObject, so this object and its record are disposed by
    // hand at the end of the loop, in the same order.
    auto* object = new WholeTextObject(&input, record, 0);
    object->whole = "the whole text";
    // With the option set, the argument "typed" is ignored: the whole text is fetched, passed
    // through the entry filter and stored in its place.
    EXPECT_TRUE(Enter(object, "typed", false));
    FieldValue v = Stored(kText);
    ASSERT_NE(v.handle, nullptr);
    EXPECT_EQ(std::string(*v.handle, size_t(GetHandleSize(v.handle))),
              reread ? "the whole text" : "typed");
    // Cancelling never reads it again.
    EXPECT_TRUE(Enter(object, "quiet", true));
    // Fetched again rather than reusing the earlier handle, since the second entry has given the
    // field a new value.
    v = Stored(kText);
    EXPECT_EQ(std::string(*v.handle, size_t(GetHandleSize(v.handle))), "quiet");
    delete object;
    DisposeObjectRecord(record);
  }
}

// A list-fed variable receives its items when the form loads, unless the
// dialog's caller filled it.
TEST_F(EnteredValueTest, ListFedVariablesReceiveTheirItemsUnlessTheDialogsCallerFilledThem) {
  // The third text is 33 bytes long, so it takes the long form of ChoiceListBytes, and the test
  // covers both ways of holding an item.
  AddChoiceList(310, {"North", "South", "a name of thirty-two characters.."});
  // The item list stored with a record: a count at byte 4, then the texts.
  auto storedItems = [](const std::vector<std::string>& items) {
    // Red and Green give 16 bytes: four zeros, the count 0 2, then 3 and Red, 5 and Green. Only
    // the low byte of the count is filled, which is enough for these short lists.
    std::vector<UInt8> bytes(4, 0);
    bytes.push_back(0);
    bytes.push_back(UInt8(items.size()));
    for (const std::string& s : items) {
      bytes.push_back(UInt8(s.size()));
      bytes.insert(bytes.end(), s.begin(), s.end());
    }
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
  };
  auto popUp = [&](UInt8 displayKind, Handle items, SInt16 choices) {
    Handle r = NewVariableObjectRecord();
    VariableObjectRecord::variableName::Set(r, PStr("vChoice"));
    VariableObjectRecord::displayKind::Set(r, displayKind);
    // Without this handle StoredItems returns false, and the fill goes on to the choice list,
    // whose id is in the extra record.
    if (items != nullptr) VariableObjectRecord::designData::Set(r, items);
    Options o;
    o.choices = choices;
    VariableObjectRecord::extraRecord::Set(r, ExtraRecord(o));
    return r;
  };
  // Gives the elements, counted from 1, and then the selection as "#" and its number. Any value
  // that is not a text array gives an empty list, which is how a variable left undefined shows.
  auto texts = [&]() {
    LangValue v = Get("vChoice");
    std::vector<std::string> out;
    if (v.type != kTextArrayType) return out;
    for (SInt32 i = 1; i <= v.array.count; ++i) {
      Str255 s;
      GetTextArrayElement(&v, i, s, 255);
      out.emplace_back(reinterpret_cast<const char*>(s + 1), s[0]);
    }
    out.push_back("#" + std::to_string(v.array.current));
    return out;
  };
  // The array has one element, yet the selection may be given as 2 or 3. The fill reads only that
  // number, so this shows what becomes of it against the new count.
  auto filled = [&](SInt16 current) {
    LangValue caller;
    NewTextArrayValue(&caller);
    ASSERT_TRUE(AppendArrayElement(&caller, PStr("Mine")));
    caller.array.current = current;
    GetVariableTable(nullptr, kProcessScope)->Remove(PStr("vChoice"));
    Put("vChoice", caller);
  };
  // Clears what the row before left in the variable.
  auto undefined = [&] { GetVariableTable(nullptr, kProcessScope)->Remove(PStr("vChoice")); };

  struct Case {
    const char* what;
    UInt8 displayKind;
    bool storedList;
    UInt8 dialog;  // 0 none, 1 a dialog's variables current, 2 on but suspended
    std::function<void()> before;
    std::vector<std::string> after;
  };
  // With two stored items, a selection of 2 is kept. A selection of 3 is not copied, so the new
  // array stays at 0. An undefined variable asks for 1. From the choice list, kind 21 raises 0 to
  // 1, and the smaller of 1 and 3 is taken.
  const std::vector<Case> cases = {
      {"an undefined pop-up takes the stored items",
       5,
       true,
       false,
       undefined,
       {"Red", "Green", "#1"}},
      {"an undefined one in a dialog too", 5, true, true, undefined, {"Red", "Green", "#1"}},
      {"the caller's array in a dialog stays", 5, true, true, [&] { filled(1); }, {"Mine", "#1"}},
      {"a suspended dialog's variables are not current",
       5,
       true,
       2,
       [&] { filled(1); },
       {"Red", "Green", "#1"}},
      {"outside a dialog the array is replaced, its selection kept",
       5,
       true,
       false,
       [&] { filled(2); },
       {"Red", "Green", "#2"}},
      {"a selection past the stored items is not taken",
       5,
       true,
       false,
       [&] { filled(3); },
       {"Red", "Green", "#0"}},
      {"without a stored list the choice list's items",
       21,
       false,
       false,
       [&] { filled(0); },
       {"North", "South", "a name of thirty-two characters..", "#1"}},
      {"a kind that takes no items", 1, true, false, undefined, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    // A suspended dialog has both flags set, and the fill must then treat its variables as not
    // current.
    process_.dialogVariablesOn = c.dialog != 0 ? 1 : 0;
    process_.dialogVariablesSuspended = c.dialog == 2 ? 1 : 0;
    // Choice list 310 is named in each row, also beside stored items, so the rows with Red and
    // Green show that the stored list comes first.
    HeldObject variable(
        context_,
        popUp(c.displayKind, c.storedList ? storedItems({"Red", "Green"}) : nullptr, 310));
    // The chain here is a single record. The fill finds its object through VFormObject::OfRecord,
    // so the object must exist before this call.
    FillFormListObjects(variable->GetObjectRecord());
    EXPECT_EQ(texts(), c.after);
  }
  // Leaves the process outside a dialog, whatever the last row of the table sets.
  process_.dialogVariablesOn = 0;
  process_.dialogVariablesSuspended = 0;
}

// Which records' own settings let their objects take entry.
TEST_F(EnteredValueTest, TheRecordsOwnSettingsTellWhetherItsObjectTakesEntry) {
  // Fields and variables reach their extra record through different accessors, so the kind decides
  // which one is set. The record is returned to allow use inside the table.
  auto withExtra = [](Handle r, bool enterable) {
    Handle extra = NewObjectExtraRecord();
    ObjectExtraRecord::enterable::Set(extra, enterable ? 1 : 0);
    if (FormObjectRecord::kind::Get(r) == kFieldObject)
      FieldObjectRecord::extraRecord::Set(r, extra);
    else
      VariableObjectRecord::extraRecord::Set(r, extra);
    return r;
  };
  // The test is a mask of 0x18: 0x08 and 0x10 each pass it alone, while 0x04 leaves 0.
  auto subform = [](UInt8 flags) {
    Handle r = NewSubformObjectRecord();
    SubformObjectRecord::subformFlags::Set(r, flags);
    return r;
  };
  struct Case {
    const char* what;
    Handle record;
    bool enterable;
  };
  // The extra record says not enterable, so only option 96 can make the answer true. The two
  // variables below are built the same way for takesFocus and listOption.
  Handle option96 = withExtra(NewFieldObjectRecord(), false);
  FieldObjectRecord::fieldOption96::Set(option96, 1);
  Handle focusVariable = withExtra(NewVariableObjectRecord(), false);
  VariableObjectRecord::takesFocus::Set(focusVariable, 1);
  Handle listVariable = withExtra(NewVariableObjectRecord(), false);
  VariableObjectRecord::listOption::Set(listVariable, 1);
  // The records are made as the table is filled, and each belongs to one row, so the loop can
  // dispose it as soon as it is checked.
  const Case cases[] = {
      {"a field without options", NewFieldObjectRecord(), true},
      {"a field made not enterable", withExtra(NewFieldObjectRecord(), false), false},
      {"a field made enterable", withExtra(NewFieldObjectRecord(), true), true},
      {"a field's option 96", option96, true},
      {"a variable without options", NewVariableObjectRecord(), true},
      {"a variable made not enterable", withExtra(NewVariableObjectRecord(), false), false},
      {"a variable that takes the focus", focusVariable, true},
      {"a variable with the list option", listVariable, true},
      {"a subform taking the focus", subform(0x08), true},
      {"a subform entered in place", subform(0x10), true},
      {"a subform of neither", subform(0x04), false},
      {"a rectangle", NewRectObjectRecord(), false},
      {"no record", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsObjectEnterableByRecord(c.record), c.enterable);
    // The last row has no record, and there is nothing to dispose for it.
    if (c.record != nullptr) DisposeObjectRecord(c.record);
  }
}

}  // namespace
}  // namespace forms
