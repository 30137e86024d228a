/*
 * Tests the conversions, the descriptor reader and the whole method call with parameters. The
 * first fixture puts one value at a time into a mapped block and converts it directly; the
 * descriptor test builds segments from raw bytes. The second fixture installs a module, creates a
 * process area and goes through the host's selector, with the message dialog replaced by a
 * recorder. Handle and block counts taken before and after a call show that no temporary is left
 * behind.
 */
#include "language/module/CompiledParameters.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>
#include <string>

#include "language/module/CompiledCodeHost.h"
#include "language/module/CompiledModuleFixture.h"
#include "language/module/CompiledModuleLayout.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::module {
namespace {

using testing::ModuleBytes;

// Module values laid out in one mapped block, 260 bytes apart.
class CompiledParametersTest : public ::testing::Test {
 protected:
  // The block is locked before it is mapped and stays so, which lets the tests keep pointers from
  // Value across conversions.
  void SetUp() override {
    block_ = NewHandleClear(260 * 4);
    HLock(block_);
    base_ = CompiledHost().map.Map(block_);
    ASSERT_NE(base_, 0u);
  }
  // The host is reset before its mapped block is disposed, so the map does not outlive the memory
  // it points at. The memory hooks are reset here too, in case a test ended while allocations were
  // set to fail.
  void TearDown() override {
    ResetCompiledHost();
    DisposeHandle(block_);
    platform::sim::ResetMemoryHooks();
  }
  UInt8* Value(UInt32 address) { return CompiledHost().map.Resolve(address, 14); }
  // Always writes the first slot, so each Put replaces the value before it. Clearing all 260 bytes
  // also puts 0 in a text's block word at +8.
  UInt32 Put(UInt8 type, UInt8 flag) {
    UInt8* v = Value(base_);
    std::memset(v, 0, 260);
    v[0] = type;
    v[1] = flag;
    return base_;
  }
  // Builds a text as the module sees it: length at +2 and, at +4, the id the handle table gave.
  // The fixture keeps the handle itself for disposal.
  UInt32 PutText(const std::string& text) {
    const UInt32 at = Put(2, 0);
    Handle h = NewHandle(Size(text.size()));
    std::memcpy(*h, text.data(), text.size());
    platform::WriteBE16(Value(at) + 2, UInt16(text.size()));
    platform::WriteBE32(Value(at) + 4, CompiledHost().handles.Register(h));
    texts_.push_back(h);
    return at;
  }
  // Runs after TearDown, when the host that had registered these handles has already been reset.
  ~CompiledParametersTest() override {
    for (Handle h : texts_) DisposeHandle(h);
  }

  Handle block_ = nullptr;
  UInt32 base_ = 0;
  std::vector<Handle> texts_;
};

// Each row places a payload, converts it and checks the answer, the type byte and the payload.
// Failing rows repeat their input as the expected result, which proves that a refused value is not
// altered.
TEST_F(CompiledParametersTest, NumbersConvertToTheDeclaredType) {
  struct Case {
    const char* what;
    UInt8 type;
    UInt64 payload;  // the word or double at +2 (doubles given by their bits)
    UInt8 declared;
    bool converts;
    UInt8 resultType;
    UInt64 result;
  };
  auto real = [](double d) { return std::bit_cast<UInt64>(d); };
  auto word = [](SInt32 v) { return UInt64(UInt32(v)); };
  const Case cases[] = {
      {"longint to real", 9, word(7), 1, true, 1, real(7.0)},
      {"negative longint to real", 9, word(-3), 1, true, 1, real(-3.0)},
      {"longint to time", 9, word(90), 11, true, 11, word(90)},
      {"time to longint", 11, word(90), 9, true, 9, word(90)},
      {"time to real", 11, word(60), 1, true, 1, real(60.0)},
      {"real to longint, half to even", 1, real(2.5), 9, true, 9, word(2)},
      {"real to longint, rounding up", 1, real(3.5), 9, true, 9, word(4)},
      {"real to time", 1, real(-2.6), 11, true, 11, word(-3)},
      {"real too large saturates", 1, real(1e12), 9, true, 9, word(INT32_MAX)},
      {"real too small saturates", 1, real(-1e12), 9, true, 9, word(INT32_MIN)},
      {"real to text fails", 1, real(1.0), 2, false, 1, real(1.0)},
      {"longint to boolean fails", 9, word(1), 6, false, 9, word(1)},
      {"boolean to longint fails", 6, 1, 9, false, 6, 1},
      {"integer passes as it is", 8, word(5), 1, true, 8, word(5)},
      {"8-byte integer passes as it is", 25, word(5), 9, true, 25, word(5)},
      {"picture fails", 10, 0, 9, false, 10, 0},
  };
  for (const Case& c : cases) {
    const UInt32 at = Put(c.type, 0);
    if (c.type == 1)
      platform::WriteBE64(Value(at) + 2, c.payload);
    else
      platform::WriteBE32(Value(at) + 2, UInt32(c.payload));
    UInt32 out = 0;
    EXPECT_EQ(ConvertToDeclaredType(at, UInt16(c.declared << 8), &out), c.converts) << c.what;
    // Holds for the failing rows as well, because the conversion sets *out before it looks at the
    // value.
    EXPECT_EQ(out, at) << c.what;
    EXPECT_EQ(Value(at)[0], c.resultType) << c.what;
    // Only a real is compared over eight bytes. After a real becomes a longint, the bytes from +6
    // still hold the rest of the old double.
    const UInt64 now =
        c.resultType == 1 ? platform::ReadBE64(Value(at) + 2) : platform::ReadBE32(Value(at) + 2);
    EXPECT_EQ(now, c.result) << c.what;
    // Types 8 and 25 are left out because they are accepted without their flag byte being written.
    if (c.converts && c.type != 8 && c.type != 25) {
      EXPECT_EQ(Value(at)[1], kUntrackedFlag) << c.what;
    }
  }
}

TEST_F(CompiledParametersTest, SameTypeResetsTheTemporaryWords) {
  UInt32 at = Put(5, 1);
  // Fills +2 to +13, while the conversion clears ten bytes, +2 to +11; the comparison below
  // therefore covers 10 and not 12.
  std::memset(Value(at) + 2, 0xAB, 12);
  UInt32 out = 0;
  ASSERT_TRUE(ConvertToDeclaredType(at, 0x0500, &out));
  const UInt8 zeros[12] = {};
  EXPECT_EQ(std::memcmp(Value(at) + 2, zeros, 10), 0) << "undefined: +2, +6 and +10 cleared";
  EXPECT_EQ(Value(at)[1], kUntrackedFlag);
  at = PutText("hi");
  // A leftover word here would look like a block to free, so the same-type conversion has to zero
  // it.
  platform::WriteBE32(Value(at) + 8, 0x1234);
  ASSERT_TRUE(ConvertToDeclaredType(at, 0x0200, &out));
  EXPECT_EQ(platform::ReadBE32(Value(at) + 8), 0u) << "a text has no temporary block";
}

TEST_F(CompiledParametersTest, TextDeclaredFixedStringArrivesCutInATemporaryBlock) {
  const UInt32 at = PutText("abcdefgh");
  // Counted after the text's own handle exists, so only the temporary block can change the number.
  const SInt32 live = platform::sim::LiveHandleCount();
  UInt32 out = 0;
  // 0x1805 is type 24 with capacity 5, so three of the eight characters are cut.
  ASSERT_TRUE(ConvertToDeclaredType(at, 0x1805, &out));
  ASSERT_NE(out, at);
  EXPECT_EQ(platform::ReadBE32(Value(at) + 8), out);
  const UInt8* fixed = CompiledHost().map.Resolve(out, 10);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed[0], 24);
  EXPECT_EQ(fixed[1], kUntrackedFlag);
  EXPECT_EQ(platform::ReadBE16(fixed + 2), 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fixed + 5), fixed[4]), "abcde");
  // The block is exactly 5 + 5 bytes: ten resolve and the eleventh does not.
  EXPECT_EQ(CompiledHost().map.Resolve(out, 11), nullptr) << "capacity + 5 bytes";
  ReleaseConvertedParameter(at);
  EXPECT_EQ(platform::sim::LiveHandleCount(), live);
  EXPECT_EQ(platform::ReadBE32(Value(at) + 8), 0u);
  // The address no longer resolves, so the block was unmapped as well as disposed.
  EXPECT_EQ(CompiledHost().map.Resolve(out, 1), nullptr);

  const UInt32 shortText = PutText("ab");
  ASSERT_TRUE(ConvertToDeclaredType(shortText, 0x1805, &out));
  EXPECT_EQ(CompiledHost().map.Resolve(out, 5)[4], 2) << "a shorter text keeps its length";
  ReleaseConvertedParameter(shortText);

  const UInt32 third = PutText("abc");
  // With memory failing the conversion has to report false. The word at +8 is written only once
  // the block is mapped, so it keeps the 0 from Put and there is nothing to release.
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(ConvertToDeclaredType(third, 0x1805, &out));
  EXPECT_EQ(platform::ReadBE32(Value(third) + 8), 0u);
  platform::sim::ResetMemoryHooks();
  EXPECT_FALSE(ConvertToDeclaredType(PutText("abc"), 0x0900, &out)) << "a text takes no other type";
}

TEST_F(CompiledParametersTest, FixedStringDeclaredTextGetsAHandle) {
  const UInt32 at = Put(24, 3);
  UInt8* v = Value(at);
  // The word at +2 changes meaning in the conversion: it starts as the capacity, 10, and ends as
  // the text's length, 3.
  platform::WriteBE16(v + 2, 10);
  v[4] = 3;
  std::memcpy(v + 5, "xyz", 3);
  UInt32 out = 0;
  ASSERT_TRUE(ConvertToDeclaredType(at, 0x0200, &out));
  EXPECT_EQ(out, at);
  v = Value(at);
  EXPECT_EQ(v[0], 2);
  EXPECT_EQ(platform::ReadBE16(v + 2), 3);
  // The handle word covers +4 to +7, where the length byte and the characters were, so finding
  // "xyz" shows they were copied out before being overwritten.
  Handle h = CompiledHost().handles.Lookup(platform::ReadBE32(v + 4));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(*h, 3), "xyz");
  // The conversion made this handle and the fixture does not list it in texts_, so the test
  // disposes it.
  CompiledHost().handles.Dispose(platform::ReadBE32(v + 4));

  EXPECT_FALSE(ConvertToDeclaredType(0x7FFF0000, 0x0100, &out)) << "outside the model";
}

TEST(CompiledParameterDescriptor, ReadsTheDeclarationInsideTheCode) {
  // 20 bytes of code with the descriptor at 4 and its offset word at 18.
  auto segment = [](SInt16 offsetWord, UInt16 count) {
    ModuleBytes code(20, 0);
    // In order: the count, the result type, the type for further parameters, then two parameter
    // types. The array has room for two only, so larger counts claim bytes that are not types.
    const UInt16 words[] = {count, 0x0900, 0x0100, 0x0200, 0x1805};
    for (int i = 0; i < 5; ++i) platform::WriteBE16(code.data() + 4 + 2 * i, words[i]);
    platform::WriteBE16(code.data() + 18, UInt16(offsetWord));
    return testing::SegmentBytes(code, {});
  };
  ParameterDescriptor descriptor;
  // 20 - 16 = 4, where the words were written.
  ModuleBytes good = segment(-16, 2);
  ASSERT_TRUE(ReadParameterDescriptor(good.data(), UInt32(good.size()), &descriptor));
  EXPECT_EQ(descriptor.resultType, 0x0900);
  EXPECT_EQ(descriptor.extraType, 0x0100);
  EXPECT_EQ(descriptor.types, (std::vector<UInt16>{0x0200, 0x1805}));
  struct Case {
    const char* what;
    SInt16 offsetWord;
    UInt16 count;
  };
  // With 20 bytes of code, -30 gives a start of -10, 0 gives 20 with no room for the first three
  // words, seven types would end at 24, and 0xFFFF types would end at 131080.
  for (const Case& c : {Case{"before the segment", -30, 2}, Case{"past the code", 0, 2},
                        Case{"count past the code", -16, 7}, Case{"huge count", -16, 0xFFFF}}) {
    ModuleBytes bytes = segment(c.offsetWord, c.count);
    EXPECT_FALSE(ReadParameterDescriptor(bytes.data(), UInt32(bytes.size()), &descriptor))
        << c.what;
  }
}

// Global so that the dialog hook, a lambda without captures, can write to it.
std::string gMethodCallDialog[3];

// Selector 8 against the fixture's method 11 (position 2), which declares a
// longint result, a real, a fixed string of capacity 5 and reals beyond.
class CompiledMethodCallTest : public ::testing::Test {
 protected:
  // The order matters: the module is loaded before the process area is created, and each step is
  // checked before the next relies on it.
  void SetUp() override {
    module_.Install();
    testing::CallCompiledHost(kLoadModule);
    ASSERT_EQ(CompiledResultCode(), 0);
    testing::CallCompiledHost(kCreateProcessArea);
    ASSERT_NE(CompiledProcessArea(), 0u);
    // Five slots: the result and up to four parameters.
    values_ = NewHandleClear(kCompiledParamStride * 5);
    HLock(values_);
    list_ = CompiledHost().map.Map(values_);
    shell::LanguageErrorCode() = 0;
    shell::CurrentErrorReportingServices().runMessageDialog = [](const std::string lines[3]) {
      for (int i = 0; i < 3; ++i) gMethodCallDialog[i] = lines[i];
    };
    // A marker instead of empty lines, so a dialog that never ran can be told from one with blank
    // text.
    for (auto& line : gMethodCallDialog) line = "(not shown)";
  }
  // Undoes SetUp backwards; the area and the module go while the host still knows them, and the
  // mapped values only after the host is reset.
  void TearDown() override {
    testing::CallCompiledHost(kFreeProcessArea);
    testing::CallCompiledHost(kUnloadModule);
    ResetCompiledHost();
    DisposeHandle(values_);
    for (Handle h : texts_) DisposeHandle(h);
    shell::ResetErrorReporting();
  }
  UInt8* Slot(UInt32 index) {
    return CompiledHost().map.Resolve(list_ + index * kCompiledParamStride, 14);
  }
  void PutLongint(UInt32 index, SInt32 v) {
    Slot(index)[0] = 9;
    platform::WriteBE32(Slot(index) + 2, UInt32(v));
  }
  void PutText(UInt32 index, const std::string& text) {
    Handle h = NewHandle(Size(text.size()));
    std::memcpy(*h, text.data(), text.size());
    texts_.push_back(h);
    Slot(index)[0] = 2;
    platform::WriteBE16(Slot(index) + 2, UInt16(text.size()));
    platform::WriteBE32(Slot(index) + 4, CompiledHost().handles.Register(h));
  }
  // Passes the list as a model address stored in a pointer variable, as the selector expects. The
  // result code starts at 0, so a later -1 can only come from the call.
  void Call(SInt16 method, SInt16 count) {
    CompiledMethodNumber() = method;
    CompiledParamList() = reinterpret_cast<void*>(std::uintptr_t(list_));
    CompiledParamCount() = count;
    CompiledResultCode() = 0;
    testing::CallCompiledHost(kRunMethodWithParams);
  }
  double RealAt(UInt32 index) { return std::bit_cast<double>(platform::ReadBE64(Slot(index) + 2)); }

  testing::CompiledModuleFixture module_;
  Handle values_ = nullptr;
  UInt32 list_ = 0;
  std::vector<Handle> texts_;
};

TEST_F(CompiledMethodCallTest, ValuesArriveInTheDeclaredTypesAndTemporariesAreFreed) {
  Slot(0)[0] = 5;  // an undefined result takes the declared result type
  // Junk in the payload shows that the undefined result is cleared as well as retyped.
  std::memset(Slot(0) + 2, 0xAB, 12);
  PutLongint(1, 4);
  PutText(2, "abcdefgh");
  PutLongint(3, 6);  // beyond the declared two: the extra type, real
  Slot(4)[0] = 8;    // an integer passes as it is
  // Both counts are taken after all values are in place and before the call, so equality
  // afterwards means the fixed string's block was unmapped and disposed.
  const SInt32 live = platform::sim::LiveHandleCount();
  const size_t blocks = CompiledHost().map.BlockCount();
  Call(11, 4);
  EXPECT_EQ(Slot(0)[0], 9);
  EXPECT_EQ(Slot(0)[1], kUntrackedFlag);
  EXPECT_EQ(platform::ReadBE32(Slot(0) + 2), 0u);
  EXPECT_EQ(platform::ReadBE32(Slot(0) + 10), 0u);
  EXPECT_EQ(Slot(1)[0], 1);
  EXPECT_EQ(RealAt(1), 4.0);
  EXPECT_EQ(Slot(3)[0], 1);
  EXPECT_EQ(RealAt(3), 6.0);
  EXPECT_EQ(Slot(4)[0], 8);
  EXPECT_EQ(platform::ReadBE32(Slot(2) + 8), 0u) << "the fixed string's temporary block is freed";
  EXPECT_EQ(platform::sim::LiveHandleCount(), live);
  EXPECT_EQ(CompiledHost().map.BlockCount(), blocks);
  EXPECT_EQ(CompiledResultCode(), -1) << "everything converted; the code itself is not entered";
  EXPECT_EQ(gMethodCallDialog[0], "(not shown)");
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
}

// The text in slot 2 converts before the boolean in slot 3 fails, so the release has to run on the
// failing path too.
TEST_F(CompiledMethodCallTest, ParameterThatDoesNotConvertShowsErrorEightAndCallsNothing) {
  const UInt32 name = CompiledModuleBase() + 220;
  std::memcpy(CompiledHost().map.Resolve(name, 5), "\x84Plot", 5);
  UInt8* area = CompiledHost().map.Resolve(CompiledProcessArea(), kAreaFixedBytes);
  platform::WriteBE32(area + kAreaRoutineName, name);
  platform::WriteBE32(area + kAreaLine, 9);
  PutLongint(0, 0);
  PutLongint(1, 1);
  PutText(2, "abc");
  Slot(3)[0] = 6;  // a boolean declared real (the extra type)
  const SInt32 live = platform::sim::LiveHandleCount();
  const size_t blocks = CompiledHost().map.BlockCount();
  Call(11, 3);
  EXPECT_EQ(gMethodCallDialog[0], "Method2") << "the name of position 2 in 'TPQ7' 0";
  EXPECT_EQ(gMethodCallDialog[2], "0");
  EXPECT_EQ(shell::LanguageErrorCode(), -20008);
  // A mismatch leaves the result code alone; only the path where everything converts sets -1.
  EXPECT_EQ(CompiledResultCode(), 0) << "nothing is called";
  area = CompiledHost().map.Resolve(CompiledProcessArea(), kAreaFixedBytes);
  EXPECT_EQ(platform::ReadBE32(area + kAreaRoutineName), name) << "the running name is put back";
  EXPECT_EQ(platform::ReadBE32(Slot(2) + 8), 0u) << "a conversion made before the failure is freed";
  EXPECT_EQ(platform::sim::LiveHandleCount(), live);
  EXPECT_EQ(CompiledHost().map.BlockCount(), blocks);
}

// Method 0 returns at once and method 40 has no segment. The longint in slot 1 keeps type 9,
// whereas a conversion for method 11 would have made it a real.
TEST_F(CompiledMethodCallTest, MethodZeroOrWithoutSegmentDoesNothing) {
  PutLongint(0, 0);
  PutLongint(1, 3);
  for (SInt16 method : {SInt16(0), SInt16(40)}) {
    Call(method, 1);
    EXPECT_EQ(CompiledResultCode(), 0) << method;
    EXPECT_EQ(Slot(1)[0], 9) << method;
    EXPECT_EQ(gMethodCallDialog[0], "(not shown)") << method;
  }
}

}  // namespace
}  // namespace language::module
