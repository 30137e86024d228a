/*
 * Builds token lines by hand with LineBuilder and runs both line checks on them against a small
 * command syntax installed for each test. One test compares the kinds of faults found over a table
 * of lines, then looks at the details of single faults. The other collects variable names from two
 * lines into one vector. The argument limits expected here come from the syntax that SetUp
 * installs, so a change there changes the expected faults.
 */
#include "language/core/MethodLineChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/core/CommandCalls.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/SyntaxLayout.h"

namespace language {
namespace {

using test::LineBuilder;

constexpr SInt16 kTwoAtMost = 5;  // a text and an optional number
constexpr SInt16 kNone = 6;       // no arguments
constexpr SInt16 kRepeated = 7;   // any number of variables

class MethodLineChecksTest : public test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    // The base fixture is set up first, and a failed install ends the test here, before its body
    // runs.
    ASSERT_TRUE(InstallCommandSyntax(BuildCommandSyntax({
        {kTwoAtMost, {SyntaxEntry{3, -1, 0, 0, 1, 2, -1}, SyntaxEntry{1, -1, 1, 2, 1, -1, -1}}},
        {kNone, {}},
        {kRepeated, {SyntaxEntry{11, -1, 1, 1, 1, -1, -1}}},
    })));
  }
  void TearDown() override {
    ResetCommandCallsForTests();
    ProcessLanguageFixture::TearDown();
  }
  // Stands in for the names that methods give a value: vGiven may be followed by a parenthesis,
  // while Bogus may not.
  static bool Known(const std::string& name) { return name == "vGiven"; }
};

TEST_F(MethodLineChecksTest, ArgumentsPastTheLastParameterAndCallsOfNothingAreFound) {
  // `build` is a plain function pointer, so the lambdas below cannot capture; they can still use
  // the command numbers because those are constexpr.
  struct Case {
    const char* name;
    void (*build)(LineBuilder&);
    std::vector<LineFault::Kind> faults;
  } const cases[] = {
      {"as the syntax takes",
       [](LineBuilder& l) { l.Command(kTwoAtMost).Open().Text("a").Sep().Long(1).Close(); },
       {}},
      {"one past the last",
       [](LineBuilder& l) {
         // Two separators make three arguments, one more than the two allowed.
         l.Command(kTwoAtMost).Open().Text("a").Sep().Long(1).Sep().Long(2).Close();
       },
       {LineFault::Kind::kTooManyArguments}},
      {"separators inside an inner call and an element are its own",
       [](LineBuilder& l) {
         // The outer call has one separator of its own and so two arguments. Counting the inner
         // call's separator as well would give three and a false fault.
         l.Command(kTwoAtMost).Open().Command(kTwoAtMost).Open().Text("a").Sep().Long(1).Close();
         l.Sep().Var("a").Brace().Long(2).EndBrace().Close();
       },
       {}},
      {"an inner call with too many",
       [](LineBuilder& l) {
         // The inner call is given three arguments, the outer one just a single argument, so one
         // fault is expected.
         l.Command(kTwoAtMost).Open().Command(kTwoAtMost).Open().Text("a").Sep().Long(1);
         l.Sep().Long(2).Close().Close();
       },
       {LineFault::Kind::kTooManyArguments}},
      {"a command that takes none, given one",
       [](LineBuilder& l) { l.Command(kNone).Open().Long(1).Close(); },
       {LineFault::Kind::kTooManyArguments}},
      {"a command that takes none, alone", [](LineBuilder& l) { l.Command(kNone); }, {}},
      {"a repeated parameter",
       [](LineBuilder& l) {
         // Three arguments pass because a repeated parameter sets no upper bound.
         l.Command(kRepeated).Open().Var("a").Sep().Var("b").Sep().Var("c").Close();
       },
       {}},
      {"a name that calls nothing",
       [](LineBuilder& l) { l.Var("Bogus").Open().Long(5).Close(); },
       {LineFault::Kind::kUnknownCall}},
      {"a variable given a value, then a factor",
       [](LineBuilder& l) { l.Var("vGiven").Open().Long(5).Close(); },
       {}},
      {"a method call", [](LineBuilder& l) { l.Method("Mine").Open().Long(5).Close(); }, {}},
      {"a plug-in call", [](LineBuilder& l) { l.Plugin("Twice").Open().Long(5).Close(); }, {}},
  };
  for (const Case& c : cases) {
    LineBuilder line;
    c.build(line);
    std::vector<LineFault::Kind> found;
    for (const LineFault& f : CheckMethodLine(line.Get(), &Known)) found.push_back(f.kind);
    EXPECT_EQ(found, c.faults) << c.name;
  }
  LineBuilder line;
  // Three separators make four arguments, yet the call yields one fault carrying the count, not
  // one for each extra argument.
  line.Command(kTwoAtMost).Open().Text("a").Sep().Long(1).Sep().Long(2).Sep().Long(3).Close();
  const std::vector<LineFault> faults = CheckMethodLine(line.Get(), &Known);
  // Asserted, not just expected, because the lines below index the first element.
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].command, kTwoAtMost);
  EXPECT_EQ(faults[0].given, 4);
  EXPECT_EQ(faults[0].most, 2);
  LineBuilder call;
  call.Var("Bogus").Open().Long(5).Close();
  EXPECT_EQ(CheckMethodLine(call.Get(), &Known).at(0).name, "Bogus");
}

TEST_F(MethodLineChecksTest, VariablesGivenAValueAreTheAssignedAndTheWholeArguments) {
  LineBuilder assigned;
  // vRead stands after the assignment and is followed by an operator, so it is read and not
  // collected.
  assigned.Var("vA").Assign().Var("vRead").Op(1).Long(1);
  LineBuilder arguments;
  // vC is left out since a brace follows it; vB and vD each stand between a parenthesis and a
  // separator, in either order.
  arguments.Command(kRepeated).Open().Var("vB").Sep().Var("vC").Brace().Long(1).EndBrace().Sep();
  arguments.Var("vD").Close();
  std::vector<std::string> names;
  CollectGivenVariables(assigned.Get(), &names);
  // The second call appends to the same vector, so vA from the first line has to survive.
  CollectGivenVariables(arguments.Get(), &names);
  EXPECT_EQ(names, (std::vector<std::string>{"vA", "vB", "vD"}));
}

}  // namespace
}  // namespace language
