#include "framework/ui/views/VCommand.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/VLong.h"
#include "framework/core/VUniString.h"

namespace {

using Log = std::vector<std::string>;

// A listener of a command that writes what it hears into the shared log and
// forgets its command when the command goes.
template <class Listener>
class LoggingListener : public Listener {
 public:
  LoggingListener(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
  void CommandGone(VCommand* command) override {
    if (command_ == command) command_ = nullptr;
  }
  VCommand* command_ = nullptr;

 protected:
  void Write(const std::string& what) { log_->push_back(name_ + ":" + what); }

 private:
  std::string name_;
  Log* log_;
};

// A control bound to a command.
class LoggingClient : public LoggingListener<VCommandClient> {
 public:
  using LoggingListener::LoggingListener;
  void SetChanged(SInt32 mode) override { Write(std::to_string(mode)); }
  void SetCommandEnabled(bool enabled, SInt32 mode) override {
    Write((enabled ? "on" : "off") + std::to_string(mode));
  }
};

class LoggingMenu : public LoggingListener<VCommandMenu> {
 public:
  using LoggingListener::LoggingListener;
  void CommandChanged(VCommand* command) override { Write(std::to_string(command->GetNumber())); }
};

class CommandTest : public FrameworkTest {};

// A group command 10 with members 11, 12, 13, each with one bound control.
struct Group {
  explicit Group(Log* log) {
    group = std::make_unique<VCommand>(10, VStr<255>("Align"), true);
    for (SInt32 n = 11; n <= 13; ++n) {
      members.push_back(std::make_unique<VCommand>(n));
      members.back()->JoinGroup(group.get());
      clients.push_back(
          std::make_unique<LoggingClient>(std::string("m").append(std::to_string(n)), log));
      members.back()->AddClient(clients.back().get());
    }
  }
  std::vector<SInt32> Values() const {
    std::vector<SInt32> out;
    for (const auto& m : members) out.push_back(m->GetLongValue());
    return out;
  }
  // Declared first so the controls outlive the commands they are bound to.
  std::vector<std::unique_ptr<LoggingClient>> clients;
  std::unique_ptr<VCommand> group;
  std::vector<std::unique_ptr<VCommand>> members;
};

TEST_F(CommandTest, AGroupValueMarksItsMembers) {
  Log log;
  Group g(&log);
  g.group->SetLongValue(nullptr, 12, 0);
  EXPECT_EQ(g.Values(), (std::vector<SInt32>{0, 1, 0}));
  EXPECT_EQ(g.group->GetLongValue(), 12);
  g.group->SetLongValue(nullptr, kCommandGroupAllMarked, 0);
  EXPECT_EQ(g.Values(), (std::vector<SInt32>{2, 2, 2}));
  // The members' controls are not told by the group.
  EXPECT_TRUE(log.empty());
}

TEST_F(CommandTest, ChoosingAMemberClearsTheOthersAndSetsTheGroup) {
  struct Case {
    const char* what;
    SInt32 value;
    std::vector<SInt32> members;
    SInt32 group;
  };
  const Case cases[] = {
      {"member 13 chosen", 1, {0, 0, 1}, 13},
      {"any non-zero value stores 1", 5, {0, 0, 1}, 13},
  };
  for (const Case& c : cases) {
    Log log;
    Group g(&log);
    g.members[0]->SetLongValue(nullptr, 1, 0);
    log.clear();
    g.members[2]->SetLongValue(nullptr, c.value, 0);
    EXPECT_EQ(g.Values(), c.members) << c.what;
    EXPECT_EQ(g.group->GetLongValue(), c.group) << c.what;
    // The other members' controls hear of it with mode 1.
    EXPECT_NE(std::find(log.begin(), log.end(), "m11:1"), log.end()) << c.what;
    EXPECT_NE(std::find(log.begin(), log.end(), "m12:1"), log.end()) << c.what;
  }
  // Clearing a member changes it alone.
  Log log;
  Group g(&log);
  g.members[2]->SetLongValue(nullptr, 1, 0);
  g.members[2]->SetLongValue(nullptr, 0, 0);
  EXPECT_EQ(g.Values(), (std::vector<SInt32>{0, 0, 0}));
  EXPECT_EQ(g.group->GetLongValue(), 13);
}

TEST_F(CommandTest, APlainLongValueTellsEveryControlButTheSenderThenTheMenus) {
  Log log;
  LoggingClient a("a", &log), b("b", &log);
  LoggingMenu menu("menu", &log);
  VCommand command(5, VStr<255>("Bold"), false);
  command.AddClient(&a);
  command.AddClient(&b);
  command.AddClient(&a);  // bound once only
  command.AddMenu(&menu);

  command.SetLongValue(&a, 1, 2);
  EXPECT_EQ(log, (Log{"b:2", "menu:5"}));
  log.clear();
  command.SetLongValue(&a, 1, 2);
  EXPECT_TRUE(log.empty()) << "the same value tells nobody";

  command.SetEnabled(true, 1);
  EXPECT_TRUE(log.empty()) << "the same flag tells nobody";
  command.SetEnabled(false, 1);
  EXPECT_EQ(log, (Log{"a:off0", "b:off0", "a:1", "b:1", "menu:5"}));
}

TEST_F(CommandTest, SetValueTellsBeforeAndWithAModeAfterAndOwnsAsAsked) {
  const std::pair<SInt32, size_t> modes[] = {{0, 1}, {1, 2}};
  for (const auto& [mode, tells] : modes) {
    Log log;
    LoggingClient client("c", &log);
    VCommand command(7);
    command.AddClient(&client);
    VLong mine(4);
    command.SetValue(nullptr, &mine, false, mode);
    EXPECT_EQ(log.size(), tells) << mode;
    // A clone was kept: the caller's value stays the caller's.
    EXPECT_NE(command.GetValue(), &mine);
    EXPECT_EQ(command.GetLongValue(), 4);
  }
  VCommand command(8);
  auto* adopted = new VLong(9);
  command.SetValue(nullptr, adopted, true, 0);
  EXPECT_EQ(command.GetValue(), adopted);  // deleted with the command
}

TEST_F(CommandTest, WithoutAValueAndWithStrings) {
  Log log;
  LoggingClient client("c", &log);
  VCommand command(3);
  EXPECT_EQ(command.GetLongValue(), 0);
  EXPECT_TRUE(command.IsValueNull());
  VStr<255> text("x");
  command.GetValueText(text);
  EXPECT_EQ(Raw(text), "");

  // A string too small for the new text is replaced by a copy of it.
  command.AddClient(&client);
  command.SetStringValue(nullptr, VStr<40>("short"), 0);
  const std::string sixty(60, 'z');
  command.SetStringValue(nullptr, VStr<255>(sixty.c_str()), 0);
  command.GetValueText(text);
  EXPECT_EQ(Raw(text), sixty);
  EXPECT_EQ(log.size(), 2u);
  command.SetStringValue(nullptr, VStr<255>(sixty.c_str()), 0);
  EXPECT_EQ(log.size(), 2u) << "the same text tells nobody";
  EXPECT_FALSE(command.IsValueNull());
}

TEST_F(CommandTest, NamesTargetsAndTheEnd) {
  Log log;
  LoggingClient client("c", &log);
  LoggingMenu menu("menu", &log);
  {
    VCommand command(4, VStr<255>("Open"), false);
    client.command_ = &command;
    menu.command_ = &command;
    command.AddClient(&client);
    command.AddMenu(&menu);
    command.SetName(VStr<255>("Open"));
    EXPECT_TRUE(log.empty());
    command.SetName(VStr<255>("Open..."));
    EXPECT_EQ(log, (Log{"menu:4"})) << "menus show the name, controls do not";

    // An owned target goes when replaced; a target not owned stays.
    auto* owned = new VLong(1);
    command.SetTarget(owned, false);
    VLong kept(2);
    command.SetTarget(&kept, true);   // deletes owned
    command.SetTarget(&kept, false);  // the same object: the flag stays
  }
  EXPECT_EQ(client.command_, nullptr);
  EXPECT_EQ(menu.command_, nullptr);
}

}  // namespace
