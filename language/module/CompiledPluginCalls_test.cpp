/*
 * Calls CallPluginFromCompiled with hand-built call blocks and checks what a plug-in routine would
 * see and what is left behind afterwards. The fixture installs two hooks that stand for the
 * plug-in host; they record the call in gPluginSeen and then run gPluginBody, if a test set one,
 * to change arguments or the result. A test fills value slots, lays out the block in slot 0 and
 * the descriptor in slot 1, makes the call, and compares the record with the slots. The record is
 * taken before the body runs, so it shows the state the call was entered with.
 */
#include "language/module/CompiledPluginCalls.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "language/module/CompiledValuesTestSupport.h"
#include "platform/Extended80.h"

namespace language::module {
namespace {

using testing::CompiledValuesTest;

// What the plug-in routine saw.
struct PluginSeen {
  // Tests that make several calls replace the whole record between them, so this counts from the
  // last reset and not from the start of the test.
  int calls = 0;
  SInt16 plugin = 0, routine = 0;
  std::string name;
  SInt32 longArg = 0;
  CompiledPluginCall call;
  std::vector<std::vector<UInt8>> bytes;  // 10 bytes at each argument address
};
// Global because the hooks are plain function pointers: their lambdas cannot capture the fixture.
PluginSeen gPluginSeen;
// What the routine does to its arguments and result, set by each test.
void (*gPluginBody)(CompiledPluginCall& call) = nullptr;

// Both hooks end here. The bytes are copied during the call because afterwards the reals are
// doubles again and the 80-bit form can no longer be seen.
void PluginSee(CompiledPluginCall& call) {
  ++gPluginSeen.calls;
  gPluginSeen.longArg = SInt32(CompiledLongArg());
  gPluginSeen.call = call;
  gPluginSeen.bytes.clear();
  for (UInt32 address : call.arguments) {
    // Ten bytes is the size of an 80-bit real. They are read for every argument whatever its type,
    // so ten bytes must be resolvable at each address passed.
    const UInt8* at = CompiledHost().map.Resolve(address, 10);
    gPluginSeen.bytes.emplace_back(at, at + 10);
  }
  if (gPluginBody) gPluginBody(call);
}

class CompiledPluginCallsTest : public CompiledValuesTest {
 protected:
  // The base class comes first; the record and the body are then reset so that nothing from an
  // earlier test is seen or run.
  void SetUp() override {
    CompiledValuesTest::SetUp();
    gPluginSeen = PluginSeen{};
    gPluginBody = nullptr;
    CompiledPluginSeams().byNumber = [](SInt16 plugin, SInt16 routine, CompiledPluginCall& call) {
      gPluginSeen.plugin = plugin;
      gPluginSeen.routine = routine;
      PluginSee(call);
    };
    CompiledPluginSeams().byName = [](const UInt8* reference, CompiledPluginCall& call) {
      // Two bytes are enough, since the tests only ask whether a name arrived at all.
      gPluginSeen.name.assign(reinterpret_cast<const char*>(reference), 2);
      PluginSee(call);
    };
  }
  void TearDown() override {
    // The hooks outlive a test, so they are emptied here; otherwise later tests in the same
    // process would still reach PluginSee.
    CompiledPluginSeams() = CompiledPluginHooks{};
    CompiledValuesTest::TearDown();
  }
  // The call block at slot 0, the descriptor at slot 1.
  UInt32 Block(UInt32 result, const std::vector<std::pair<UInt32, UInt32>>& arguments,
               UInt8 kind = 5, SInt16 plugin = 3, SInt16 routine = 4, SInt16 extra = 0,
               std::vector<UInt32> receivers = {}) {
    // Byte +4 selects how the routine is called; the words at +6, +8 and +10 are the plug-in, the
    // routine and the extra word that DescriptorsChooseTheCall varies.
    UInt8* descriptor = At(Slot(1), 12);
    descriptor[4] = kind;
    descriptor[5] = 2;
    platform::WriteBE16(descriptor + 6, UInt16(plugin));
    platform::WriteBE16(descriptor + 8, UInt16(routine));
    platform::WriteBE16(descriptor + 10, UInt16(extra));
    // Eight bytes of header and twelve per argument: seven arguments take 92 bytes.
    UInt8* block = At(Slot(0), UInt32(8 + 12 * arguments.size()));
    platform::WriteBE32(block, Slot(1));
    platform::WriteBE32(block + 4, result);
    for (size_t i = 0; i < arguments.size(); ++i) {
      platform::WriteBE32(block + 8 + 12 * i, arguments[i].first);
      // A receiver list shorter than the arguments leaves the remaining words 0, which means no
      // receiver.
      platform::WriteBE32(block + 12 + 12 * i, i < receivers.size() ? receivers[i] : 0);
      platform::WriteBE32(block + 16 + 12 * i, arguments[i].second);
    }
    return Slot(0);
  }
};

TEST_F(CompiledPluginCallsTest, ArgumentsArePassedByTheirPayloadAddresses) {
  Load(false);
  PutReal(Slot(2), 1.5);
  PutReal(Slot(3), 2.5);
  At(Slot(4), 4)[0] = kBooleanType;
  // The payload starts as the byte 2, and the routine is expected to read the 16-bit word 1 at the
  // same address, so the call has to convert it.
  At(Slot(4))[2] = 2;
  PutText(Slot(5), "t");
  PutFixed(Slot(6), 5, "abc");
  PutBlob(Slot(7), kBlobType, "b");
  PutLong(Slot(8), kLongintType, 9);
  const UInt32 block = Block(0, {{Slot(2), 0},
                                 {Slot(3), kPassRealAsIs},
                                 {Slot(4), 0},
                                 {Slot(5), 0},
                                 {Slot(6), 0},
                                 {Slot(7), 0},
                                 {Slot(8), 0}});
  EXPECT_EQ(CallPluginFromCompiled(block, 7, {}), CompiledOutcome::kContinue);
  // An assertion rather than an expectation, because the checks below index what the call
  // recorded.
  ASSERT_EQ(gPluginSeen.calls, 1);
  EXPECT_EQ(gPluginSeen.call.count, 7);
  EXPECT_EQ(gPluginSeen.call.result, -1) << "no result value";
  // Most payloads start at +2. A fixed string is passed from its length byte at +4, and a BLOB
  // from its handle word at +6, past the size.
  EXPECT_EQ(gPluginSeen.call.arguments,
            (std::vector<UInt32>{Slot(2) + 2, Slot(3) + 2, Slot(4) + 2, Slot(5) + 2, Slot(6) + 4,
                                 Slot(7) + 6, Slot(8) + 2}));
  // A real reaches the routine as an 80-bit real, or as its 8-byte double
  // when passed as it is; both are doubles again afterwards.
  const extended80 wide = platform::DoubleToX80(1.5);
  EXPECT_EQ(gPluginSeen.bytes[0], std::vector<UInt8>(wide.bytes, wide.bytes + 10));
  EXPECT_EQ(std::bit_cast<double>(platform::ReadBE64(gPluginSeen.bytes[1].data())), 2.5);
  EXPECT_EQ(RealAt(Slot(2)), 1.5);
  EXPECT_EQ(RealAt(Slot(3)), 2.5);
  EXPECT_EQ(platform::ReadBE16(gPluginSeen.bytes[2].data()), 1u) << "a boolean as 16 bits";
  EXPECT_EQ(gPluginSeen.plugin, 3);
  EXPECT_EQ(gPluginSeen.routine, 4);
  EXPECT_EQ(gPluginSeen.longArg, -1);
}

TEST_F(CompiledPluginCallsTest, DescriptorsChooseTheCall) {
  Load(false);
  struct Case {
    UInt8 kind;
    SInt16 extra;
    bool byNumber;
    SInt32 longArg;
  };
  // The extra word reaches the routine for kind 7 only: kind 5 has 9 there and still shows -1,
  // while kind 7 shows its -3. Kind 3 goes by name.
  for (const Case& c : {Case{5, 9, true, -1}, Case{7, -3, true, -3}, Case{3, 9, false, -1}}) {
    // Without this reset the plug-in number of an earlier case would survive and make the by-name
    // case look like a call by number.
    gPluginSeen = PluginSeen{};
    CallPluginFromCompiled(Block(0, {}, c.kind, 3, 4, c.extra), 0, {});
    EXPECT_EQ(gPluginSeen.calls, 1);
    EXPECT_EQ(gPluginSeen.plugin != 0, c.byNumber) << int(c.kind);
    EXPECT_EQ(gPluginSeen.name.empty(), c.byNumber) << int(c.kind);
    EXPECT_EQ(gPluginSeen.longArg, c.longArg) << int(c.kind);
  }
}

TEST_F(CompiledPluginCallsTest, ResultsAndReceiversComeBack) {
  Load(false);
  struct Case {
    UInt8 type;
    SInt32 expectedWord;  // PluginCallResult before the call (1 or 2, or an offset)
  };
  for (const Case& c : {Case{kBooleanType, 1}, Case{kIntegerType, 1}, Case{kLongintType, 2},
                        Case{kBlobType, 2}, Case{kFixedStringType, 4}, Case{kRealType, 2}}) {
    gPluginSeen = PluginSeen{};
    UInt8* result = At(Slot(9), 14);
    std::memset(result, 0, 14);
    result[0] = c.type;
    CallPluginFromCompiled(Block(Slot(9), {}), 0, {});
    // For a fixed string or a real the table holds an offset, so the fixed string expects Slot(9)
    // + 4; a longint expects the plain word 2.
    const SInt32 expected = (c.type == kFixedStringType || c.type == kRealType)
                                ? SInt32(Slot(9)) + c.expectedWord
                                : c.expectedWord;
    EXPECT_EQ(gPluginSeen.call.result, expected) << int(c.type);
  }

  // A longint result comes back from the result word; a real result from
  // its 80-bit form.
  PutLong(Slot(9), kLongintType, 0);
  gPluginBody = [](CompiledPluginCall& call) { call.result = 4242; };
  CallPluginFromCompiled(Block(Slot(9), {}), 0, {});
  EXPECT_EQ(LongAt(Slot(9)), 4242);
  PutReal(Slot(9), 0);
  // For a real the result word is an address, so the routine writes its ten bytes there and leaves
  // the word itself alone.
  gPluginBody = [](CompiledPluginCall& call) {
    const extended80 x = platform::DoubleToX80(-6.25);
    std::memcpy(CompiledHost().map.Resolve(UInt32(call.result), 10), x.bytes, 10);
  };
  CallPluginFromCompiled(Block(Slot(9), {}), 0, {});
  EXPECT_EQ(RealAt(Slot(9)), -6.25);

  // An argument the routine changed reaches its receiver.
  PutLong(Slot(2), kLongintType, 1);
  gPluginBody = [](CompiledPluginCall& call) {
    platform::WriteBE32(CompiledHost().map.Resolve(call.arguments[0], 4), 77);
  };
  LangValue receiver;
  receiver.type = 12;
  // The block's receiver word 1 and the list entry at index 0 belong together; the word only says
  // that a receiver exists.
  CallPluginFromCompiled(Block(0, {{Slot(2), 0}}, 5, 3, 4, 0, {1}), 1, {&receiver});
  EXPECT_EQ(receiver.type, kLongintType);
  EXPECT_EQ(receiver.longint, 77);
}

TEST_F(CompiledPluginCallsTest, RealArraysPassedAsTheVariableGoWideAndComeBack) {
  Load(false);
  std::vector<UInt8> reals(16);
  platform::WriteBE64(reals.data(), std::bit_cast<UInt64>(1.0));
  platform::WriteBE64(reals.data() + 8, std::bit_cast<UInt64>(2.0));
  PutArray(Slot(3), kRealArrayType, 1, reals);
  Track(Slot(3), 0);
  // The array's handle word, kept to show that the wide data used during the call does not stay in
  // the array.
  const UInt32 original = platform::ReadBE32(At(Slot(3) + 6, 4));
  // A variable reference to the array: kind 9, flag 1, a compiled name.
  UInt8* reference = At(Slot(2), 38);
  std::memset(reference, 0, 38);
  reference[0] = kParamVariable;
  reference[1] = 1;
  reference[2] = 5;
  reference[3] = 3;
  platform::WriteBE32(reference + 4, Slot(3));
  platform::WriteBE32(reference + 34, UInt32(-1));
  gPluginBody = [](CompiledPluginCall& call) {
    const UInt8* array = CompiledHost().map.Resolve(call.arguments[0], 10);
    Handle data = CompiledHost().handles.Lookup(platform::ReadBE32(array + 6));
    // Two reals take 16 bytes as doubles and 20 in the 80-bit form. The second therefore starts at
    // byte 10 here, and at byte 8 again after the call.
    ASSERT_EQ(GetHandleSize(data), 20) << "ten bytes a real during the call";
    const extended80 x = platform::DoubleToX80(5.5);
    std::memcpy(*data + 10, x.bytes, 10);
  };
  CallPluginFromCompiled(Block(0, {{Slot(2), kPassVariableItself}}), 1, {});
  // The routine gets the address of the array value itself, not that of the reference in slot 2.
  EXPECT_EQ(gPluginSeen.call.arguments, std::vector<UInt32>{Slot(3)});
  EXPECT_EQ(platform::ReadBE32(At(Slot(3) + 6, 4)), original) << "its own data is put back";
  EXPECT_EQ(std::bit_cast<double>(platform::ReadBE64(ElementData(Slot(3)) + 8)), 5.5);
  EXPECT_EQ(std::bit_cast<double>(platform::ReadBE64(ElementData(Slot(3)))), 1.0);
  EXPECT_EQ(CounterOf(Slot(3)), 1u) << "passing the variable itself counts a change";
}

TEST_F(CompiledPluginCallsTest, ABlockOutsideTheModelCallsNothing) {
  Load(false);
  CallPluginFromCompiled(0x7FFF0000, 1, {});
  // One entry is laid out but 65535 are announced, which would take 786428 bytes; the count has to
  // be checked against the memory before any entry is read.
  CallPluginFromCompiled(Block(0, {{Slot(2), 0}}), 0xFFFF, {});
  EXPECT_EQ(gPluginSeen.calls, 0);
}

}  // namespace
}  // namespace language::module
