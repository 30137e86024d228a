/*
 * Exercises the call chain that the debugger keeps for one process. Levels go in with a descriptor
 * and a locals table, get their frame by an attach, are found by index, stamp or frame, and go out
 * by a detach and a pop. Other tests cover the break reason and trace flag set on the owner, the
 * lowest free stack, and how descriptors compare, copy and resolve their ids through the debugger
 * hooks. Fake addresses stand for frames and tables, so the checks compare pointers.
 */
#include "debugger/AStack.h"

#include <gtest/gtest.h>

#include <string>

#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "framework/system/AppResourcesFixture.h"
#include "shell/TaskUser.h"

namespace debugger {
namespace {

// Frames and tables are opaque to the chain: any distinct addresses do.
language::MethodFrame* Frame(int n) {
  // Static, so the same n gives the same address on every call and expectations can name a frame
  // again; n must stay within 0 to 7.
  static char frames[8];
  return reinterpret_cast<language::MethodFrame*>(&frames[n]);
}
void* Table(int n) {
  static char tables[8];
  return &tables[n];
}

// A descriptor that counts its deletions.
class CountedDesc : public ACodeDesc {
 public:
  explicit CountedDesc(int* deleted) : ACodeDesc(kProcDescKind), deleted_(deleted) {}
  ~CountedDesc() override { ++*deleted_; }
  void GetDisplayName(StringPtr text, SInt32, bool) override { text[0] = 0; }
  std::unique_ptr<ACodeDesc> Clone() const override {
    // The copy shares the counter, so its deletion would be counted too.
    return std::make_unique<CountedDesc>(deleted_);
  }

 private:
  int* deleted_;
};

class AStackTest : public AppResourcesTest {
 protected:
  void TearDown() override {
    ResetForTests();
    AppResourcesTest::TearDown();
  }
  // The chains are locals of the tests and are built on its address, so as a fixture member it
  // outlives them.
  shell::taskuser owner_;
};

TEST_F(AStackTest, PushesSaveTheCurrentLocalsBelowAndAttachRecordsTheTopLevel) {
  AStack chain(&owner_);
  chain.Push(std::make_unique<ADBProcDesc>(1), Table(0));  // nothing below: nothing saved
  chain.AttachFrame(Frame(0), 12, Table(1), Table(5));
  // The level is expected to carry a stamp one below the counter as it reads right after the
  // attach.
  const UInt32 outerStamp = chain.Stamp() - 1;
  chain.Push(std::make_unique<AExpressionDesc>(7), Table(2));
  chain.AttachFrame(Frame(1), 13, Table(3), nullptr);
  EXPECT_EQ(chain.Count(), 2);
  // Two pushes and two attaches bring the counter to 4. The detach and pop further down bring it
  // to 6, so removing a level moves the counter on as well.
  EXPECT_EQ(chain.Stamp(), 4u);

  AStackEntry outer, inner;
  ASSERT_TRUE(chain.GetEntry(0, &outer));
  ASSERT_TRUE(chain.GetEntry(1, &inner));
  EXPECT_EQ(outer.frame, Frame(0));
  EXPECT_EQ(outer.stamp, outerStamp);
  // The attach gave this level Table(1); the second push replaced it with Table(2), its own table
  // argument.
  EXPECT_EQ(outer.locals, Table(2)) << "the table current when the next level was pushed";
  EXPECT_EQ(outer.self, Table(5));
  // The descriptor was built with 1; the code id passed to the attach has replaced it.
  EXPECT_EQ(outer.descriptor->CodeId(), 12);
  EXPECT_EQ(inner.frame, Frame(1));
  EXPECT_EQ(inner.descriptor->Kind(), kExpressionDescKind);
  EXPECT_EQ(inner.descriptor->CodeId(), 13);

  // Taken apart in the reverse order of building: the frame is detached first, then its level
  // popped.
  chain.DetachFrame(Frame(1));
  chain.Pop();
  EXPECT_EQ(chain.Count(), 1);
  EXPECT_EQ(chain.Stamp(), 6u);
  // inner still holds level 1 from the lookup above, so the null fields below show that a failed
  // lookup clears the entry it was given.
  EXPECT_FALSE(chain.GetEntry(1, &inner));
  EXPECT_EQ(inner.descriptor, nullptr);
  EXPECT_EQ(inner.frame, nullptr);
}

TEST_F(AStackTest, LocalsAreFoundByStampAndByFrame) {
  AStack chain(&owner_);
  EXPECT_EQ(chain.GetTopStamp(), 0u);
  // 0 is also what an empty chain reports as its top stamp, so asking for it must still find no
  // level.
  EXPECT_EQ(chain.FindLocalsByStamp(0, Table(7)), nullptr) << "empty chain";
  chain.Push(std::make_unique<AProcDesc>(1, true), nullptr);
  chain.AttachFrame(Frame(0), 1, Table(0), nullptr);
  const UInt32 outer = chain.GetTopStamp();
  // Table(1) is saved into the outer level here, and the lookups below expect it for that level in
  // place of the Table(0) of its attach.
  chain.Push(std::make_unique<AProcDesc>(2, true), Table(1));
  chain.AttachFrame(Frame(1), 2, Table(2), nullptr);
  const UInt32 inner = chain.GetTopStamp();
  EXPECT_NE(outer, inner);

  // The top level's own field still holds the table of its attach; the
  // process's current table is the live one.
  EXPECT_EQ(chain.FindLocalsByStamp(inner, Table(6)), Table(6));
  EXPECT_EQ(chain.FindLocalsByStamp(outer, Table(6)), Table(1));
  EXPECT_EQ(chain.FindLocalsByStamp(inner + 100, Table(6)), nullptr);

  // The lookup by frame follows the same rule as the one by stamp: the top level answers with the
  // table passed in, a lower one with its saved table, an unknown frame with null.
  EXPECT_EQ(chain.FindLocalsForFrame(Frame(1), Table(6)), Table(6));
  EXPECT_EQ(chain.FindLocalsForFrame(Frame(0), Table(6)), Table(1));
  EXPECT_EQ(chain.FindLocalsForFrame(Frame(3), Table(6)), nullptr);
  AStackEntry found;
  ASSERT_TRUE(chain.FindEntryByFrame(Frame(0), &found));
  EXPECT_EQ(found.descriptor->CodeId(), 1);
  EXPECT_FALSE(chain.FindEntryByFrame(Frame(3), &found));
}

TEST_F(AStackTest, DescriptorsGoWithTheirLevels) {
  int deleted = 0;
  {
    AStack chain(&owner_);
    for (int i = 0; i < 3; ++i) chain.Push(std::make_unique<CountedDesc>(&deleted), nullptr);
    chain.Pop();
    // The pop deletes one descriptor at once; the other two go when the chain leaves scope, which
    // makes 3.
    EXPECT_EQ(deleted, 1);
  }
  EXPECT_EQ(deleted, 3);
}

TEST_F(AStackTest, BreakRequestsSetTheOwnersTraceWithTheReasonText) {
  AStack chain(&owner_);
  Str255 reason;
  chain.GetBreakReason(reason, 256);
  EXPECT_EQ(reason[0], 0);

  chain.SetIgnoreTrace(true);
  // The ignore flag was set just before, so this request leaves both the owner's pending trace and
  // the flag as they were.
  chain.SetBreakRequest(kTraceCommand, nullptr);
  EXPECT_EQ(owner_.tracePending, 0) << "TRACE is ignored after a run on with Shift";
  EXPECT_TRUE(chain.IgnoreTrace());

  struct Row {
    SInt16 reason;
    SInt16 size;
    const char* text;
  };
  // The size counts the length byte: 6 leaves room for five characters, so the breakpoint text is
  // cut to "Break", and 1 leaves room for none. With a null descriptor the catch text ends after
  // its prefix.
  for (const Row& row :
       {Row{kTraceUserRequest, 256, "Trace requested"}, Row{kTraceCatch, 256, "Catch: "},
        Row{kTraceBreakpoint, 6, "Break"}, Row{kTraceNewProcess, 1, ""}}) {
    // Reset for each row, so that a 1 afterwards comes from this row's request and not from the
    // one before.
    owner_.tracePending = 0;
    chain.SetBreakRequest(row.reason, nullptr);
    EXPECT_EQ(owner_.tracePending, 1);
    EXPECT_FALSE(chain.IgnoreTrace()) << "any request clears the ignore flag";
    chain.GetBreakReason(reason, row.size);
    EXPECT_EQ(std::string((const char*)reason + 1, reason[0]), row.text) << row.reason;
  }
  chain.ClearBreakReason();
  chain.GetBreakReason(reason, 256);
  EXPECT_EQ(reason[0], 0);
}

TEST_F(AStackTest, TheLowestNonNegativeFreeStackIsKept) {
  AStack chain(&owner_);
  EXPECT_EQ(chain.LowestFreeStack(), -1);
  // 5000 is taken first, -3 is passed over as negative, 7000 is not lower, and 4000 replaces 5000.
  // The -1 above means that nothing has been noted yet.
  for (SInt32 bytes : {5000, -3, 7000, 4000}) chain.NoteStackSpace(bytes);
  EXPECT_EQ(chain.LowestFreeStack(), 4000);
}

TEST_F(AStackTest, DescriptorsCompareByKindAndCodeIdOnly) {
  // Pascal strings: the first byte is the length, 3, and the text follows it.
  const unsigned char a[] = "\x03one";
  const unsigned char b[] = "\x03two";
  AProcDesc first(a);
  AProcDesc second(b);
  EXPECT_TRUE(first.IsSame(second)) << "names play no part";
  second.SetCodeId(4);
  EXPECT_FALSE(first.IsSame(second));
  ATriggerDesc trigger(nullptr);
  AFileFormulaDesc formula(nullptr);
  // The kinds differ here, which is enough to make two descriptors different.
  EXPECT_FALSE(trigger.IsSame(formula));

  // Only id 4 has code to load, so the load below depends on the SetCodeId(4) made above.
  CurrentDebuggerHooks().loadCode = [](SInt16 id) {
    return id == 4 ? static_cast<Handle>(Table(4)) : nullptr;
  };
  second.LoadCode();
  EXPECT_NE(second.CodeHandle(), nullptr);
  const std::unique_ptr<ACodeDesc> copy = second.Clone();
  EXPECT_EQ(copy->Kind(), kProcDescKind);
  EXPECT_EQ(copy->CodeId(), 4);
  EXPECT_EQ(copy->CodeHandle(), nullptr) << "a copy never shares the loaded code";
  EXPECT_EQ(std::string((const char*)static_cast<AProcDesc&>(*copy).Name() + 1, 3), "two");
}

TEST_F(AStackTest, ProjectMethodsComeFromTheMethodTable) {
  // A method table of two entries: index 1 is id 101 named "b", index 2 is id 102 named "c"; other
  // indexes are refused.
  CurrentDebuggerHooks().projectMethod = [](SInt16 index, SInt16* id, StringPtr name) {
    if (index < 1 || index > 2) return false;
    *id = SInt16(100 + index);
    name[0] = 1;
    name[1] = UInt8('a' + index);
    return true;
  };
  struct Row {
    SInt16 index;
    bool byId;
    SInt16 codeId;
    const char* name;
  };
  for (const Row& row : {Row{2, false, 102, "c"}, Row{0, false, 0, "??"}, Row{5, false, 0, "??"},
                         Row{101, true, 101, "b"}, Row{300, true, 300, ""}}) {
    AProcDesc desc(row.index, row.byId);
    desc.ResolveIds();
    EXPECT_EQ(desc.CodeId(), row.codeId) << row.index;
    EXPECT_EQ(std::string((const char*)desc.Name() + 1, desc.Name()[0]), row.name) << row.index;
  }
}

}  // namespace
}  // namespace debugger
