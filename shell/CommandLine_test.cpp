/*
 * Checks the command-line parser and the usage text with tables of argument lists. Each row is
 * parsed into a fresh CommandLine, its result is compared, and the fields are compared only when
 * the parse succeeded. Serving runs and --check runs have separate tables, because a check accepts
 * fewer options and its rows need fewer expected values.
 */
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  std::vector<std::string> args;
  shell::CommandLineResult result;
  bool service;
  // These and service count only in rows that expect kOk; in the other rows their values are not
  // looked at.
  std::string user, group, data, structure;
};

TEST(CommandLine, ParsesEveryForm) {
  using R = shell::CommandLineResult;
  const Case cases[] = {
      {{"q7server", "db.Q7B"}, R::kOk, false, "", "", "", "db.Q7B"},
      {{"q7server", "db.Q7B", "-s"}, R::kOk, true, "", "", "", "db.Q7B"},
      {{"q7server", "-s", "db.Q7B"}, R::kOk, true, "", "", "", "db.Q7B"},
      {{"q7server", "-u", "q7", "-g", "staff", "-d", "/data/db.Q7D", "/db/db.Q7B"},
       R::kOk,
       false,
       "q7",
       "staff",
       "/data/db.Q7D",
       "/db/db.Q7B"},
      {{"q7server", "-h"}, R::kHelp, false, "", "", "", ""},
      {{"q7server", "db.Q7B", "-h"}, R::kHelp, false, "", "", "", "db.Q7B"},
      {{"q7server"}, R::kError, false, "", "", "", ""},
      {{"q7server", "-s"}, R::kError, true, "", "", "", ""},
      {{"q7server", "-x", "db.Q7B"}, R::kError, false, "", "", "", ""},
      {{"q7server", "db.Q7B", "-u"}, R::kError, false, "", "", "", "db.Q7B"},
      {{"q7server", "a.Q7B", "b.Q7B"}, R::kError, false, "", "", "", "a.Q7B"},
  };
  for (const Case& c : cases) {
    shell::CommandLine cl;
    std::string error;
    const auto r = shell::ParseCommandLine(c.args, &cl, &error);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(r, c.result) << joined;
    // An error text must be there exactly when the result is kError, so kHelp has to leave it
    // empty too.
    EXPECT_EQ(r == R::kError, !error.empty()) << joined;
    // A parse that stops early leaves the fields partly filled: "db.Q7B -u" fails with its
    // structure path already set.
    if (r != R::kOk) continue;
    EXPECT_EQ(cl.service, c.service) << joined;
    EXPECT_EQ(cl.userName, c.user) << joined;
    EXPECT_EQ(cl.groupName, c.group) << joined;
    EXPECT_EQ(cl.dataPath, c.data) << joined;
    EXPECT_EQ(cl.structurePath, c.structure) << joined;
  }
}

TEST(CommandLine, UsageNamesTheProgram) {
  EXPECT_EQ(shell::UsageText("/opt/q7server"),
            "usage: /opt/q7server [-h] [-u username] [-g groupname] [-d data_path] structure_path "
            "[-s]\n       /opt/q7server --check structure_or_data_path\n");
}

// --check names the database (a structure or a data file, -d naming the
// data file of a structure) and takes no option of a serving run.
TEST(CommandLine, CheckNamesTheDatabaseAlone) {
  using R = shell::CommandLineResult;
  struct CheckCase {
    std::vector<std::string> args;
    R result;
    std::string data, structure;
  };
  // The parser applies the rule against other options after reading the whole line, so -s behind
  // the path fails just as -u before it does. A data file given without -d lands in structurePath,
  // as "db.Q7D" does.
  const CheckCase cases[] = {
      {{"q7server", "--check", "db.Q7B"}, R::kOk, "", "db.Q7B"},
      {{"q7server", "db.Q7D", "--check"}, R::kOk, "", "db.Q7D"},
      {{"q7server", "--check", "-d", "d.Q7D", "db.Q7B"}, R::kOk, "d.Q7D", "db.Q7B"},
      {{"q7server", "--check"}, R::kError, "", ""},
      {{"q7server", "--check", "db.Q7B", "-s"}, R::kError, "", ""},
      {{"q7server", "--check", "-u", "q7", "db.Q7B"}, R::kError, "", ""},
  };
  for (const CheckCase& c : cases) {
    shell::CommandLine cl;
    std::string error;
    EXPECT_EQ(shell::ParseCommandLine(c.args, &cl, &error), c.result) << c.args.back();
    if (c.result != R::kOk) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_TRUE(cl.check);
    EXPECT_EQ(cl.dataPath, c.data);
    EXPECT_EQ(cl.structurePath, c.structure);
  }
}

}  // namespace
