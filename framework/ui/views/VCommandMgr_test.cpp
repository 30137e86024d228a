/*
 * Checks the command table from loading to edit-command updates, against real resource files
 * written for the purpose. Xcom and StringList build resource bytes, the fixture's Add puts them
 * in a temporary file, and Describe turns the loaded table into one line of text that a test
 * compares whole. BoundControl and BoundMenu stand in for the user interface and log what a
 * command tells them, which also shows when a command was deleted. Simulated allocation failures
 * drive the paths where the table cannot grow; they are switched off again before the table is
 * described.
 */
#include "framework/ui/views/VCommandMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/VUniString.h"
#include "framework/system/VMacResFile.h"
#include "framework/ui/views/VCommand.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace {

// One record to be written by Xcom, with the number signed as in the resource: negative for a
// group, 0 for a record the loader skips.
struct Record {
  SInt32 number;
  std::string name;
  // A length byte other than the name's own (damaged records); -1: the
  // name's length.
  int lengthByte = -1;
};

// Builds the bytes of an 'XCOM' resource. A declaredCount of 0 or more replaces the true count, so
// the header can promise more records than follow: 40 declared over one record gives 38 bytes, and
// the loader reads (38 - 2) / 36 = 1.
std::vector<UInt8> Xcom(const std::vector<Record>& records, int declaredCount = -1) {
  const int count = declaredCount < 0 ? int(records.size()) : declaredCount;
  std::vector<UInt8> out{UInt8(count >> 8), UInt8(count)};
  for (const Record& r : records) {
    const UInt32 n = UInt32(r.number);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(UInt8(n >> shift));
    UInt8 field[32] = {};
    // Only the length byte can be false; the copy below stops at 31 characters, so the record
    // stays 36 bytes long and the next one starts where the loader looks for it.
    field[0] = UInt8(r.lengthByte < 0 ? r.name.size() : r.lengthByte);
    for (size_t i = 0; i < r.name.size() && i < 31; ++i) field[1 + i] = UInt8(r.name[i]);
    out.insert(out.end(), field, field + 32);
  }
  return out;
}

// Builds a 'STR#' resource: a big-endian 16-bit count, then each item behind its length byte, so
// an item must stay within 255 characters.
std::vector<UInt8> StringList(const std::vector<std::string>& items) {
  std::vector<UInt8> out{UInt8(items.size() >> 8), UInt8(items.size())};
  for (const std::string& item : items) {
    out.push_back(UInt8(item.size()));
    out.insert(out.end(), item.begin(), item.end());
  }
  return out;
}

std::string NameOf(const VCommand* command) {
  VStr<255> name;
  command->GetName(name);
  return Raw(name);
}

// The table as text: "count N" then each command "n Name", with "g[...]"
// listing a group's members and "^g" naming a member's group.
std::string Describe(const VCommandMgr& table) {
  std::string out = "count " + std::to_string(table.GetCount());
  for (SInt32 n = 1; n <= table.GetCount(); ++n) {
    const VCommand* command = table.GetCommand(n);
    // Empty slots are left out of the text, yet the leading count still shows them: "count 10; 3
    // Three; 10 Ten" has eight.
    if (!command) continue;
    EXPECT_EQ(command->GetNumber(), n);
    out += "; " + std::to_string(n) + " " + NameOf(command);
    if (command->IsGroup()) {
      out += " g[";
      for (size_t i = 0; i < command->GetMembers().size(); ++i)
        out += (i ? "," : "") + std::to_string(command->GetMembers()[i]->GetNumber());
      out += "]";
    }
    if (command->GetGroup()) out += " ^" + std::to_string(command->GetGroup()->GetNumber());
  }
  return out;
}

// A control bound to a command, which forgets it when the command goes.
class BoundControl : public VCommandClient {
 public:
  // Binds on construction and unbinds on destruction, unless CommandGone came first. Clearing the
  // pointer there keeps the destructor from calling into a deleted command, and lets a test see
  // the deletion as a null command.
  explicit BoundControl(VCommand* c) : command(c) { command->AddClient(this); }
  ~BoundControl() override {
    if (command) command->RemoveClient(this);
  }
  // The digit is the mode received, so the log tells both the order of the calls and which mode
  // each one carried.
  void SetChanged(SInt32 mode) override { log += "changed" + std::to_string(mode) + " "; }
  void SetCommandEnabled(bool enabled, SInt32 mode) override {
    log += (enabled ? "on" : "off") + std::to_string(mode) + " ";
  }
  void CommandGone(VCommand* gone) override {
    if (gone == command) command = nullptr;
  }
  VCommand* command;
  std::string log;
};

class BoundMenu : public VCommandMenu {
 public:
  explicit BoundMenu(VCommand* c) : command(c) { command->AddMenu(this); }
  ~BoundMenu() override {
    if (command) command->RemoveMenu(this);
  }
  void CommandChanged(VCommand* changed) override { log += NameOf(changed) + " "; }
  void CommandGone(VCommand* gone) override {
    if (gone == command) command = nullptr;
  }
  VCommand* command;
  std::string log;
};

class CommandMgrTest : public FrameworkTest {
 protected:
  void TearDown() override {
    // Ends any simulated failure first, so that neither the clean-up nor a later test runs with
    // allocations still being refused. The file is then closed before its folder is removed.
    platform::sim::FailAllocationAfter(0);
    file_.reset();
    platform::CloseAllResFiles();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
    FrameworkTest::TearDown();
  }
  // Creates the folder and file on first use. After file_ is reset, the next call starts a fresh
  // file, which the loading cases rely on.
  VResourceFile* File() {
    if (!file_) {
      dir_ = platform::test::MakeTempFolder("q7xcom-");
      file_ = std::make_unique<VMacResFile>(FSRef{dir_ + "/commands.rsrc"}, 1);
      EXPECT_TRUE(file_->IsOpen());
    }
    return file_.get();
  }
  void Add(ResType type, SInt16 id, const std::string& name, const std::vector<UInt8>& bytes) {
    Str255 pname{UInt8(name.size())};
    std::copy(name.begin(), name.end(), pname + 1);
    // An empty name is passed as null. Getting the same id back confirms that the resource was
    // added under the id the test will load.
    EXPECT_EQ(File()->AddResource(type, id, name.empty() ? nullptr : pname, bytes.data(),
                                  SInt32(bytes.size())),
              id);
  }

  std::string dir_;
  std::unique_ptr<VResourceFile> file_;
};

// What a table loaded from 'XCOM' 128 holds, the other resources given.
struct LoadCase {
  const char* what;
  std::vector<UInt8> main;
  std::vector<std::pair<std::string, std::vector<UInt8>>> named;  // 'XCOM' by name
  const char* expected;
};

TEST_F(CommandMgrTest, LoadingBuildsCommandsAndGroupsFromTheResource) {
  // Counts in the expected texts are the highest number read, not the room made: number 10 grows
  // the table to 110 slots, which are cut to 10 at the end. In the string list case ":9000,4"
  // resolves to "Fourth", and that resolved name is what finds the member resource. The count
  // 0xFFFF reads as -1, so no record is taken.
  const std::vector<LoadCase> cases = {
      {"numbers 3 and 10 leave the other slots empty",
       Xcom({{3, "Three"}, {0, "Ignored"}, {10, "Ten"}}),
       {},
       "count 10; 3 Three; 10 Ten"},
      {"a group lists the members of the resource named after it",
       Xcom({{-20, "Align"}}),
       {{"Align", Xcom({{21, "Left"}, {22, "Centre"}, {-23, "Right"}, {0, "None"}})}},
       "count 23; 20 Align g[21,22,23]; 21 Left ^20; 22 Centre ^20; 23 Right ^20"},
      {"a group without its member resource has no members",
       Xcom({{-20, "Align"}}),
       {},
       "count 20; 20 Align g[]"},
      {"a name referring to an item of a string list",
       Xcom({{-5, ":9000,4"}, {6, ":9001"}}),
       {{"Fourth", Xcom({{7, "Seven"}})}},
       "count 7; 5 Fourth g[7]; 6 Single; 7 Seven ^5"},
      {"a later record with the same number takes the slot",
       Xcom({{4, "First"}, {4, "Second"}}),
       {},
       "count 4; 4 Second"},
      {"a member replaced by a later record leaves its group",
       Xcom({{-20, "Align"}, {21, "Plain"}}),
       {{"Align", Xcom({{21, "Left"}, {22, "Centre"}})}},
       "count 22; 20 Align g[22]; 21 Plain; 22 Centre ^20"},
      {"a group is not a member of itself",
       Xcom({{-20, "Align"}}),
       {{"Align", Xcom({{20, "Self"}, {21, "Left"}})}},
       "count 21; 20 Align g[21]; 21 Left ^20"},
      {"records beyond the resource's bytes are not read",
       Xcom({{2, "Two"}}, 40),
       {},
       "count 2; 2 Two"},
      {"a negative count reads nothing", Xcom({{2, "Two"}}, 0xFFFF), {}, "count 0"},
      {"a length byte beyond the name field is cut to the field",
       Xcom({{2, "DamagedDamagedDamagedDamagedDam", 200}, {3, "Next"}}),
       {},
       "count 3; 2 DamagedDamagedDamagedDamagedDam; 3 Next"},
      {"an empty resource", Xcom({}), {}, "count 0"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The same steps as TearDown, so no resource of one case can be found by name in the next.
    file_.reset();
    platform::CloseAllResFiles();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
    dir_.clear();
    Add('STR#', 9000, "", StringList({"One", "Two", "Three", "Fourth"}));
    Add('STR ', 9001, "", {6, 'S', 'i', 'n', 'g', 'l', 'e'});
    Add('XCOM', 128, "Main", c.main);
    SInt16 id = 200;
    // Ids are handed out from 200 only to keep them distinct; the loader finds member resources by
    // name.
    for (const auto& [name, bytes] : c.named) Add('XCOM', id++, name, bytes);
    VCommandMgr table(File(), 128);
    EXPECT_EQ(Describe(table), c.expected);
  }
}

TEST_F(CommandMgrTest, LookupsOutsideTheTableAnswerNull) {
  Add('XCOM', 128, "", Xcom({{3, "Three"}, {10, "Ten"}}));
  VCommandMgr table(File(), 128);
  // Slots 1, 2, 4 and 9 exist but are empty, while -1, 0, 11 and 100000 lie outside 1 to 10. Both
  // kinds answer null.
  for (SInt32 n : {-1, 0, 1, 2, 4, 9, 11, 100000}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(table.GetCommand(n), nullptr);
  }
  VCommandMgr missing(File(), 129);
  EXPECT_EQ(Describe(missing), "count 0");
  VCommandMgr none(nullptr, 128);
  EXPECT_EQ(Describe(none), "count 0");
}

TEST_F(CommandMgrTest, ReloadingDeletesEveryCommandMadeBefore) {
  Add('XCOM', 128, "", Xcom({{-20, "Align"}, {3, "Cut"}}));
  Add('XCOM', 129, "Align", Xcom({{21, "Left"}}));
  Add('XCOM', 130, "", Xcom({{2, "Redo"}}));
  VCommandMgr table(File(), 128);
  BoundControl cut(table.GetCommand(3));
  BoundControl left(table.GetCommand(21));
  // Member 21 came from the second resource, yet it sits in the same table, so the reload deletes
  // it along with command 3.
  table.LoadFromResource(File(), 130);
  EXPECT_EQ(cut.command, nullptr);
  EXPECT_EQ(left.command, nullptr);
  EXPECT_EQ(Describe(table), "count 2; 2 Redo");
  // A reload from a missing resource leaves an empty table.
  BoundControl redo(table.GetCommand(2));
  table.LoadFromResource(File(), 999);
  EXPECT_EQ(redo.command, nullptr);
  EXPECT_EQ(Describe(table), "count 0");
}

TEST_F(CommandMgrTest, AddingAndRemovingCommands) {
  VCommandMgr table(nullptr, 0);
  VCommand* five = table.AddCommand(5, VStr<255>("Five"));
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(Describe(table), "count 5; 5 Five");
  // The refused call must leave the first command in place, at the same address.
  EXPECT_EQ(table.AddCommand(5, VStr<255>("Again")), nullptr);
  EXPECT_EQ(table.GetCommand(5), five);
  // A lower number fills its slot without shrinking the table; zero and
  // negative numbers are refused.
  EXPECT_NE(table.AddCommand(2, VStr<255>("Two")), nullptr);
  EXPECT_EQ(table.AddCommand(0, VStr<255>("Zero")), nullptr);
  EXPECT_EQ(table.AddCommand(-3, VStr<255>("Minus")), nullptr);
  EXPECT_EQ(Describe(table), "count 5; 2 Two; 5 Five");

  BoundControl bound(five);
  table.RemoveCommand(5);
  EXPECT_EQ(bound.command, nullptr);
  // Removing number 0, a number past the end and a slot already emptied all do nothing.
  table.RemoveCommand(0);
  table.RemoveCommand(6);
  table.RemoveCommand(5);
  EXPECT_EQ(Describe(table), "count 5; 2 Two");
  // Removal empties the slot but keeps it, so the number can be used again.
  EXPECT_NE(table.AddCommand(5, VStr<255>("Back")), nullptr);
}

TEST_F(CommandMgrTest, ARemovedMemberLeavesItsGroupAndARemovedGroupItsMembers) {
  Add('XCOM', 128, "", Xcom({{-20, "Align"}}));
  Add('XCOM', 129, "Align", Xcom({{21, "Left"}, {22, "Right"}}));
  VCommandMgr table(File(), 128);
  table.RemoveCommand(21);
  EXPECT_EQ(Describe(table), "count 22; 20 Align g[22]; 22 Right ^20");
  table.RemoveCommand(20);
  EXPECT_EQ(Describe(table), "count 22; 22 Right");
  // The remaining member no longer refers to its deleted group.
  table.GetCommand(22)->SetLongValue(nullptr, 1, 0);
  EXPECT_EQ(table.GetCommand(22)->GetLongValue(), 1);
}

TEST_F(CommandMgrTest, GrowthThatFailsKeepsTheTableAsItWas) {
  VCommandMgr table(nullptr, 0);
  ASSERT_NE(table.AddCommand(3, VStr<255>("Three")), nullptr);
  platform::sim::SetMoveOnResize(true);
  // The first request from here is refused. AddCommand resizes before it creates the command, so
  // the refusal comes back as null and no command is left over.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(table.AddCommand(40, VStr<255>("Forty")), nullptr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(Describe(table), "count 3; 3 Three");
  // The storage is still sound after moving.
  EXPECT_NE(table.AddCommand(40, VStr<255>("Forty")), nullptr);
  platform::sim::SetMoveOnResize(false);
  EXPECT_EQ(Describe(table), "count 40; 3 Three; 40 Forty");
  // Numbers no storage could hold are refused without trying.
  EXPECT_EQ(table.AddCommand(0x7FFFFFFF, VStr<255>("Huge")), nullptr);
  EXPECT_EQ(table.GetCount(), 40);
}

TEST_F(CommandMgrTest, ALoadThatFailsForMemoryKeepsWhatItMade) {
  // The second record needs more room than the first one's growth gave.
  Add('XCOM', 128, "", Xcom({{2, "Two"}, {500, "Far"}, {3, "Three"}}));
  VResourceFile* file = File();
  const std::string whole = "count 500; 2 Two; 3 Three; 500 Far";
  // Each request of the load fails in turn: the table holds the records read
  // before it, cut to the highest number it made room for.
  const std::vector<std::string> allowed = {
      "count 0", "count 2", "count 2; 2 Two", "count 500; 2 Two", "count 500; 2 Two; 500 Far",
      whole};
  bool stoppedAtGrowth = false;
  VCommandMgr table(nullptr, 0);
  for (SInt32 failAt = 1; failAt <= 40; ++failAt) {
    SCOPED_TRACE(failAt);
    platform::sim::FailAllocationAfter(failAt);
    try {
      // The same table is reused for each round, so every load also has to clear what the
      // previous, possibly cut short, one left. When an exception leaves the load, the cut to the
      // highest number still runs during unwinding.
      table.LoadFromResource(file, 128);
    } catch (const std::bad_alloc&) {
      // Object memory refused: what was made so far stays.
    }
    platform::sim::FailAllocationAfter(0);
    const std::string got = Describe(table);
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), got), allowed.end()) << got;
    if (got == "count 2; 2 Two") stoppedAtGrowth = true;
  }
  // Guards the test itself: that text appears when the second growth is refused, so the loop is
  // known to have reached that path.
  EXPECT_TRUE(stoppedAtGrowth);
  table.LoadFromResource(file, 128);
  EXPECT_EQ(Describe(table), whole);
}

TEST_F(CommandMgrTest, EditCommandsAreUpdatedAsOneBitSet) {
  VCommandMgr table(nullptr, 0);
  std::vector<std::unique_ptr<BoundControl>> controls;
  for (SInt32 n = 1; n <= 7; ++n) {
    if (n == 6) continue;  // no clear command: it counts as disabled
    controls.push_back(std::make_unique<BoundControl>(table.AddCommand(n, VStr<255>("x"))));
  }
  BoundMenu undoMenu(table.GetCommand(1));
  // Commands start enabled, so the bits are 0x7F without 0x20 for the absent command 6.
  EXPECT_EQ(table.GetEditCommandBits(), 0x5F);

  // 0x1C is 0x04 + 0x08 + 0x10: cut, copy and paste stay enabled, and undo, redo and select all go
  // off.
  EXPECT_TRUE(table.UpdateEditCommands(0x1C, VStr<255>("Undo Typing"), VStr<255>("Redo"), 1));
  EXPECT_EQ(table.GetEditCommandBits(), kEditBitCut | kEditBitCopy | kEditBitPaste);
  EXPECT_EQ(controls[0]->log, "off0 changed1 ");  // undo
  EXPECT_EQ(controls[2]->log, "");                // cut stays enabled: nobody is told
  // Number 6 was skipped, so index 5 holds the control of command 7.
  EXPECT_EQ(controls[5]->log, "off0 changed1 ");  // select all
  // The menu is told twice, once for the new name and once for the disabling, and both times it
  // reads the name already changed.
  EXPECT_EQ(undoMenu.log, "Undo Typing Undo Typing ");

  for (auto& control : controls) control->log.clear();
  undoMenu.log.clear();
  // The bits match and the mode is 0, so the flags are not applied, but the renaming comes before
  // that check and still reaches the menu.
  EXPECT_FALSE(table.UpdateEditCommands(0x1C, VStr<255>("Undo Paste"), VStr<255>("Redo"), 0));
  EXPECT_EQ(NameOf(table.GetCommand(1)), "Undo Paste");
  EXPECT_EQ(undoMenu.log, "Undo Paste ");
  for (auto& control : controls) EXPECT_EQ(control->log, "");

  // The same bits with a mode still apply them (nothing differs, so nobody
  // is told); other bits with mode 0 apply as well.
  EXPECT_TRUE(table.UpdateEditCommands(0x1C, VStr<255>("Undo Paste"), VStr<255>("Redo"), 2));
  EXPECT_TRUE(table.UpdateEditCommands(0x7F, VStr<255>("Undo Paste"), VStr<255>("Redo"), 0));
  // Bit 0x20 was asked for, but there is no command 6 to enable, so it does not come back.
  EXPECT_EQ(table.GetEditCommandBits(), 0x5F);
  EXPECT_EQ(controls[0]->log, "on0 changed0 ");

  // Without edit commands only the answer changes.
  VCommandMgr empty(nullptr, 0);
  EXPECT_FALSE(empty.UpdateEditCommands(0, VStr<255>("u"), VStr<255>("r"), 0));
  // The result compares the bits asked for with those in force, here 0x7F with 0, so it is true
  // although no command exists to change.
  EXPECT_TRUE(empty.UpdateEditCommands(0x7F, VStr<255>("u"), VStr<255>("r"), 0));
  EXPECT_EQ(empty.GetEditCommandBits(), 0);
}

}  // namespace
