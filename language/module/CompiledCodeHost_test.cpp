/*
 * Sends requests to the compiled code host for a small module built in memory, then checks the
 * answers, the module's stored bytes and the live handle count. A typical test installs the
 * fixture's resources, loads the module, creates its process area, and passes arguments and
 * answers through global cells such as CompiledLongArg. Module addresses are 32-bit numbers that
 * become pointers only through the host's memory map. The cells and host state outlive a test, so
 * the class fixture clears the cells first and resets the host afterwards.
 */
#include "language/module/CompiledCodeHost.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "language/core/ValueOperators.h"
#include "language/module/CompiledModuleFixture.h"
#include "language/module/CompiledModuleLayout.h"
#include "language/module/CompiledVariables.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::module {
namespace {

using testing::CallCompiledHost;
using testing::CompiledModuleFixture;

std::string HostTestText(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

struct HostTestName {
  Str255 bytes;
  explicit HostTestName(const std::string& text) {
    bytes[0] = UInt8(text.size());
    std::memcpy(bytes + 1, text.data(), text.size());
  }
};

class CompiledCodeHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    liveHandles_ = platform::sim::LiveHandleCount();
    CompiledProcessArea() = 0;
    CompiledResultCode() = 0;
    shell::LanguageErrorCode() = 0;
  }
  // A module fixture local to the test body is already destroyed here, and its destructor has
  // called ResetCompiledHost. The hook resets keep a forced allocation failure or a replaced
  // dialog from reaching the next test.
  void TearDown() override {
    if (CompiledProcessArea() != 0) CallCompiledHost(kFreeProcessArea);
    CallCompiledHost(kUnloadModule);
    ResetCompiledHost();
    platform::sim::ResetMemoryHooks();
    shell::ResetErrorReporting();
  }

  // Loads the fixture and creates the process area; both must succeed.
  void Load(CompiledModuleFixture& module) {
    // The order is fixed: Install points the resource hooks at the fixture, loading reads the
    // header through them, and the area's size and base offset are words of that header.
    module.Install();
    CallCompiledHost(kLoadModule);
    ASSERT_EQ(CompiledResultCode(), 0);
    ASSERT_NE(CompiledModuleBase(), 0u);
    CallCompiledHost(kCreateProcessArea);
    ASSERT_EQ(CompiledResultCode(), 0);
    ASSERT_NE(CompiledProcessArea(), 0u);
  }
  // Gives null when the bytes asked for are not all mapped. Callers pass the whole length they
  // will read, so a block that is too short shows up here.
  UInt8* At(UInt32 address, UInt32 length = 1) {
    return CompiledHost().map.Resolve(address, length);
  }
  UInt32 ImageStart() { return CompiledModuleBase() - CompiledModuleFixture::kBaseOffset; }
  UInt32 AreaStart() { return CompiledProcessArea() - CompiledModuleFixture::kAreaOffset; }

  SInt32 liveHandles_ = 0;
};

// The order tells where the record sorts against the name: 1 after it, -1 before it. 0xC0 counts
// as 192 and so sorts after 'Z' (90); as a signed byte it would be -64 and the answer would flip.
TEST(CompiledVariableNames, CompareAsUnsignedBytesWithShorterPrefixFirst) {
  struct Case {
    std::string name, record;
    int order;
  };
  const Case cases[] = {
      {"AB", "ABC", 1}, {"ABC", "AB", -1}, {"ABC", "ABC", 0}, {"ABD", "ABC", -1},
      {"A", "B", 1},    {"\xC0", "Z", -1}, {"", "A", 1},      {"", "", 0},
  };
  for (const Case& c : cases) {
    const auto table = testing::VariableTableBytes({{c.record, 0, 9, 0, 0}});
    EXPECT_EQ(CompareCompiledNames(HostTestName(c.name).bytes, table.data()), c.order)
        << c.name << " against " << c.record;
  }
}

// A miss answers the complement of the index where the name would go, which is negative even for
// index 0. ABD belongs between ABC (1) and M (2), so it gives ~2, that is -3.
TEST(CompiledVariableNames, BinarySearchAnswersIndexOrInsertionPoint) {
  const auto table = testing::VariableTableBytes(
      {{"AB", 0, 9, 0, 0}, {"ABC", 0, 9, 0, 0}, {"M", 0, 9, 0, 0}, {"\xC9T", 0, 9, 0, 0}});
  struct Case {
    std::string name;
    SInt32 index;
  };
  const Case cases[] = {{"AB", 0}, {"ABC", 1},  {"M", 2},  {"\xC9T", 3},
                        {"A", ~0}, {"ABD", ~2}, {"N", ~3}, {"\xFF", ~4}};
  for (const Case& c : cases)
    EXPECT_EQ(FindCompiledVariableIndex(HostTestName(c.name).bytes, 4, table.data()), c.index)
        << c.name;
  EXPECT_EQ(FindCompiledVariableIndex(HostTestName("AB").bytes, 0, table.data()), ~0);
}

TEST_F(CompiledCodeHostTest, LoadingLaysOutTheImageAndInitialisesTheInterprocessVariables) {
  CompiledModuleFixture module;
  RealComparisonTolerance() = 0.00025;
  Load(module);
  const UInt32 base = CompiledModuleBase();
  EXPECT_EQ(std::memcmp(At(ImageStart(), 4), "\xDE\xAD\xBE\xEF", 4), 0)
      << "the initial image is copied";
  // The header is at the base, but for the words the host fills.
  EXPECT_EQ(std::memcmp(At(base, 24), module.header.data(), 24), 0);
  EXPECT_EQ(std::memcmp(At(base + 28, 12), module.header.data() + 28, 12), 0);
  EXPECT_EQ(CompiledHost().handles.Lookup(CompiledHeaderWord(kProcessTableWord)),
            module.ResourceHandle('VART', 1));
  EXPECT_EQ(CompiledHost().handles.Lookup(CompiledHeaderWord(kInterprocessTableWord)),
            module.ResourceHandle('VART', 0));
  EXPECT_NE(CompiledHeaderWord(kRoutineTableAddress), 0u);
  EXPECT_NE(CompiledHeaderWord(kUseCountsAddress), 0u);
  // The double fills the bytes from base - 12 to base - 5 in big-endian order, hence the 64-bit
  // read and the bit cast.
  EXPECT_EQ(std::bit_cast<double>(platform::ReadBE64(At(base - kToleranceBelowBase, 8))), 0.00025);

  const UInt8* ab = At(base + CompiledModuleFixture::kAbOffset, 14);
  EXPECT_EQ(ab[0], 9);
  EXPECT_EQ(ab[1], kUntrackedFlag);
  // The range starts at the 6-byte change prefix, so prefix and value (6 + 14 = 20 bytes) must
  // both be mapped; + 6 then returns to the value.
  const UInt8* abc = At(base + CompiledModuleFixture::kAbcOffset - 6, 20) + 6;
  EXPECT_EQ(abc[0], 2);
  EXPECT_EQ(abc[1], 1) << "a tracked interprocess variable";
  EXPECT_EQ(platform::ReadBE32(abc - 4), 1u) << "its change counter counts the start";
  const UInt8* grid = At(base + CompiledModuleFixture::kGridOffset, 14);
  EXPECT_EQ(grid[0], 5) << "an array starts undefined";
  EXPECT_EQ(grid[2], 21);
  EXPECT_EQ(platform::ReadBE16(grid + 4), 20) << "with its element capacity";
  const UInt8* name = At(base + CompiledModuleFixture::kNameOffset, 14);
  EXPECT_EQ(name[0], 24);
  // The record's extra word lands at value + 2 for a fixed string but at value + 4 for an array.
  EXPECT_EQ(platform::ReadBE16(name + 2), 10) << "a fixed string gets its capacity";

  const UInt8* area = At(CompiledProcessArea(), kAreaFixedBytes);
  EXPECT_EQ(CompiledHost().handles.Lookup(platform::ReadBE32(area + kAreaOwnHandle)),
            CompiledHost().map.BlockStartingAt(AreaStart()));
  EXPECT_EQ(platform::ReadBE32(area + kAreaStackReserve), kInitialStackReserve);
  EXPECT_EQ(area[kAreaAbortFlag], 0);
  // COUNT is tracked like ABC, but its flag byte is 0 where the interprocess variable has 1. The
  // prefix is included again to reach the counter.
  const UInt8* count = At(CompiledProcessArea() + CompiledModuleFixture::kCountOffset - 6, 20) + 6;
  EXPECT_EQ(count[1], 0) << "a tracked process variable";
  EXPECT_EQ(platform::ReadBE32(count - 4), 1u);
  EXPECT_EQ(At(CompiledProcessArea() + CompiledModuleFixture::kTotalOffset)[1], kUntrackedFlag);

  RealComparisonTolerance() = 0.0005;
  CallCompiledHost(kRefreshTolerance);
  EXPECT_EQ(std::bit_cast<double>(platform::ReadBE64(At(base - kToleranceBelowBase, 8))), 0.0005);
  EXPECT_EQ(CompiledHost().tolerance, 0.0005);
  // The tolerance is a global this test has changed, so 1e-06 is put in place for the tests that
  // follow.
  RealComparisonTolerance() = 1e-06;
}

// Every case must end with no module base, mapped block, registered handle or extra live handle.
// Only the missing header gives result 0; the damaged modules give -1.
TEST_F(CompiledCodeHostTest, LoadingFailuresReleaseEverything) {
  struct Case {
    const char* what;
    void (*damage)(CompiledModuleFixture&);
    SInt16 result;
  };
  // The image block is 400 + 32 = 432 bytes, so a base at 400 leaves 32 bytes for a 64-byte
  // header, and a base at 4 lacks the 12 bytes needed below it. The area block is 200 + 16 = 216
  // bytes, so a base at 210 leaves 6 for 21 bytes of fixed fields. Five records need 200 bytes
  // where the table has 160, and 0x7FFFFFFF records of 40 bytes need a size that does not fit in
  // 32 bits.
  const Case cases[] = {
      {"no header: nothing to load", [](CompiledModuleFixture& m) { m.Remove('MPPC', 0); }, 0},
      {"no interprocess table", [](CompiledModuleFixture& m) { m.Remove('VART', 0); }, -1},
      {"header cut short",
       [](CompiledModuleFixture& m) {
         // Install reads the resources map and not the header member, so the shortened header has
         // to be stored there again.
         m.header.resize(40);
         m.resources[{'MPPC', 0}] = m.header;
       },
       -1},
      {"base past the image block",
       [](CompiledModuleFixture& m) { m.SetHeaderWord(kModuleBaseOffset, 400); }, -1},
      {"no room for the tolerance",
       [](CompiledModuleFixture& m) { m.SetHeaderWord(kModuleBaseOffset, 4); }, -1},
      {"area base past its block",
       [](CompiledModuleFixture& m) { m.SetHeaderWord(kAreaBaseOffset, 210); }, -1},
      {"too few host routines",
       [](CompiledModuleFixture& m) { m.SetHeaderWord(kHostRoutineCount, 12); }, -1},
      {"more records than the table holds",
       [](CompiledModuleFixture& m) { m.SetHeaderWord(kInterprocessRecordCount, 5); }, -1},
      {"huge record count",
       [](CompiledModuleFixture& m) { m.SetHeaderWord(kInterprocessRecordCount, 0x7FFFFFFF); }, -1},
      {"variable outside the image",
       [](CompiledModuleFixture& m) {
         // 64 + 5000 lies far beyond the 432-byte block. The count drops to 1 to match the new
         // table, so the offset fails and not the table's size.
         m.resources[{'VART', 0}] = testing::VariableTableBytes({{"AB", 5000, 9, 0, 0}});
         m.SetHeaderWord(kInterprocessRecordCount, 1);
       },
       -1},
      {"variable below the image",
       [](CompiledModuleFixture& m) {
         // Record offsets are signed: 64 - 70 = -6 puts the value 6 bytes before the block.
         m.resources[{'VART', 0}] = testing::VariableTableBytes({{"AB", -70, 9, 0, 0}});
         m.SetHeaderWord(kInterprocessRecordCount, 1);
       },
       -1},
      {"initial image larger than the block",
       [](CompiledModuleFixture& m) {
         m.resources[{'MPPC', -3}] = testing::ModuleBytes(433, 1);
       },
       -1},
  };
  for (const Case& c : cases) {
    CompiledModuleFixture module;
    c.damage(module);
    module.Install();
    const SInt32 live = platform::sim::LiveHandleCount();
    CallCompiledHost(kLoadModule);
    EXPECT_EQ(CompiledResultCode(), c.result) << c.what;
    EXPECT_EQ(CompiledModuleBase(), 0u) << c.what;
    EXPECT_EQ(CompiledHost().map.BlockCount(), 0u) << c.what;
    EXPECT_EQ(platform::sim::LiveHandleCount(), live) << c.what;
    EXPECT_EQ(CompiledHost().handles.Count(), 0u) << c.what;
  }
}

TEST_F(CompiledCodeHostTest, LoadingFailsCleanlyWhenMemoryRunsOut) {
  for (SInt32 n = 1; n <= 3; ++n) {
    CompiledModuleFixture module;
    module.Install();
    const SInt32 live = platform::sim::LiveHandleCount();
    // Armed only after Install, which allocates handles of its own, and disarmed below before the
    // next round's Install for the same reason.
    platform::sim::FailAllocationAfter(n);
    CallCompiledHost(kLoadModule);
    platform::sim::ResetMemoryHooks();
    EXPECT_EQ(CompiledResultCode(), -1) << "allocation " << n;
    EXPECT_EQ(CompiledHost().map.BlockCount(), 0u) << "allocation " << n;
    EXPECT_EQ(platform::sim::LiveHandleCount(), live) << "allocation " << n;
  }
}

// Loading succeeds without the process variable table; only creating the area needs it. The failed
// request must leave the loaded module's blocks mapped.
TEST_F(CompiledCodeHostTest, ProcessAreaNeedsItsTableAndFreesItsBlock) {
  CompiledModuleFixture module;
  module.Remove('VART', 1);
  module.Install();
  CallCompiledHost(kLoadModule);
  ASSERT_EQ(CompiledResultCode(), 0);
  const size_t blocks = CompiledHost().map.BlockCount();
  CallCompiledHost(kCreateProcessArea);
  EXPECT_EQ(CompiledResultCode(), -1);
  EXPECT_EQ(CompiledProcessArea(), 0u);
  EXPECT_EQ(CompiledHost().map.BlockCount(), blocks);

  CompiledModuleFixture again;
  ResetCompiledHost();
  Load(again);
  // Taken now because AreaStart works from the area cell, which freeing sets to 0.
  const UInt32 start = AreaStart();
  CallCompiledHost(kFreeProcessArea);
  EXPECT_EQ(CompiledProcessArea(), 0u);
  EXPECT_EQ(CompiledHost().map.BlockStartingAt(start), nullptr);
}

TEST_F(CompiledCodeHostTest, UnloadingReleasesTheVariablesAndTheImage) {
  CompiledModuleFixture module;
  Load(module);
  // ABC holds a text: its handle word is an id of the registry.
  Handle text = NewHandle(10);
  UInt8* abc = At(CompiledModuleBase() + CompiledModuleFixture::kAbcOffset, 14);
  // The id goes into the word at value + 4, and unloading has to follow it to find the handle to
  // dispose of.
  platform::WriteBE32(abc + 4, CompiledHost().handles.Register(text));
  const SInt32 live = platform::sim::LiveHandleCount();
  CallCompiledHost(kFreeProcessArea);
  CallCompiledHost(kUnloadModule);
  EXPECT_EQ(CompiledModuleBase(), 0u);
  EXPECT_EQ(CompiledHost().segmentOrder, nullptr);
  // The text, the area block, the image and the detached segment order go;
  // the routine table and use counts stay.
  EXPECT_EQ(platform::sim::LiveHandleCount(), live - 4);
}

// The selectors search separate tables, so COUNT is found only as a process variable. Only whole
// names match: A and ABCD miss although AB and ABC exist.
TEST_F(CompiledCodeHostTest, VariablesByName) {
  CompiledModuleFixture module;
  Load(module);
  struct Case {
    SInt16 selector;
    std::string name;
    UInt32 offset;  // 0: not found
  };
  const Case cases[] = {
      {kInterprocessVariableByName, "", 0},
      {kInterprocessVariableByName, "AB", CompiledModuleFixture::kAbOffset},
      {kInterprocessVariableByName, "ABC", CompiledModuleFixture::kAbcOffset},
      {kInterprocessVariableByName, "NAME", CompiledModuleFixture::kNameOffset},
      {kInterprocessVariableByName, "A", 0},
      {kInterprocessVariableByName, "ABCD", 0},
      {kInterprocessVariableByName, "COUNT", 0},
      {kProcessVariableByName, "", 0},
      {kProcessVariableByName, "COUNT", CompiledModuleFixture::kCountOffset},
      {kProcessVariableByName, "TOTAL", CompiledModuleFixture::kTotalOffset},
      {kProcessVariableByName, "AB", 0},
  };
  for (const Case& c : cases) {
    HostTestName name(c.name);
    CompiledNameArg() = name.bytes;
    CompiledLongArg() = 77;
    CallCompiledHost(c.selector);
    const UInt32 base =
        c.selector == kProcessVariableByName ? CompiledProcessArea() : CompiledModuleBase();
    EXPECT_EQ(UInt32(CompiledLongArg()), c.offset == 0 ? 0 : base + c.offset)
        << c.selector << " " << c.name;
  }
}

// The extra answer is the record's extra word, or -1 when the address is no variable's start, so
// AB's 0 still counts as found. The kind is 2 for an interprocess variable, 1 for a process
// variable and 255 for none.
TEST_F(CompiledCodeHostTest, VariablesByAddressAnswerOnlyInsideTheBlocks) {
  CompiledModuleFixture module;
  Load(module);
  const UInt32 image = ImageStart();
  const UInt32 area = AreaStart();
  struct Case {
    const char* what;
    UInt32 address;
    SInt32 extra;
    std::string name;
    UInt8 kind;
  };
  const Case cases[] = {
      {"GRID", CompiledModuleBase() + CompiledModuleFixture::kGridOffset, 20, "GRID", 2},
      {"NAME", CompiledModuleBase() + CompiledModuleFixture::kNameOffset, 10, "NAME", 2},
      {"AB", CompiledModuleBase() + CompiledModuleFixture::kAbOffset, 0, "AB", 2},
      {"COUNT", CompiledProcessArea() + CompiledModuleFixture::kCountOffset, 0, "COUNT", 1},
      {"inside AB, not its start", CompiledModuleBase() + CompiledModuleFixture::kAbOffset + 1, -1,
       "", 255},
      {"image block's first byte", image, -1, "", 255},
      {"image block's end", image + CompiledModuleFixture::kImageSize + 32, -1, "", 255},
      {"area block's first byte", area, -1, "", 255},
      {"area block's end", area + CompiledModuleFixture::kAreaSize + 16, -1, "", 255},
      {"address 0", 0, -1, "", 255},
      {"outside the model", 0x7FFFFFF0, -1, "", 255},
      {"the stub", 0xFFFF0000, -1, "", 255},
  };
  for (const Case& c : cases) {
    // The cell is pointer-sized and the cast through SInt32 extends the sign, so 0xFFFF0000
    // arrives as -65536 and not as a large positive number.
    CompiledLongArg() = std::intptr_t(SInt32(c.address));
    CallCompiledHost(kExtraWordAtAddress);
    EXPECT_EQ(SInt32(reinterpret_cast<std::intptr_t>(CompiledNameArg())), c.extra) << c.what;

    Str255 buffer;
    // Filled with a name first, so an empty answer proves the host wrote the length byte.
    std::memcpy(buffer, "\x03xyz", 4);
    CompiledNameArg() = buffer;
    CompiledLongArg() = std::intptr_t(SInt32(c.address));
    CallCompiledHost(kNameAtAddress);
    EXPECT_EQ(HostTestText(buffer), c.name) << c.what;
    EXPECT_EQ(CompiledNameKind(), c.kind) << c.what;
  }
}

TEST_F(CompiledCodeHostTest, HashAndVersion) {
  CompiledModuleFixture module;
  Load(module);
  struct HashCase {
    std::string name;
    UInt32 hash;
  };
  // The expected values fit h = (h + c) * 4 for each character: 'a' gives 97 * 4 = 388, then (388
  // + 98) * 4 = 1944 and (1944 + 99) * 4 = 8172.
  for (const HashCase& c : {HashCase{"abc", 8172}, HashCase{"", 0}, HashCase{"a", 388},
                            // 32 bits only: the early characters shift out.
                            HashCase{std::string(20, '\xFF'), 0xFFFFFEAC}}) {
    HostTestName name(c.name);
    CompiledNameArg() = name.bytes;
    CallCompiledHost(kHashName);
    EXPECT_EQ(UInt32(CompiledLongArg()), c.hash) << c.name.size();
  }
  CallCompiledHost(kInterfaceVersion);
  EXPECT_EQ(UInt32(CompiledLongArg()), 30u);
  // The option word changes in the loaded image, so the request must read it when called. The
  // version 30 is 0x1E, which with bit 31 gives 0x8000001E.
  platform::WriteBE32(At(CompiledModuleBase() + kOptionWord, 4), kRuntimeChecksBit);
  CallCompiledHost(kInterfaceVersion);
  EXPECT_EQ(UInt32(CompiledLongArg()), 0x8000001Eu);
}

TEST_F(CompiledCodeHostTest, RunningRoutineNeedsChecksAndReadsBothNameForms) {
  CompiledModuleFixture module;
  Load(module);
  // Names placed in the image past the variables.
  const UInt32 shortName = CompiledModuleBase() + 220;
  const UInt32 longName = CompiledModuleBase() + 240;
  // 0x84 is the in-use bit plus length 4. In the other name the low 7 bits are 0, so the length 5
  // is in the second byte and the text starts at the third.
  std::memcpy(At(shortName, 5), "\x84Plot", 5);
  std::memcpy(At(longName, 7), "\x80\x05Print", 7);
  UInt8* area = At(CompiledProcessArea(), kAreaFixedBytes);
  platform::WriteBE32(area + kAreaLine, 42);
  struct Case {
    const char* what;
    bool checks;
    UInt32 name;
    std::string shown;
    SInt32 line;
  };
  const Case cases[] = {
      {"checks off", false, shortName, "", 0},
      {"short form", true, shortName, "Plot", 42},
      {"length in the next byte", true, longName, "Print", 42},
      {"no routine", true, 0, "", 0},
      {"name outside the model", true, 0x7FFF0000, "", 0},
      {"name running past its block", true, ImageStart() + CompiledModuleFixture::kImageSize + 31,
       "", 0},
  };
  for (const Case& c : cases) {
    platform::WriteBE32(At(CompiledModuleBase() + kOptionWord, 4),
                        c.checks ? kRuntimeChecksBit : 0);
    platform::WriteBE32(area + kAreaRoutineName, c.name);
    // This address is the last byte of the 432-byte block. The 0x85 claims 5 characters that would
    // lie outside it, so the name must come back empty.
    if (c.name == ImageStart() + CompiledModuleFixture::kImageSize + 31) *At(c.name) = 0x85;
    Str255 buffer;
    std::memcpy(buffer, "\x03xyz", 4);
    CompiledNameArg() = buffer;
    CallCompiledHost(kRunningRoutine);
    EXPECT_EQ(HostTestText(buffer), c.shown) << c.what;
    if (c.name == ImageStart() + CompiledModuleFixture::kImageSize + 31) continue;
    // The area's line word stays 42 throughout, so a 0 here shows the line is withheld when checks
    // are off or no name can be read.
    EXPECT_EQ(SInt32(CompiledLongArg()), c.line) << c.what;
  }
}

// The dialog hook's lambda captures nothing, so it hands its lines to the test through this array.
std::string gHostTestDialog[3];

TEST_F(CompiledCodeHostTest, RuntimeErrorShowsTheRunningRoutineAndKeepsItsMark) {
  CompiledModuleFixture module;
  Load(module);
  const UInt32 name = CompiledModuleBase() + 220;
  std::memcpy(At(name, 5), "\x84Plot", 5);
  UInt8* area = At(CompiledProcessArea(), kAreaFixedBytes);
  platform::WriteBE32(area + kAreaRoutineName, name);
  platform::WriteBE32(area + kAreaLine, 17);
  shell::CurrentErrorReportingServices().runMessageDialog = [](const std::string lines[3]) {
    for (int i = 0; i < 3; ++i) gHostTestDialog[i] = lines[i];
    // While shown, the name reads as a plain string.
  };
  struct Case {
    SInt16 code;
    SInt16 languageError;
  };
  // For 11 and 0 the language error is -20000 minus the code. The negative code leaves it at the 0
  // set before the call, yet the dialog is still shown.
  for (const Case& c : {Case{11, -20011}, Case{0, -20000}, Case{-7, 0}}) {
    shell::LanguageErrorCode() = 0;
    gHostTestDialog[0].clear();
    ReportCompiledError(c.code);
    EXPECT_EQ(shell::LanguageErrorCode(), c.languageError) << c.code;
    EXPECT_EQ(gHostTestDialog[0], "Plot") << c.code;
    EXPECT_EQ(gHostTestDialog[2], "17") << c.code;
    EXPECT_EQ(*At(name), 0x84) << "the in-use mark is set again";
  }
  platform::WriteBE32(area + kAreaRoutineName, 0x7FFF0000);
  // Slot 0 still holds Plot from the loop, so an empty text shows that the dialog ran and got no
  // name.
  ReportCompiledError(3);
  EXPECT_EQ(gHostTestDialog[0], "") << "a name outside the model is not read";
}

TEST_F(CompiledCodeHostTest, StopAndRequestsThatWouldRunCode) {
  CompiledModuleFixture module;
  Load(module);
  CallCompiledHost(kStopRunningCode);
  EXPECT_EQ(At(CompiledProcessArea() + kAreaAbortFlag)[0], 1);
  for (SInt16 selector : {kRunMethod, kCallCodeAtAddress}) {
    CompiledResultCode() = 0;
    CompiledMethodNumber() = 1;
    CallCompiledHost(selector);
    EXPECT_EQ(CompiledResultCode(), -1) << selector;
  }
  // These selectors must leave both cells as they were. The casts give the braced list a single
  // element type, which the range loop needs.
  for (SInt16 selector : {SInt16(0), SInt16(5), SInt16(19), SInt16(-1)}) {
    CompiledResultCode() = 0;
    CompiledLongArg() = 5;
    CallCompiledHost(selector);
    EXPECT_EQ(CompiledResultCode(), 0) << selector;
    EXPECT_EQ(CompiledLongArg(), 5) << selector;
  }
}

// The block the start-up lays out: its version, the words left 0 (among
// them the routine addresses no module code calls here), the addresses of
// the call-word cells that follow it, and a loaded module pointing at it.
TEST_F(CompiledCodeHostTest, TheHostInterfaceBlockIsLaidOutForEveryModuleLoaded) {
  const SInt32 live = platform::sim::LiveHandleCount();
  ASSERT_TRUE(InitCompiledHostInterface());
  const UInt32 block = CompiledHost().hostInterfaceAddress;
  ASSERT_NE(block, 0u);
  // 168 bytes, then fourteen 4-byte cells and the 8-byte tolerance cell.
  const UInt8* bytes = At(block, kHostInterfaceBytes + 64);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(At(block, kHostInterfaceBytes + 65), nullptr) << "nothing past the last cell";
  EXPECT_EQ(platform::ReadBE16(bytes), kHostInterfaceVersion);
  for (UInt32 at = 4; at < kInterfaceFirstWordAddress; at += 4)
    EXPECT_EQ(platform::ReadBE32(bytes + at), 0u) << "offset " << at;
  // The cells are packed in order. Word 0 points at block + 168 and word 11 at block + 212; that
  // cell takes 8 bytes, so word 12 points at block + 220.
  UInt32 expected = block + kHostInterfaceBytes;
  for (UInt32 i = 0; i < kHostInterfaceWordAddresses; ++i) {
    const UInt32 cell = platform::ReadBE32(bytes + kInterfaceFirstWordAddress + 4 * i);
    EXPECT_EQ(cell, expected) << "word " << i;
    expected += i == 11 ? 8 : 4;  // the tolerance is a double
  }

  {
    CompiledModuleFixture module;
    Load(module);
    EXPECT_EQ(CompiledHeaderWord(kHostInterfaceAddress), block);
    // Laid out again, the block moves and the earlier one is no longer
    // mapped.
    ASSERT_TRUE(InitCompiledHostInterface());
    EXPECT_NE(CompiledHost().hostInterfaceAddress, block);
    EXPECT_EQ(At(block), nullptr);
    CallCompiledHost(kFreeProcessArea);
    CallCompiledHost(kUnloadModule);
  }  // the fixture's end resets the host
  EXPECT_EQ(CompiledHost().hostInterfaceAddress, 0u);
  EXPECT_EQ(CompiledHost().map.BlockCount(), 0u);
  EXPECT_EQ(platform::sim::LiveHandleCount(), live) << "the block goes with the host's state";

  // The block's allocation now fails, so the address must stay 0 and no handle may be left over.
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(InitCompiledHostInterface());
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(CompiledHost().hostInterfaceAddress, 0u);
  EXPECT_EQ(platform::sim::LiveHandleCount(), live);
}

}  // namespace
}  // namespace language::module
