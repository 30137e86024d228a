/*
 * Checks the shell helpers on hand-built buffers and live handles: string conversion, style-run
 * defaults, disposal of nested subrecords and tracking of live message handlers. Fields builds
 * descriptor tables and Tree builds matching blocks of 24-byte slots; SubtableOf links the tables
 * by id, so disposal can follow both together. The disposal and liveness tests compare against a
 * count taken at their start.
 */
#include "shell/ShellHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Memory.h"
#include "platform/ResetForTests.h"

namespace shell {
namespace {

TEST(ShellStrings, PascalAndCStrings) {
  char buffer[8];
  // The filler makes a missing terminator, or a write past it, show up in the checks below.
  std::memset(buffer, 'x', sizeof buffer);
  PascalToCString(reinterpret_cast<const unsigned char*>("\003abc"), buffer);
  EXPECT_STREQ(buffer, "abc");
  std::memset(buffer, 'x', sizeof buffer);
  PascalToCString(reinterpret_cast<const unsigned char*>("\000"), buffer);
  EXPECT_EQ(buffer[0], 0) << "an empty text writes a single zero";
  EXPECT_EQ(buffer[1], 'x');
  PascalToCString(reinterpret_cast<const unsigned char*>("\003abc"), nullptr);  // no buffer

  Str255 out;
  std::memset(out, 0xEE, sizeof out);
  // The count sets the length, not the terminator: 4 of "hello" gives length byte 4 and "hell",
  // and out[5] keeps its filler because nothing is padded.
  CopyToPascalString("hello", 4, out);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(std::memcmp(out + 1, "hell", 4), 0);
  EXPECT_EQ(out[5], 0xEE);
  CopyToPascalString("", 0, out);
  EXPECT_EQ(out[0], 0);
}

TEST(ShellStyleRuns, AStyleRunStartsFromItsDefaults) {
  StyleRunState state;
  // Start from values unlike the defaults, so the checks pass only if InitStyleRun writes each
  // one.
  state.words[0] = 7;
  state.words[1] = 9;
  bool flag = true;
  InitStyleRun(&state, 12345, &flag);
  EXPECT_EQ(state.words[0], 0x00FF0000u);
  EXPECT_EQ(state.words[1], 0u);
  EXPECT_FALSE(flag);
}

// Descriptors of 66 bytes: the type at +32, a subtable's id at +48.
std::vector<UInt8> Fields(std::initializer_list<std::pair<UInt8, SInt16>> fields) {
  std::vector<UInt8> bytes;
  for (auto [type, subtable] : fields) {
    std::vector<UInt8> d(66, 0);
    d[32] = type;
    // High byte first, the order SubtableOf reads back: id 3 is stored as 0, 3.
    d[48] = UInt8(subtable >> 8);
    d[49] = UInt8(subtable);
    bytes.insert(bytes.end(), d.begin(), d.end());
  }
  return bytes;
}

Handle Tree(std::initializer_list<Handle> slots) {
  Handle tree = NewHandleClear(Size(24 * slots.size()));
  size_t i = 0;
  // Each handle sits at the start of its slot, so the second lands at byte 24; the rest stays
  // zero.
  for (Handle h : slots) std::memcpy(*tree + 24 * i++, &h, sizeof h);
  return tree;
}

// Table: alpha, subtable 2, longint, subtable 3. Subtable 2: text, subtable
// 3. Subtable 3: alpha.
std::vector<UInt8> gTable = Fields({{0, 0}, {7, 2}, {9, 0}, {7, 3}});
std::vector<UInt8> gSub2 = Fields({{2, 0}, {7, 3}});
std::vector<UInt8> gSub3 = Fields({{0, 0}});

SubrecordFields SubtableOf(const UInt8* descriptor) {
  const SInt16 id = SInt16((descriptor[48] << 8) | descriptor[49]);
  if (id == 2) return {gSub2.data(), 2};
  if (id == 3) return {gSub3.data(), 1};
  // An unknown id yields an empty field list.
  return {};
}

TEST(ShellSubrecords, TheWholeTreeIsReleasedAndNothingElse) {
  platform::ResetForTests();
  const SInt32 before = platform::sim::LiveHandleCount();
  // It sits in two plain slots, one in the root and one in sub2, so both depths are checked.
  Handle notOwned = NewHandleClear(4);  // in a plain field's slot: left alone
  Handle deepest = Tree({nullptr});
  Handle sub2 = Tree({notOwned, deepest});
  Handle sub3 = Tree({nullptr});
  Handle tree = Tree({notOwned, sub2, nullptr, sub3});
  DisposeSubrecordTree({gTable.data(), 4}, tree, SubtableOf);
  // Five handles were made and four belong to the tree, so just notOwned remains.
  EXPECT_EQ(platform::sim::LiveHandleCount(), before + 1);
  DisposeHandle(notOwned);
  DisposeSubrecordTree({gTable.data(), 4}, nullptr, SubtableOf);  // nothing to do
  // A tree shorter than its field list: only the slots it holds are read.
  Handle shortTree = Tree({nullptr});
  DisposeSubrecordTree({gTable.data(), 4}, shortTree, SubtableOf);
  EXPECT_EQ(platform::sim::LiveHandleCount(), before);
}

// A handler of the kit that takes one command.
class Taker : public VMsgHandler {
 public:
  bool DoCommand(void*, SInt32 command, MsgWord = 0, MsgWord = 0) override {
    return command == 'open';
  }
};

TEST(ShellMessageHandlers, TheBaseHandlesNothingAndForwardsCommands) {
  VMsgHandler base;
  EXPECT_EQ(base.Query(), 0);
  EXPECT_FALSE(base.ForwardCommand(nullptr, 'open'));
  EXPECT_FALSE(base.DoMessage(1));
  EXPECT_EQ(base.GetLink(), nullptr);
  Taker taker;
  // Calling through the base shows that ForwardCommand reaches the derived DoCommand.
  VMsgHandler& asBase = taker;
  EXPECT_TRUE(asBase.ForwardCommand(nullptr, 'open'));
  EXPECT_FALSE(asBase.ForwardCommand(nullptr, 'clos'));
}

TEST(ShellMessageHandlers, AreLiveFromConstructionToDestruction) {
  const SInt32 before = VMsgHandler::LiveCount();
  auto* handler = new Taker;
  EXPECT_TRUE(VMsgHandler::IsLive(handler));
  const VMsgHandler* asBase = handler;
  EXPECT_TRUE(VMsgHandler::IsLive(asBase));
  {
    Taker copy(*handler);  // a copy is a handler of its own
    EXPECT_TRUE(VMsgHandler::IsLive(&copy));
    // Copy construction must register too, or this would be before + 1.
    EXPECT_EQ(VMsgHandler::LiveCount(), before + 2);
  }
  delete handler;
  EXPECT_FALSE(VMsgHandler::IsLive(asBase)) << "a deleted handler is no longer found";
  EXPECT_FALSE(VMsgHandler::IsLive(nullptr));
  int notAHandler = 0;
  EXPECT_FALSE(VMsgHandler::IsLive(&notAHandler));
  EXPECT_EQ(VMsgHandler::LiveCount(), before);
}

}  // namespace
}  // namespace shell
