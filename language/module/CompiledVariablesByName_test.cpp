/*
 * Runs lookups, reads and stores against a small module loaded by the shared fixture, and checks
 * the raw bytes in its memory as well as the returned values. Each test loads the module itself
 * and then reaches variables by text name, by compiled name or by address. In memory a value
 * starts at its address with type and flag, its data follows at +2, and a tracked one has its mark
 * at -6 and its counter at -4. The abort test also starts a scheduler with a real process, and so
 * has to rebuild the fixture before it ends.
 */
#include "language/module/CompiledVariablesByName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "language/module/CompiledValuesTestSupport.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/ResetForTests.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/ResetForTests.h"
#include "shell/Scheduler.h"

namespace language::module {
namespace {

using testing::CompiledModuleFixture;
using testing::CompiledValuesTest;

// Builds the length-prefixed names the functions take. Text must be at most 255 bytes, since
// neither the length byte nor the copy is limited here.
struct ByNameText {
  Str255 bytes;
  explicit ByNameText(const std::string& text) {
    bytes[0] = UInt8(text.size());
    std::memcpy(bytes + 1, text.data(), text.size());
  }
  // A compiled name: kind and 32-bit word.
  ByNameText(UInt8 kind, UInt32 word) {
    // Five covers the kind byte and the four bytes of the word, the shortest compiled name the
    // lookup accepts.
    bytes[0] = 5;
    bytes[1] = kind;
    platform::WriteBE32(bytes + 2, word);
  }
};

// Turns the loaded flag on around each test. It goes on after the base set-up and off before the
// base teardown, so no test leaves it set for the next.
class CompiledVariablesByNameTest : public CompiledValuesTest {
 protected:
  void SetUp() override {
    CompiledValuesTest::SetUp();
    CompiledModuleLoaded() = 1;
  }
  void TearDown() override {
    CompiledModuleLoaded() = 0;
    CompiledValuesTest::TearDown();
  }
  // Interprocess variables are counted from the module base and process variables from the process
  // area, the same two origins that kinds 1 and 7 use in compiled names.
  UInt32 Interprocess(SInt32 offset) { return CompiledModuleBase() + UInt32(offset); }
  UInt32 Process(SInt32 offset) { return CompiledProcessArea() + UInt32(offset); }
};

TEST_F(CompiledVariablesByNameTest, NamesFindTheirVariables) {
  Load(false);
  const UInt32 area = CompiledProcessArea();
  // An expected address of 0 stands for a name that must not be found.
  struct Case {
    const char* what;
    UInt8 scope;
    ByNameText name;
    UInt32 area;
    UInt32 expected;
  };
  // The rows pair each way of finding a variable with the nearest way of missing it: "ab" folds to
  // AB and is found in scope 2, while AB in scope 1 is not. Compiled names appear with scopes 0
  // and 9 to show that the scope is not looked at, and kind 7 fails without an area to count from.
  const Case cases[] = {
      {"interprocess, folded", 2, ByNameText("ab"), 0,
       Interprocess(CompiledModuleFixture::kAbOffset)},
      {"interprocess name in process scope", 1, ByNameText("AB"), area, 0},
      {"process", 1, ByNameText("Count"), area, Process(CompiledModuleFixture::kCountOffset)},
      {"process without an area", 1, ByNameText("COUNT"), 0, 0},
      {"another scope", 3, ByNameText("AB"), area, 0},
      {"absent", 2, ByNameText("ABD"), 0, 0},
      {"empty", 2, ByNameText(""), 0, 0},
      {"base offset", 0, ByNameText(1, 130), 0, Interprocess(130)},
      {"address, whatever the scope", 9, ByNameText(3, Slot(2)), 0, Slot(2)},
      {"address in process scope", 1, ByNameText(3, Slot(2)), area, Slot(2)},
      {"area offset", 2, ByNameText(7, 40), area, Process(40)},
      {"area offset without an area", 2, ByNameText(7, 40), 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindCompiledVariable(c.scope, c.name.bytes, c.area), c.expected) << c.what;
  // AB was found a moment ago, so only the flag can explain the miss.
  CompiledModuleLoaded() = 0;
  EXPECT_EQ(FindCompiledVariable(2, ByNameText("AB").bytes, 0), 0u) << "no module, no variables";
}

TEST_F(CompiledVariablesByNameTest, ReadGivesTheValueMarkAndCounter) {
  Load(false);
  const UInt32 area = CompiledProcessArea();
  const UInt32 count = Process(CompiledModuleFixture::kCountOffset);
  // Value, mark and counter are planted as raw big-endian bytes, so the read is tested without
  // relying on the store functions.
  platform::WriteBE32(At(count + 2, 4), 77);
  At(count - 6)[0] = kChangedMark;
  platform::WriteBE32(At(count - 4, 4), 12);
  LangValue value;
  // Starting at 9, a value the read should not produce, shows that both outputs were really
  // written.
  UInt8 mark = 9;
  UInt32 counter = 9;
  EXPECT_TRUE(ReadCompiledVariable(1, ByNameText("COUNT").bytes, area, &value, &mark, &counter));
  EXPECT_EQ(value.type, kLongintType);
  EXPECT_EQ(value.longint, 77);
  EXPECT_EQ(mark, 1);
  EXPECT_EQ(counter, 12u);

  // An untracked variable reports no mark and no counter.
  const UInt32 total = Process(CompiledModuleFixture::kTotalOffset);
  PutReal(total, 2.5);
  // The same mark and counter are passed again, still holding 1 and 12, so the zeros expected
  // below prove that an untracked variable clears them.
  EXPECT_TRUE(ReadCompiledVariable(1, ByNameText("TOTAL").bytes, area, &value, &mark, &counter));
  EXPECT_EQ(value.real, 2.5);
  EXPECT_EQ(mark, 0);
  EXPECT_EQ(counter, 0u);

  // A text shares its handle; a name by address reads whatever is there.
  PutText(Slot(1), "shared");
  EXPECT_TRUE(ReadCompiledVariable(0, ByNameText(3, Slot(1)).bytes, 0, &value, nullptr, nullptr));
  EXPECT_EQ(value.type, kTextType);
  // Equal handles, not just equal text, show that the read shares the variable's storage.
  EXPECT_EQ(value.handle, CompiledHost().handles.Lookup(platform::ReadBE32(At(Slot(1) + 4, 4))));
  EXPECT_EQ(value.size, 6);

  EXPECT_FALSE(ReadCompiledVariable(2, ByNameText("NONE").bytes, 0, &value, &mark, &counter));
  EXPECT_EQ(value.type, kUndefinedType);
  EXPECT_EQ(value.pending.type, kUndefinedType);
  EXPECT_EQ(mark, 0);
  EXPECT_EQ(counter, 0u);
}

// One tracked longint goes through a series of stores, each checked for value, counter and mark.
TEST_F(CompiledVariablesByNameTest, StoresKeepTheChangePrefix) {
  Load(false);
  const UInt32 area = CompiledProcessArea();
  const UInt32 count = Process(CompiledModuleFixture::kCountOffset);
  const ByNameText name("COUNT");
  platform::WriteBE32(At(count + 2, 4), 5);
  platform::WriteBE32(At(count - 4, 4), 0);
  auto longint = [](SInt32 n) {
    LangValue v;
    v.type = kLongintType;
    v.longint = n;
    return v;
  };
  // -1 in mark or counter means that a null pointer is passed, which is different from passing 0.
  struct Case {
    const char* what;
    LangValue value;
    bool withValue;
    bool force;
    SInt32 mark;     // -1: none given
    SInt64 counter;  // -1: none given
    SInt32 stored;
    UInt32 counterAfter;
    UInt8 markAfter;
  };
  LangValue text;
  text.type = kTextType;
  // The order matters, as each row starts from what the one before left. The counter goes 0, 1, 2,
  // 3, 100, 101, 101, 7: force counts an equal value, the mismatched text counts but leaves 6 in
  // place, and repeating the same mark adds nothing.
  const Case cases[] = {
      {"the same value without force", longint(5), true, false, -1, -1, 5, 0, 0},
      {"the same value with force", longint(5), true, true, -1, -1, 5, 1, 0},
      {"another value", longint(6), true, false, -1, -1, 6, 2, 0},
      {"a text changes nothing but counts", text, true, false, -1, -1, 6, 3, 0},
      {"a given counter is stored as it is", longint(6), true, true, -1, 100, 6, 100, 0},
      {"a mark alone", LangValue{}, false, false, 1, -1, 6, 101, 1},
      {"the same mark", LangValue{}, false, false, 1, -1, 6, 101, 1},
      {"mark cleared with a counter", LangValue{}, false, false, 0, 7, 6, 7, 0},
  };
  for (const Case& c : cases) {
    const UInt8 mark = UInt8(c.mark);
    const UInt32 counter = UInt32(c.counter);
    // Storing by name always forces, so the rows without force have to call the write function
    // with the address.
    if (c.force) {
      EXPECT_TRUE(StoreCompiledVariable(1, name.bytes, area, c.withValue ? &c.value : nullptr,
                                        c.mark < 0 ? nullptr : &mark,
                                        c.counter < 0 ? nullptr : &counter))
          << c.what;
    } else {
      WriteCompiledVariable(count, c.withValue ? &c.value : nullptr, false,
                            c.mark < 0 ? nullptr : &mark, c.counter < 0 ? nullptr : &counter);
    }
    EXPECT_EQ(LongAt(count), c.stored) << c.what;
    EXPECT_EQ(platform::ReadBE32(At(count - 4, 4)), c.counterAfter) << c.what;
    EXPECT_EQ((At(count - 6)[0] & kChangedMark) != 0 ? 1 : 0, c.markAfter) << c.what;
  }
  EXPECT_FALSE(
      StoreCompiledVariable(1, ByNameText("NONE").bytes, area, &cases[0].value, nullptr, nullptr));
}

TEST_F(CompiledVariablesByNameTest, UndefinedValuesResetArraysOnly) {
  Load(false);
  // A default LangValue already has the undefined type, so nothing needs to be set.
  LangValue undefined;
  // A real is left as it is.
  const UInt32 total = Process(CompiledModuleFixture::kTotalOffset);
  PutReal(total, 4.5);
  EXPECT_TRUE(StoreCompiledVariable(1, ByNameText("TOTAL").bytes, CompiledProcessArea(), &undefined,
                                    nullptr, nullptr));
  EXPECT_EQ(At(total)[0], kRealType);
  EXPECT_EQ(RealAt(total), 4.5);

  // A string array becomes undefined with its element capacity back.
  const UInt32 grid = Interprocess(CompiledModuleFixture::kGridOffset);
  // The variable is turned into a string array by its type byte alone, which is enough for the
  // reset to treat it as one.
  At(grid)[0] = kStringArrayType;
  // A recognisable wrong value is planted, so the 20 expected below can only come from the host's
  // answer.
  platform::WriteBE16(At(grid + 4, 2), 0xBEEF);
  EXPECT_TRUE(StoreCompiledVariable(2, ByNameText("GRID").bytes, 0, &undefined, nullptr, nullptr));
  EXPECT_EQ(At(grid)[0], kUndefinedType);
  EXPECT_EQ(At(grid)[2], kStringArrayType);
  EXPECT_EQ(platform::ReadBE16(At(grid + 4, 2)), 20u);
}

TEST_F(CompiledVariablesByNameTest, ValuesCrossByTheirOwnLayouts) {
  Load(false);
  // A fixed string keeps its capacity: a longer value is cut to it.
  const UInt32 name = Interprocess(CompiledModuleFixture::kNameOffset);
  LangValue fixed;
  fixed.type = kFixedStringType;
  // The incoming value declares 40 and holds 14 characters, while the variable has room for 10.
  // Its own capacity must win and stay 10, which leaves "a longer v".
  fixed.declaredLength = 40;
  fixed.string[0] = 14;
  std::memcpy(fixed.string + 1, "a longer value", 14);
  EXPECT_TRUE(StoreCompiledVariable(2, ByNameText("NAME").bytes, 0, &fixed, nullptr, nullptr));
  EXPECT_EQ(platform::ReadBE16(At(name + 2, 2)), 10u);
  EXPECT_EQ(FixedAt(name), "a longer v");
  LangValue read;
  EXPECT_TRUE(ReadCompiledVariable(2, ByNameText("NAME").bytes, 0, &read, nullptr, nullptr));
  EXPECT_EQ(read.declaredLength, 10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(read.string + 1), read.string[0]), "a longer v");

  // A pointer's record crosses in the language's byte order.
  PutPointer(Slot(0), FieldRecord(0x0102, 3));
  ASSERT_TRUE(ReadCompiledVariable(0, ByNameText(3, Slot(0)).bytes, 0, &read, nullptr, nullptr));
  ASSERT_EQ(read.type, kPointerType);
  SInt16 field = 0;
  // The two bytes of 0x0102 differ, so a missed swap would show as 0x0201. Here the field is read
  // in the machine's own order.
  std::memcpy(&field, PointerValueRecord(&read).bytes + 2, 2);
  EXPECT_EQ(field, 0x0102);
  LangValue pointer;
  ASSERT_TRUE(SetPointerValueRecord(&pointer, PointerValueRecord(&read)));
  // The way back: the record is stored through a second value, and the module's copy must again
  // hold the field in big-endian order.
  WriteCompiledVariable(Slot(0), &pointer, true, nullptr, nullptr);
  Handle stored = CompiledHost().handles.Lookup(platform::ReadBE32(At(Slot(0) + 2, 4)));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(platform::ReadBE16(reinterpret_cast<UInt8*>(*stored) + 2), 0x0102u);
}

TEST_F(CompiledVariablesByNameTest, ConvertedStoresReportWhetherTheyStored) {
  Load(false);
  const UInt32 total = Process(CompiledModuleFixture::kTotalOffset);
  PutReal(total, 0);
  LangValue five;
  // A longint of 5 has to arrive as the real 5.0, which shows that the value was converted and not
  // copied bit by bit.
  five.type = kLongintType;
  five.longint = 5;
  UInt8 stored = 9;
  EXPECT_TRUE(StoreCompiledVariableConverted(1, ByNameText("TOTAL").bytes, CompiledProcessArea(),
                                             &five, false, false, nullptr, nullptr, &stored));
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(RealAt(total), 5.0);
  LangValue date;
  date.type = kDateType;
  // A date has no real equivalent, so the call finds the variable, reports 0 in stored and leaves
  // 5.0 in place.
  EXPECT_TRUE(StoreCompiledVariableConverted(1, ByNameText("TOTAL").bytes, CompiledProcessArea(),
                                             &date, false, false, nullptr, nullptr, &stored));
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(RealAt(total), 5.0);
  EXPECT_FALSE(StoreCompiledVariableConverted(1, ByNameText("NONE").bytes, CompiledProcessArea(),
                                              &five, false, false, nullptr, nullptr, &stored));
}

TEST_F(CompiledVariablesByNameTest, AbortReachesOnlyLiveProcessesOfTheTable) {
  // Time and events are driven by hand, so the scheduler runs only when the test asks it to.
  platform::ManualClock clock;
  platform::sim::ManualEventSource source(clock);
  platform::SetClock(&clock);
  platform::SetEventSource(&source);
  shell::InitScheduler();
  Load(false);
  bool stop = false;
  // The process yields until stop is set, which keeps its entry alive for as long as the test
  // needs it.
  const SInt16 n = shell::NewProcessEntry(
      [&stop] {
        while (!stop) shell::YieldProcess();
      },
      1, 0, 0);
  ASSERT_GT(n, 0);
  const UInt32 area = CompiledProcessArea();
  // An abort looks up the area saved for the process, so the loaded area is registered under n.
  SetSavedCompiledProcessArea(n, area);
  UInt8* flag = At(area + kAreaAbortFlag);
  // The numbers lie just outside the table on both sides; n + 1 is outside because n is the newest
  // entry.
  for (SInt16 number : {SInt16(0), SInt16(n + 1), SInt16(-1)}) {
    AbortCompiledProcess(number);
    EXPECT_EQ(*flag, 0) << number;
  }
  CompiledModuleLoaded() = 0;
  AbortCompiledProcess(n);
  EXPECT_EQ(*flag, 0) << "no module loaded";
  CompiledModuleLoaded() = 1;
  AbortCompiledProcess(n);
  EXPECT_EQ(*flag, 1);
  stop = true;
  // One pass lets the process see stop and return, so its entry is no longer alive for the last
  // check.
  shell::RunMainLoopPass(0);
  *flag = 0;
  AbortCompiledProcess(n);
  EXPECT_EQ(*flag, 0) << "an ended process";
  CompiledProcessArea() = area;
  // The clock and event source are locals known to the platform by address, so everything is reset
  // while they still exist. The fixture is taken down first and set up again last, because the
  // framework will call TearDown once more.
  TearDown();
  shell::ResetForTests();
  platform::ResetForTests();
  SetUp();
}

}  // namespace
}  // namespace language::module
