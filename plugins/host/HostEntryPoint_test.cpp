/*
 * Drives the entry point with probe services put into its table and checks the block, the return
 * codes and the shared state around each call. The fixture's probe counts its runs and copies the
 * block, so a test can compare what the service saw with what the caller got back. The first two
 * tests need no dispatch: they hold the C view of the block and the C real converters against the
 * C++ ones. The selector table, the hooks and the process context are global, so the fixture
 * resets them between tests.
 */
#include "plugins/host/HostEntryPoint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "language/core/LangValue.h"
#include "platform/ProcessGlobals.h"
#include "plugins/host/ApplicationServices.h"
#include "shell/ErrorReporting.h"
#include "shell/SchedulerAccounting.h"
#include "shell/Semaphores.h"
#include "shell/TaskUser.h"

extern "C" {
// Sizes and offsets as the C side sees them, in the same order as the cpp array in
// TheCLayoutIsTheCppLayout; an entry added to one list must be added at the same place in the
// other.
extern const size_t kHostBlockLayoutFromC[];
extern const size_t kHostBlockLayoutFromCCount;
void HostDoubleToX80FromC(double value, extended80* out);
double HostX80ToDoubleFromC(const extended80* value);
}

namespace plugins {
namespace {

// Selectors the tests serve themselves: served numbers that nothing in this
// library registers.
constexpr SInt32 kProbe = 500;
// A second number, so that a service at kProbe can call the entry point again without calling
// itself.
constexpr SInt32 kInnerProbe = 501;

class HostEntryPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHostSelectorsForTests();
    // The fixture's own counter stands in for the guarded section, so tests can set and read it
    // directly.
    HostEntryHooks().guardedSection = &guard_;
  }
  void TearDown() override {
    // Probes capture the fixture's this pointer, so they must leave the global table before the
    // fixture is destroyed.
    ResetHostSelectorsForTests();
    ResetApplicationServicesForTests();
    HostEntryHooks() = HostEntryHookTable{};
    platform::gProcessGlobals.processContext = nullptr;
    shell::LanguageErrorCode() = 0;
    LowMemoryAlertFlag = 1;
    shell::SetSchedulerAccounting(false);
    shell::ResetSchedulerAccounting();
    shell::ResetSemaphoresForTests();
  }
  // A probe at `selector` that counts its runs and keeps the block it saw.
  void Probe(SInt32 selector) {
    // The copy is taken while the service runs, so seen_ holds the real before it is converted
    // back for the caller.
    SetHostSelector(selector, [this](HostParamBlock* b) {
      ++runs_;
      seen_ = *b;
    });
  }

  SInt16 guard_ = 0;
  int runs_ = 0;
  HostParamBlock seen_;
};

TEST_F(HostEntryPointTest, TheCLayoutIsTheCppLayout) {
  const size_t cpp[] = {
      sizeof(HostParamBlock),
      offsetof(HostParamBlock, tableNumber),
      offsetof(HostParamBlock, fieldNumber),
      offsetof(HostParamBlock, position),
      offsetof(HostParamBlock, byte8),
      offsetof(HostParamBlock, byte9),
      offsetof(HostParamBlock, text),
      offsetof(HostParamBlock, digest),
      offsetof(HostParamBlock, int64.value),
      offsetof(HostParamBlock, handleOrPtr),
      offsetof(HostParamBlock, error),
      offsetof(HostParamBlock, longs),
      offsetof(HostParamBlock, longAddresses),
      offsetof(HostParamBlock, real),
      offsetof(HostParamBlock, real.tail.word),
      offsetof(HostParamBlock, short1),
      offsetof(HostParamBlock, short2),
      offsetof(HostParamBlock, short3),
      offsetof(HostParamBlock, pair),
      offsetof(HostParamBlock, date.year),
      offsetof(HostParamBlock, pointer),
      offsetof(HostParamBlock, shortArgument),
      offsetof(HostParamBlock, text2),
      offsetof(HostParamBlock, textLength),
      offsetof(HostParamBlock, textPointer),
      offsetof(HostParamBlock, byteArgument3),
      offsetof(HostParamBlock, internalCall),
      offsetof(HostParamBlock, lineCount),
      offsetof(HostParamBlock, lines),
      offsetof(HostParamBlock, answer),  // where C has its reserved words
      sizeof(HostStartRecord),
      offsetof(HostStartRecord, hostEntry),
      offsetof(HostStartRecord, reply),
      sizeof(HostProcessRecord),
      offsetof(HostProcessRecord, tag),
      offsetof(HostProcessRecord, processNumber),
      sizeof(HostDataExchange),
      offsetof(HostDataExchange, shortValue),
      offsetof(HostDataExchange, process),
      offsetof(HostDataExchange, dataLength),
      offsetof(HostDataExchange, connection),
      offsetof(HostDataExchange, data),
      sizeof(HostTextArea),
      offsetof(HostTextArea, text),
      // The value image is the language's LangValue itself.
      sizeof(LangValue),
      offsetof(LangValue, string),
      offsetof(LangValue, declaredLength),
      offsetof(LangValue, real),
      offsetof(LangValue, integer),
      offsetof(LangValue, longint),
      offsetof(LangValue, boolean),
      offsetof(LangValue, date),
      offsetof(LangValue, int64),
      offsetof(LangValue, size),
      offsetof(LangValue, handle),
      offsetof(LangValue, array.count),
      offsetof(LangValue, array.storage),
      offsetof(LangValue, array.current),
      offsetof(LangValue, pending),
  };
  // A fatal check, because the loop below indexes both arrays by the length of this one.
  ASSERT_EQ(kHostBlockLayoutFromCCount, std::size(cpp));
  // The index in the message is the position in the list above, which tells which member moved.
  for (size_t i = 0; i < std::size(cpp); ++i) EXPECT_EQ(kHostBlockLayoutFromC[i], cpp[i]) << i;
}

TEST_F(HostEntryPointTest, TheCConvertersAreTheProgramsConverter) {
  // Both zeros, 1.0, the smallest and the largest denormal, the largest finite value, an infinity,
  // a NaN, pi and -2^31.
  const UInt64 patterns[] = {
      0x0000000000000000, 0x8000000000000000, 0x3FF0000000000000, 0x0000000000000001,
      0x000FFFFFFFFFFFFF, 0x7FEFFFFFFFFFFFFF, 0x7FF0000000000000, 0xFFF8000000000001,
      0x400921FB54442D18, 0xC1E0000000000000,
  };
  for (UInt64 bits : patterns) {
    SCOPED_TRACE(bits);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    extended80 fromC;
    HostDoubleToX80FromC(d, &fromC);
    const extended80 fromCpp = platform::DoubleToX80(d);
    EXPECT_EQ(std::memcmp(fromC.bytes, fromCpp.bytes, 10), 0);
    const double back = HostX80ToDoubleFromC(&fromC);
    // Bytes are compared, not values: a NaN is unequal even to itself, and -0.0 would pass as 0.0.
    EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0) << "every double comes back exactly";
  }
  // Rounding on the way back, ties to even, and below the double range.
  struct Case {
    UInt8 bytes[10];
    UInt64 expected;
  };
  // Two bytes of sign and exponent, then a 64-bit significand with its leading 1 written out, high
  // byte first. In the first case 0x3FFF is exponent 0 and 0x0400 in the last bytes is 2^10 of
  // 2^63, so 2^-53. A double's lowest kept bit is 0x0800 there, so 0x0400 is half a step and
  // 0x0C00 one and a half.
  const Case cases[] = {
      // 1 + 2^-53 exactly (a tie): stays 1.
      {{0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0x04, 0x00}, 0x3FF0000000000000},
      // 1 + 3 * 2^-53 (a tie above an odd significand): rounds up.
      {{0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0x0C, 0x00}, 0x3FF0000000000002},
      // 2^-1075, exactly half the smallest denormal: rounds to zero (even).
      {{0x3B, 0xCC, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0x0000000000000000},
      // 2^-1076: zero; 2^16383: infinity.
      {{0x3B, 0xCB, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},
      {{0x7F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0x7FF0000000000000},
  };
  for (const Case& c : cases) {
    extended80 x;
    std::memcpy(x.bytes, c.bytes, 10);
    const double fromC = HostX80ToDoubleFromC(&x);
    UInt64 bits;
    std::memcpy(&bits, &fromC, sizeof bits);
    EXPECT_EQ(bits, c.expected);
  }
}

TEST_F(HostEntryPointTest, OneTableAnswersEveryNumber) {
  Probe(1);
  HostParamBlock block;
  // Negative one reaches the same slot as 1; only internalCall tells the service which way it was
  // called.
  HostEntryPoint(-1, &block);
  EXPECT_EQ(runs_, 1) << "-1 runs selector 1";
  EXPECT_EQ(seen_.internalCall, 1);
  HostEntryPoint(1, &block);
  EXPECT_EQ(seen_.internalCall, 0);

  // The Part's numbers without a service, the selectors past the table and
  // a served number nobody filled: -1.
  const SInt32 noService[] = {0,   32,  35,  37,  38,  46,    48,         49,    65,  98,
                              103, 109, 111, 132, 133, 159,   187,        199,   265, 299,
                              364, 378, 386, 391, 404, 440,   450,        499,   540, 549,
                              568, 569, 580, 607, 608, 32767, 0x7FFFFFFF, kProbe};
  // kProbe is a served number with an empty slot here, so it takes the dispatch's last branch,
  // while the others are turned away by their kind or by the range check.
  for (SInt32 s : noService) {
    SCOPED_TRACE(s);
    HostParamBlock b;
    // A value the entry point does not write, so the -1 below must come from this call.
    b.error = 77;
    HostEntryPoint(s, &b);
    EXPECT_EQ(b.error, -1);
    HostParamBlock neg;
    if (s != 0x7FFFFFFF) {
      HostEntryPoint(-s, &neg);
      EXPECT_EQ(neg.error, -1) << "negated";
    }
  }

  // Accepted and ignored: error 0 and nothing else changed (the real of
  // 154 and 155 aside, which their conversions change).
  const SInt32 ignored[] = {39,  52,  55,  58,  59,  62,  63,  70,  71,  72,  77, 79,
                            123, 138, 141, 181, 182, 304, 344, 345, 402, 415, 601};
  for (SInt32 s : ignored) {
    SCOPED_TRACE(s);
    // The function is dropped, which the unchanged run count below confirms.
    SetHostSelector(s, [this](HostParamBlock*) { ++runs_; });  // refused
    HostParamBlock b;
    // The pattern covers the plain bytes a C plug-in sees; the program's own
    // words after them keep what their constructors gave them.
    std::memset(reinterpret_cast<unsigned char*>(&b), 0x5A, offsetof(HostParamBlock, answer));
    b.real.value = 2.0;
    // 2.0 is exact in both forms, so the trip to a double and back must restore the same bytes and
    // the memcmp below can cover the real as well.
    extended80 x = platform::DoubleToX80(2.0);
    b.real.extended = x;
    HostParamBlock before = b;
    const int runsBefore = runs_;
    HostEntryPoint(s, &b);
    EXPECT_EQ(b.error, 0);
    before.error = 0;
    // The pattern left 0x5A bytes here; a positive selector writes 0, one of the two changes the
    // comparison allows for.
    before.internalCall = 0;
    EXPECT_EQ(std::memcmp(&b, &before, offsetof(HostParamBlock, answer)), 0);
    EXPECT_EQ(runs_, runsBefore) << "SetHostSelector does not take an ignored number";
  }
}

TEST_F(HostEntryPointTest, SemaphoresArePositiveFirstAndAlone) {
  shell::CreateSemaphoreList();
  // A Pascal string, length byte 4 first; sizeof also counts the literal's closing zero, so six
  // bytes are copied.
  const UInt8 name[] = "\x04lock";
  std::memcpy(seen_.text, name, sizeof name);
  struct Case {
    SInt32 selector;
    SInt16 error;
    bool touched;  // the common steps ran (language error cleared, mark set)
  };
  // 604 returns before the scope is made, so internalCall stays 7 and the language error stays 12.
  // The negated numbers go through the scope and the dispatch, where their kind matches no branch:
  // error is 0, internalCall 1 and the language error cleared.
  const Case cases[] = {
      {604, 0, false},  // served alone
      {-602, 0, true},  // negated: nothing but the common steps
      {-603, 0, true},
      {-604, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    HostParamBlock b;
    std::memcpy(b.text, name, sizeof name);
    b.internalCall = 7;
    b.error = 55;
    b.longs[1] = 99;
    b.real.extended = platform::DoubleToX80(1.5);
    const HostReal realBefore = b.real;
    shell::LanguageErrorCode() = 12;
    HostEntryPoint(c.selector, &b);
    EXPECT_EQ(b.error, c.error);
    // Holds for two reasons: 604 returns before the conversion, and the negated calls are
    // internal, which are never converted.
    EXPECT_EQ(std::memcmp(&b.real, &realBefore, sizeof realBefore), 0) << "no conversion";
    EXPECT_EQ(b.internalCall, c.touched ? 1 : 7);
    EXPECT_EQ(shell::LanguageErrorCode(), c.touched ? 0 : 12);
    // The 99 survives the negated calls, which shows that no semaphore service ran for them.
    EXPECT_EQ(b.longs[1], c.selector == 604 ? 0 : 99) << "604 answers the holder, 0: free";
  }
}

TEST_F(HostEntryPointTest, RealsAreConvertedByCallerAndSelector) {
  Probe(56);
  Probe(kProbe);
  // -3.25 is exact in both forms, so the results can be compared without a tolerance.
  const extended80 x = platform::DoubleToX80(-3.25);
  struct Case {
    SInt32 selector;
    bool extendedIn;  // the caller hands in the 80-bit form
    bool serviceSeesDouble;
    bool extendedOut;  // the caller gets the 80-bit form back
    bool probed;
  };
  // For 154 the first conversion is skipped and the last one runs, so a double goes in and the
  // 80-bit form comes out; 155 is the mirror image. Neither has a service, so the entry point's
  // own steps do all the work and there is nothing to probe.
  const Case cases[] = {
      {154, false, false, true, false},  // double to 80-bit
      {155, true, false, false, false},  // 80-bit to double
      {56, true, false, true, true},     // untouched both ways
      {kProbe, true, true, true, true},  // any other: a double inside
      {-154, false, false, false, false},  {-155, false, false, false, false},
      {-kProbe, false, true, false, true},  // internal: never converted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    HostParamBlock b;
    if (c.extendedIn)
      b.real.extended = x;
    else
      b.real.value = -3.25;
    // Marks the tail word when a double is passed, so a write past the double shows up in the
    // whole-real comparison. With the 80-bit form the word keeps what it has.
    b.real.tail.word = c.extendedIn ? b.real.tail.word : 0x1234;
    const HostReal before = b.real;
    runs_ = 0;
    HostEntryPoint(c.selector, &b);
    EXPECT_EQ(b.error, 0);
    if (c.probed) {
      ASSERT_EQ(runs_, 1);
      if (c.serviceSeesDouble)
        EXPECT_EQ(seen_.real.value, -3.25);
      else
        EXPECT_EQ(std::memcmp(&seen_.real, &before, sizeof before), 0);
    }
    if (c.extendedOut)
      EXPECT_EQ(std::memcmp(b.real.extended.bytes, x.bytes, 10), 0);
    else
      EXPECT_EQ(b.real.value, -3.25);
    // Compares the whole HostReal, tail included, where no conversion may run in either direction.
    if (c.selector == 56 || c.selector < 0) {
      EXPECT_EQ(std::memcmp(&b.real, &before, sizeof before), 0) << "not a byte changed";
    }
  }
}

TEST_F(HostEntryPointTest, SavedStateIsPutBackAfterEveryCall) {
  // Upsets all three values the scope looks after. Two must come back as they were, while the
  // language error must end at 0.
  SetHostSelector(kProbe, [](HostParamBlock*) {
    *HostEntryHooks().guardedSection += 5;
    LowMemoryAlertFlag = 0;
    shell::LanguageErrorCode() = -9996;
  });
  // Both signs, because the scope surrounds internal calls as well. In each round the guard goes
  // from 2 to 7 in the service and back to 2.
  for (SInt32 selector : {kProbe, -kProbe}) {
    guard_ = 2;
    LowMemoryAlertFlag = 1;
    HostParamBlock b;
    HostEntryPoint(selector, &b);
    EXPECT_EQ(guard_, 2);
    EXPECT_EQ(LowMemoryAlertFlag, 1);
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
  }
}

TEST_F(HostEntryPointTest, EachLevelOfAReentryRestoresItsOwnValues) {
  // The outer service changes the state, calls in again (as a plug-in
  // command it ran would), and looks at what the inner level left.
  SInt16 guardAfterInner = -1;
  UInt8 alertAfterInner = 9;
  SetHostSelector(kInnerProbe, [](HostParamBlock*) {
    *HostEntryHooks().guardedSection = 40;
    LowMemoryAlertFlag = 1;
    shell::LanguageErrorCode() = 7;
  });
  // The outer level has saved guard 0 and flag 1 before this runs. The inner level then saves 3
  // and 0, its service sets 40 and 1, and its scope puts 3 and 0 back. When the outer call ends, 0
  // and 1 return.
  SetHostSelector(kProbe, [&](HostParamBlock*) {
    guard_ = 3;
    LowMemoryAlertFlag = 0;
    HostParamBlock inner;
    HostEntryPoint(kInnerProbe, &inner);
    guardAfterInner = guard_;
    alertAfterInner = LowMemoryAlertFlag;
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
  });
  HostParamBlock b;
  // The lambda holds references to this test's locals, so it may run only while they exist, as in
  // this call.
  HostEntryPoint(kProbe, &b);
  EXPECT_EQ(guardAfterInner, 3) << "the inner level put back the outer level's value";
  EXPECT_EQ(alertAfterInner, 0);
  EXPECT_EQ(guard_, 0);
  EXPECT_EQ(LowMemoryAlertFlag, 1);
}

TEST_F(HostEntryPointTest, TheRecordCallBlockSkipsTheGatedFamilies) {
  shell::taskuser context;
  platform::gProcessGlobals.processContext = &context;
  const SInt32 gated[] = {1, 17, 25, 31, 57, 166};
  // Numbers from several of the gated ranges; the probes replace whatever the subsystems
  // registered there.
  for (SInt32 s : gated) Probe(s);
  Probe(kProbe);
  // Blocked first and then open, with the same probes in place, so the flag alone decides whether
  // they run.
  for (UInt8 blocked : {UInt8(1), UInt8(0)}) {
    context.recordCallBlocked = blocked;
    for (SInt32 s : gated) {
      SCOPED_TRACE(s);
      runs_ = 0;
      HostParamBlock b;
      b.error = 3;
      HostEntryPoint(s, &b);
      // 0 in both rounds: a skipped call reports success just like one that ran, so only the run
      // count tells them apart.
      EXPECT_EQ(b.error, 0);
      EXPECT_EQ(runs_, blocked ? 0 : 1);
    }
    runs_ = 0;
    HostParamBlock b;
    HostEntryPoint(kProbe, &b);
    EXPECT_EQ(runs_, 1) << "other selectors run";
  }
  // 26 lies inside the gated range 24 to 29, and 96 in none of the ranges.
  EXPECT_TRUE(IsGatedHostSelector(26));
  EXPECT_FALSE(IsGatedHostSelector(96));
}

TEST_F(HostEntryPointTest, TheEventWaitsAccountingStopsForTheCall) {
  shell::SetSchedulerAccounting(true);
  SInt16 during = -1;
  // Reads the time code from inside the service, the only moment when the stopped account can be
  // seen.
  SetHostSelector(kProbe, [&](HostParamBlock*) { during = shell::GetSchedulerTimeCode(); });
  struct Case {
    SInt16 before, during, after;
  };
  // System time is switched off during the call and resumed after it. Time charged to a process
  // stays as it is throughout, since the scope stops only the system code.
  const Case cases[] = {
      {shell::kSchedulerCodeSystem, shell::kSchedulerCodeScheduler, shell::kSchedulerCodeSystem},
      {shell::kSchedulerCodeProcess, shell::kSchedulerCodeProcess, shell::kSchedulerCodeProcess},
  };
  for (const Case& c : cases) {
    shell::AccountSchedulerTime(c.before);
    HostParamBlock b;
    HostEntryPoint(kProbe, &b);
    EXPECT_EQ(during, c.during);
    EXPECT_EQ(shell::GetSchedulerTimeCode(), c.after);
  }
}

TEST_F(HostEntryPointTest, ALineCountPastTheBlockIsRefused) {
  Probe(13);
  Probe(518);
  Probe(kProbe);
  struct Case {
    SInt32 selector;
    SInt16 lineCount;
    SInt16 error;
  };
  // kHostMaxLines itself is allowed and one more is refused, as is a negative count. 13 and 518
  // are both marked as reading lines.
  const Case cases[] = {
      {13, 0, 0},       {13, kHostMaxLines, 0}, {13, kHostMaxLines + 1, -2}, {518, -1, -2},
      {518, 32767, -2}, {kProbe, 32767, 0},  // a selector without lines does not read the count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selector << " " << c.lineCount);
    runs_ = 0;
    HostParamBlock b;
    b.lineCount = c.lineCount;
    HostEntryPoint(c.selector, &b);
    EXPECT_EQ(b.error, c.error);
    // A refused call must not reach the service, so the run count follows the error.
    EXPECT_EQ(runs_, c.error == 0 ? 1 : 0);
  }
}

TEST_F(HostEntryPointTest, SetHostSelectorFillsAndEmptiesASlot) {
  Probe(kProbe);
  HostParamBlock b;
  HostEntryPoint(kProbe, &b);
  EXPECT_EQ(b.error, 0);
  // nullptr makes an empty function, which the dispatch treats like a slot that was never filled.
  SetHostSelector(kProbe, nullptr);
  HostEntryPoint(kProbe, &b);
  EXPECT_EQ(b.error, -1);
  // 0 and 32 have no service, 607 is past the table, 602 belongs to the semaphores, and -5 is
  // dropped instead of being stored under 5.
  for (SInt32 s : {0, 607, -5, 602, 32}) {
    SetHostSelector(s, [this](HostParamBlock*) { ++runs_; });
    HostParamBlock c;
    HostEntryPoint(s, &c);
    // The one run is the first kProbe call above; none of the functions given in this loop may add
    // to it.
    EXPECT_EQ(runs_, 1) << s << ": refused";
  }
  HostEntryPoint(kProbe, nullptr);  // no block: nothing happens
}

}  // namespace
}  // namespace plugins
