// Variable tables: names matched by the sort order beside an exact cache, the
// entries list's growth, typed assignment, change counters, memory failures,
// and access by scope, by run and to the system variables OK and ERROR.
#include "language/core/VQ7Variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace language::test {
namespace {

// The position must be from 1 to Count(): EntryAt answers nil outside that range, and the result
// is dereferenced at once. The header is copied out, so the name returned does not depend on the
// entry staying where it is in memory.
std::string EntryName(const VQ7Variables& t, SInt32 i) {
  VariableEntryHeader h;
  std::memcpy(&h, *t.EntryAt(i), sizeof h);
  return Str(h.name);
}

// Holds one fresh table per test and reaches it through short helpers: Put stores a private copy,
// while Get and Counter read back without taking anything over.
class VariableTableTest : public LanguageFixture {
 protected:
  // The table's destructor disposes its values and entry handles, so it runs before the base
  // fixture is torn down.
  void TearDown() override {
    table_.reset();
    LanguageFixture::TearDown();
  }
  // Stores a deep copy of the value, as the typed assignment does for a new name.
  void Put(std::string_view name, const LangValue& v) {
    // SetValue takes over the handles it is given. Storing a copy leaves v with the caller, who
    // may still read or dispose it afterwards.
    LangValue copy;
    CopyValue(&v, &copy);
    ASSERT_TRUE(table_->SetValue(PStr(name), &copy, nullptr, nullptr));
  }
  // The result shares its handles with the table, so callers must not dispose it. The found flag
  // is dropped: a missing name reads as undefined, just like a variable that holds an undefined
  // value.
  LangValue Get(std::string_view name, UInt8* locked = nullptr) {
    LangValue v;
    table_->GetValue(PStr(name), &v, locked, nullptr, nullptr);
    return v;
  }
  UInt32 Counter(std::string_view name) {
    // A missing name also gives 0, so a 0 here does not prove that the variable exists.
    UInt32 c = 0;
    table_->GetValue(PStr(name), nullptr, nullptr, nullptr, &c);
    return c;
  }

  // The table is reference counted, so the deleter calls Release instead of deleting it.
  std::unique_ptr<VQ7Variables, void (*)(VQ7Variables*)> table_{
      new VQ7Variables, [](VQ7Variables* t) { t->Release(); }};
};

TEST_F(VariableTableTest, NamesEqualUnderTheSortOrderAreOneVariable) {
  Put("Total", MakeLongint(1));
  // The search finds the entry made for "Total", so this replaces 1 by 2 and adds nothing. The
  // name in the entry's header is left alone.
  Put("TOTAL", MakeLongint(2));
  EXPECT_EQ(table_->Count(), 1);
  EXPECT_EQ(Get("total").longint, 2);
  EXPECT_EQ(EntryName(*table_, 1), "Total") << "the first spelling names the entry";
  // The cache holds "total" now; a byte-unequal spelling still finds the
  // entry through the search.
  EXPECT_EQ(Get("ToTaL").longint, 2);
  EXPECT_FALSE(table_->GetValue(PStr(""), nullptr, nullptr, nullptr, nullptr));
}

TEST_F(VariableTableTest, EntriesStaySortedAndTheCacheFollowsInsertions) {
  // The order makes insertions land at the front, in the middle and at the end: m goes to 1, c to
  // 1, x to 3, a to 1, q to 4 and b to 2, giving a b c m q x.
  for (std::string_view n : {"m", "c", "x", "a", "q", "b"}) Put(n, MakeLongint(n[0]));
  std::vector<std::string> names;
  for (SInt32 i = 1; i <= table_->Count(); ++i) names.push_back(EntryName(*table_, i));
  // This compares bytes, not the database's sort order; for single lower-case letters the two
  // agree.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // "m" is cached at its position; an insertion before it moves it.
  EXPECT_EQ(Get("m").longint, 'm');
  // d takes position 4 and pushes m from 4 to 5, so a cached position left as it was would now
  // name d's entry.
  Put("d", MakeLongint('d'));
  EXPECT_EQ(Get("m").longint, 'm');
  // The other case still matches c at position 3. Seven entries become six and m moves back from 5
  // to 4.
  table_->Remove(PStr("C"));
  EXPECT_EQ(table_->Count(), 6);
  EXPECT_EQ(Get("m").longint, 'm');
  EXPECT_EQ(Get("c").type, kUndefinedType);
}

TEST_F(VariableTableTest, EntriesListGrowsTo8Then64Then128) {
  // Each step gives a total number of entries and the room expected then. The 9th entry finds 8
  // slots full and takes the next multiple of 64 above 8, which is 64; the 65th goes from 64 to
  // 128 in the same way.
  struct Step {
    int entries;
    SInt32 room;
  } steps[] = {{0, 0}, {1, 8}, {8, 8}, {9, 64}, {64, 64}, {65, 128}};
  int made = 0;
  for (const Step& s : steps) {
    // The count made carries over from step to step, so only the missing entries are added.
    // Starting at 1000 keeps the names distinct and equally long.
    for (; made < s.entries; ++made)
      Put(std::string("v").append(std::to_string(1000 + made)), MakeLongint(made));
    EXPECT_EQ(table_->Capacity(), s.room) << s.entries << " entries";
  }
}

TEST_F(VariableTableTest, LongNamesAreStoredCut) {
  const std::string longName(40, 'n');
  // 40 characters go in and the entry keeps the first 31, so the 31-character name below finds the
  // same variable.
  Put(longName, MakeReal(1.5));
  EXPECT_EQ(EntryName(*table_, 1), std::string(31, 'n'));
  EXPECT_EQ(Get(std::string(31, 'n')).real, 1.5);
}

TEST_F(VariableTableTest, GetValueSharesTheHandlesAndClearsTheFlag) {
  LangValue text = MakeText("hello");
  // A flag other than 0 is stored on purpose, so that the 0 read back shows GetValue clearing it.
  text.flag = 3;
  ASSERT_TRUE(table_->SetValue(PStr("t"), &text, nullptr, nullptr));  // the table owns it now
  LangValue read = Get("t");
  EXPECT_EQ(read.flag, 0);
  // The same handle comes back: the store took it over and the read made a shallow copy. Neither
  // text nor read may be disposed here.
  EXPECT_EQ(read.handle, text.handle);
  EXPECT_EQ(TextOf(read), "hello");
  // A fixed-length string keeps its declared length and characters.
  Put("f", MakeFixed(20, "abc"));
  LangValue f = Get("f");
  EXPECT_EQ(f.type, kFixedStringType);
  EXPECT_EQ(f.declaredLength, 20);
  EXPECT_EQ(Str(f.string), "abc");
}

TEST_F(VariableTableTest, EntriesAreSizedForTheirValuesType) {
  Put("v", MakeLongint(1));
  // A longint's value takes 4 bytes, so this size less 4 is what an entry needs before its value.
  // The later sizes build on that: 80 characters plus one is 81, 2 plus one is 3, and a declared
  // length of 20 plus three is 23.
  const Size longint = GetHandleSize(table_->GetEntry(PStr("v")));
  Put("v", MakeAlpha(std::string(80, 'a')));
  EXPECT_EQ(GetHandleSize(table_->GetEntry(PStr("v"))), longint - 4 + 81);
  // The type stays alpha, yet the entry shrinks, because every alpha store sizes it again.
  Put("v", MakeAlpha("ab"));
  EXPECT_EQ(GetHandleSize(table_->GetEntry(PStr("v"))), longint - 4 + 3);
  Put("v", MakeFixed(20, "x"));
  EXPECT_EQ(GetHandleSize(table_->GetEntry(PStr("v"))), longint - 4 + 23);
}

TEST_F(VariableTableTest, TypedAssignmentKeepsTheVariablesType) {
  Put("n", MakeLongint(1));
  Put("locked", MakeLongint(7));
  table_->SetTypeLocked(PStr("locked"), true);
  const LangValue text = MakeText("not a number");
  const LangValue real = MakeReal(3.7);

  // The real converts, so the variable stays a longint and 3.7 is rounded to 4.
  EXPECT_TRUE(table_->SetValueConverted(PStr("n"), &real, false, true, nullptr, nullptr));
  EXPECT_EQ(Get("n").type, kLongintType);
  EXPECT_EQ(Get("n").longint, 4);

  // This text does not convert to a longint. The variable is not locked, so it gives up its type
  // and becomes a text.
  EXPECT_TRUE(table_->SetValueConverted(PStr("n"), &text, false, true, nullptr, nullptr));
  EXPECT_EQ(Get("n").type, kTextType);
  EXPECT_EQ(TextOf(Get("n")), "not a number");
  EXPECT_NE(Get("n").handle, text.handle) << "a deep copy";

  UInt8 locked = 0;
  // The same text is refused here because the type is locked; the 7 and the lock must both
  // survive.
  EXPECT_FALSE(table_->SetValueConverted(PStr("locked"), &text, false, true, nullptr, nullptr));
  EXPECT_EQ(Get("locked", &locked).longint, 7);
  EXPECT_EQ(locked, 1);

  EXPECT_TRUE(table_->SetValueConverted(PStr("new"), &real, false, true, nullptr, nullptr));
  EXPECT_EQ(Get("new").type, kRealType);
  EXPECT_EQ(Get("new").real, 3.7);

  // The table holds only deep copies, so the original text still belongs to the test. The
  // non-const copy shares its handle and exists so that it can be disposed.
  LangValue t = text;
  DisposeValue(&t);
}

TEST_F(VariableTableTest, StoresCountChangesOnlyWhenTheyCan) {
  struct Case {
    const char* what;
    LangValue value;
    bool equalCounts;  // an equal value stored without force raises the counter
  };
  std::vector<Case> cases = {
      {"alpha", MakeAlpha("ab"), false},
      {"real", MakeReal(2.5), false},
      {"date", MakeDate(1, 2, 2003), false},
      {"boolean", MakeBoolean(true), false},
      {"longint", MakeLongint(5), false},
      {"time", MakeLongint(60, kTimeType), false},
      {"fixed", MakeFixed(10, "ab"), false},
      {"int64", MakeInt64(1LL << 40), false},
      {"text", MakeText("ab"), true},
      {"picture", MakeData(kPictureType, "pq"), true},
      {"blob", MakeData(kBlobType, "pq"), true},
      {"array", MakeLongintArray({1}), true},
      {"undefined", LangValue{}, true},
  };
  for (Case& c : cases) {
    Put(c.what, c.value);
    // Counters are compared with this starting point, so the cases do not depend on what the first
    // store left in them.
    const UInt32 start = Counter(c.what);
    Handle entry = table_->GetEntry(PStr(c.what));
    // Store the variable's own value back: equal in every byte.
    LangValue same;
    // The copy shares its handle with the entry, which is allowed because it goes straight back
    // into that entry.
    ReadEntryValue(entry, &same);
    EXPECT_TRUE(table_->StoreEntry(entry, &same, false, nullptr, nullptr));
    EXPECT_EQ(Counter(c.what), start + (c.equalCounts ? 1 : 0)) << c.what;
    EXPECT_TRUE(table_->StoreEntry(entry, &same, true, nullptr, nullptr));
    // The forced store adds one to whatever the first did: an alpha ends at start + 0 + 1, a text
    // at start + 1 + 1.
    EXPECT_EQ(Counter(c.what), start + (c.equalCounts ? 2 : 1)) << c.what << " forced";
    // Put stored a deep copy, so the case's own value has to be disposed separately.
    DisposeValue(&c.value);
  }
  // A different value counts; a given counter is stored as it is.
  LangValue six = MakeLongint(6);
  Handle entry = table_->GetEntry(PStr("longint"));
  const UInt32 before = Counter("longint");
  EXPECT_TRUE(table_->StoreEntry(entry, &six, false, nullptr, nullptr));
  EXPECT_EQ(Counter("longint"), before + 1);
  const UInt32 given = 77;
  // The value is 6 already, but force makes it count. The given 77 is then stored instead of the
  // old counter plus one.
  EXPECT_TRUE(table_->StoreEntry(entry, &six, true, nullptr, &given));
  EXPECT_EQ(Counter("longint"), 77u);
  // A mark change counts and flips the mark; the same mark does not.
  const UInt8 on = 1;
  // With no value, only the mark can count as a change: it goes from 0 to 1 and the counter from
  // 77 to 78.
  EXPECT_TRUE(table_->StoreEntry(entry, nullptr, false, &on, nullptr));
  UInt8 mark = 0;
  table_->GetValue(PStr("longint"), nullptr, nullptr, &mark, nullptr);
  EXPECT_EQ(mark, 1);
  EXPECT_EQ(Counter("longint"), 78u);
  EXPECT_TRUE(table_->StoreEntry(entry, nullptr, false, &on, nullptr));
  EXPECT_EQ(Counter("longint"), 78u);
  EXPECT_EQ(Get("longint").longint, 6) << "a store without a value keeps it";
}

// STR# 91 items that name themselves, and the error dialog's first lines.
class VariableMemoryTest : public VariableTableTest {
 protected:
  void SetUp() override {
    VariableTableTest::SetUp();
    firstLines_.Start(60);
    // Reading the texts once loads what the reporter keeps, so handle counts
    // taken afterwards see only the table's own.
    shell::ReportVariableError(1, 0);
    // Drops the line shown by the report just made, so that a test sees only its own errors.
    shown_.clear();
  }
  void TearDown() override {
    firstLines_.Stop();
    VariableTableTest::TearDown();
  }
  test::ErrorFirstLines firstLines_;
  // A reference into firstLines_, which must be declared before it because members are initialized
  // in order of declaration.
  std::vector<std::string>& shown_ = firstLines_.shown;
};

TEST_F(VariableMemoryTest, ANewEntryThatCannotBeMadeLeavesTheTableAsItWas) {
  Put("kept", MakeLongint(1));
  // The first request is the entry, the second the entries list (full at 8).
  for (int i = 2; i <= 8; ++i) Put(std::string("v").append(std::to_string(i)), MakeLongint(i));
  // With 1 the entry itself cannot be made. With 2 the entry is made and growing the full list
  // fails, so the finished entry has to be disposed again for the handle count to match.
  for (SInt32 nth : {1, 2}) {
    shown_.clear();
    shell::LanguageErrorCode() = 0;
    const SInt32 handles = platform::sim::LiveHandleCount();
    platform::sim::FailAllocationAfter(nth);
    LangValue v = MakeLongint(9);
    EXPECT_FALSE(table_->SetValue(PStr("new"), &v, nullptr, nullptr)) << nth;
    // Ends the forced failure before the checks, so that they run with memory available again.
    platform::sim::FailAllocationAfter(0);
    EXPECT_EQ(table_->Count(), 8) << nth;
    EXPECT_EQ(table_->Capacity(), 8) << nth;
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << "the new entry is released";
    EXPECT_EQ(shell::LanguageErrorCode(), memFullErr) << nth;
    EXPECT_EQ(shown_, std::vector<std::string>{"91.53"}) << nth;
  }
  EXPECT_EQ(Get("kept").longint, 1);
}

TEST_F(VariableMemoryTest, AFailedResizeKeepsTheValueOrLeavesTheVariableUndefined) {
  Put("n", MakeLongint(1));
  LangValue alpha = MakeAlpha(std::string(80, 'a'));
  // The variable exists, so the first request is the resize from a longint to an 80-character
  // alpha.
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(table_->SetValue(PStr("n"), &alpha, nullptr, nullptr));
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(Get("n").longint, 1) << "a plain store leaves the variable as it was";
  EXPECT_EQ(shown_, std::vector<std::string>{"91.54"});
  EXPECT_EQ(shell::LanguageErrorCode(), memFullErr);

  // The typed assignment replacing a picture frees the old picture before
  // the entry grows; when it cannot grow the variable must not keep it.
  LangValue picture = MakeData(kPictureType, "picture bytes");
  ASSERT_TRUE(table_->SetValue(PStr("t"), &picture, nullptr, nullptr));
  const LangValue bigger = MakeAlpha(std::string(60, 'x'));
  // Counted with the picture already in the table. One handle fewer afterwards means the picture
  // went and the entry stayed.
  const SInt32 handles = platform::sim::LiveHandleCount();
  platform::sim::FailAllocationAfter(1);  // the entry's resize
  EXPECT_FALSE(table_->SetValueConverted(PStr("t"), &bigger, false, true, nullptr, nullptr));
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles - 1) << "the picture is freed";
  EXPECT_EQ(Get("t").type, kUndefinedType);
  // A handle left here would name the freed picture, and the table would dispose it a second time
  // when it is destroyed.
  EXPECT_EQ(Get("t").handle, nullptr);
}

// A process record for the scope lookups, with its own table.
class VariableAccessTest : public LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    ctx_.variables = NewProcessVariableTable();
    // ProcessVariableTable finds the process table through this context, so the table is made
    // before the context is put in place.
    platform::gProcessGlobals.processContext = &ctx_;
    CreateInterprocessVariables();
  }
  void TearDown() override {
    // The global is cleared before the table is released, so it does not lead to a table that is
    // gone.
    platform::gProcessGlobals.processContext = nullptr;
    ReleaseProcessVariableTable(ctx_.variables);
    ctx_.variables = nullptr;
    if (run_) run_->Release();
    if (local_) local_->Release();
    SetLocalVariableTable(nullptr);
    LanguageFixture::TearDown();
  }
  // Call number 0 means the running method's locals. The value is shared with its table and must
  // not be disposed; it stays undefined when nothing is found.
  static LangValue Read(UInt8 scope, std::string_view name, SInt32 call = 0) {
    LangValue v;
    GetVariableByName(scope, PStr(name), &v, call);
    return v;
  }

  shell::taskuser ctx_;
  VQ7Variables* local_ = nullptr;
  VQ7Variables* run_ = nullptr;
  // Static because the hook's lambda captures nothing and could not reach a member. It only
  // borrows the table; run_ holds the reference.
  static inline VQ7Variables* runForCall7_ = nullptr;
};

TEST_F(VariableAccessTest, EachScopeNamesItsOwnTable) {
  local_ = new VQ7Variables;
  SetLocalVariableTable(local_);
  EXPECT_EQ(ProcessVariableTable(), ctx_.variables);
  // One name gets a different value in each scope, 10, 11 and 12, so a store that reached the
  // wrong table would show in the reads.
  for (UInt8 scope : {kLocalScope, kProcessScope, kInterprocessScope}) {
    LangValue v = MakeLongint(10 + scope);
    SetVariableByName(scope, PStr("x"), &v, 0);
  }
  EXPECT_EQ(Read(kLocalScope, "x").longint, 10);
  EXPECT_EQ(Read(kProcessScope, "X").longint, 11);
  EXPECT_EQ(Read(kInterprocessScope, "x").longint, 12);
  EXPECT_EQ(GetVariableTable(nullptr, 3), nullptr);
  LangValue v = MakeLongint(1);
  SetVariableByName(3, PStr("x"), &v, 0);  // names no table: nothing stored
  EXPECT_EQ(Read(3, "x").type, kUndefinedType);
}

TEST_F(VariableAccessTest, ARunIsReachedByItsCallNumber) {
  run_ = new VQ7Variables;
  runForCall7_ = run_;
  VariableAccessHooks().findRunLocals = [](SInt32 call) {
    return call == 7 ? runForCall7_ : nullptr;
  };
  local_ = new VQ7Variables;
  SetLocalVariableTable(local_);
  LangValue v = MakeLongint(70);
  // Call 7 leads through the hook to run_, although local_ is the current local table.
  SetVariableByName(kLocalScope, PStr("n"), &v, 7);
  EXPECT_EQ(Read(kLocalScope, "n", 7).longint, 70);
  // The flag describes the latest read, so it has to be checked before the next one.
  EXPECT_EQ(TypeLockedFlag(), 0);
  EXPECT_EQ(Read(kLocalScope, "n").type, kUndefinedType) << "not the running method's";

  // A run the chain does not hold: reads are undefined and type-locked,
  // writes release what they were given.
  LangValue text = MakeText("lost");
  // The count includes the text's handle. The hook answers nil for call 8, and one handle fewer
  // shows that the text was released and not stored.
  const SInt32 handles = platform::sim::LiveHandleCount();
  SetVariableByName(kLocalScope, PStr("n"), &text, 8);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles - 1);
  EXPECT_EQ(Read(kLocalScope, "n", 8).type, kUndefinedType);
  EXPECT_EQ(TypeLockedFlag(), 1);

  // An empty name: undefined and not type-locked.
  EXPECT_EQ(Read(kLocalScope, "", 8).type, kUndefinedType);
  EXPECT_EQ(TypeLockedFlag(), 0);
  // A declared variable reports its lock.
  run_->SetTypeLocked(PStr("n"), true);
  // Read only for its effect on the flag; the value is not needed.
  Read(kLocalScope, "n", 7);
  EXPECT_EQ(TypeLockedFlag(), 1);
}

TEST_F(VariableAccessTest, OKAndErrorKeepTheirNumericType) {
  ProcessOKValue() = 1;
  // Copies the process's OK value into the variable OK, which is made as a real when it does not
  // exist yet.
  SetOKVariable();
  EXPECT_EQ(Read(kProcessScope, "OK").type, kRealType);
  EXPECT_EQ(Read(kProcessScope, "OK").real, 1.0);

  // Gives OK another numeric type; the next SetOKVariable has to convert its number to longint and
  // not turn the variable back into a real.
  LangValue longint = MakeLongint(0);
  SetVariableByName(kProcessScope, PStr("OK"), &longint, 0);
  ProcessOKValue() = 0;
  SetOKVariable();
  EXPECT_EQ(Read(kProcessScope, "OK").type, kLongintType);
  EXPECT_EQ(Read(kProcessScope, "OK").longint, 0);

  // An OK holding a text becomes a real, and its text is released.
  LangValue text = MakeText("not a number");
  SetVariableByName(kProcessScope, PStr("OK"), &text, 0);
  // Counted after the store, when the table owns the text, so the drop by one below is that text
  // being released.
  const SInt32 handles = platform::sim::LiveHandleCount();
  SetOKVariable();
  EXPECT_EQ(Read(kProcessScope, "OK").type, kRealType);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles - 1);

  SetErrorVariable(-43);
  EXPECT_EQ(Read(kProcessScope, "ERROR").type, kRealType);
  EXPECT_EQ(Read(kProcessScope, "ERROR").real, -43.0);
  // An 8-byte integer is numeric too, so SetErrorVariable converts its 9 and keeps the type.
  LangValue int64 = MakeInt64(5);
  SetVariableByName(kProcessScope, PStr("ERROR"), &int64, 0);
  SetErrorVariable(9);
  EXPECT_EQ(Read(kProcessScope, "ERROR").type, kInt64Type);
}

TEST_F(VariableAccessTest, TypedAssignmentByScopeAndTheProvidersTables) {
  LangValue real = MakeReal(2.5);
  // Without a provider the scope picks the ordinary table, here the process table, and the missing
  // variable takes the type real.
  EXPECT_TRUE(SetVariableConverted(nullptr, kProcessScope, PStr("r"), &real, false, true, nullptr,
                                   nullptr));
  EXPECT_FALSE(
      SetVariableConverted(nullptr, kProcessScope, PStr(""), &real, false, true, nullptr, nullptr));
  EXPECT_EQ(Read(kProcessScope, "r").real, 2.5);
  // A provider names tables of its own.
  static VQ7Variables* dialogTable = nullptr;
  dialogTable = new VQ7Variables;
  // Ignores both arguments and answers the same table for every provider and scope.
  VariableAccessHooks().providerTable = [](VariableProvider*, UInt8) { return dialogTable; };
  // The hook never looks at this pointer, so any address that is not nil will do.
  auto* provider = reinterpret_cast<VariableProvider*>(&ctx_);
  EXPECT_TRUE(SetTypedVariable(provider, kProcessScope, PStr("r"), &real, nullptr, nullptr));
  LangValue v;
  EXPECT_TRUE(GetTypedVariable(provider, kProcessScope, PStr("r"), &v, nullptr, nullptr, nullptr));
  // The process table has an "r" of its own from above; the single entry here shows that the
  // provider's store went to the dialog table.
  EXPECT_EQ(dialogTable->Count(), 1);
  dialogTable->Release();
}

}  // namespace
}  // namespace language::test
