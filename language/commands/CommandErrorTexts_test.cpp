// Every language error and data file code the command families raise is
// shown and logged with a text of the pack, never as a bare number.
#include <gtest/gtest.h>

#include "language/commands/CommandTestSupport.h"
#include "language/commands/RecordCommands.h"
#include "language/core/RuntimeErrors.h"

namespace language::commands {
namespace {

using CommandErrorTextsTest = test::PackCommandFixture;

// The messages come from the resource file named by Q7_RESOURCE_FILE, which the fixture opens
// before the test; without that file the set-up fails and no code is checked.
TEST_F(CommandErrorTextsTest, EveryErrorTheCommandsRaiseHasAText) {
  // The list is kept by hand and nothing ties it to the command routines: a code newly raised by a
  // command is covered only once it is added here. SInt16 also holds the negative data file code.
  const SInt16 codes[] = {1,
                          2,
                          3,
                          5,
                          6,
                          7,
                          10,
                          16,
                          17,
                          18,
                          19,
                          22,
                          25,
                          26,
                          28,
                          36,
                          39,
                          42,
                          48,
                          52,
                          53,
                          54,
                          56,
                          59,
                          61,
                          62,
                          63,
                          67,
                          73,
                          74,
                          75,
                          76,
                          77,
                          78,
                          79,
                          80,
                          kRecordNumberOutOfRangeCode,
                          -10600};
  // An expectation rather than an assertion, so one run names every code that lacks a text, not
  // just the first.
  for (const SInt16 code : codes)
    EXPECT_FALSE(RuntimeErrorMessage(code, 0, nullptr, 0).empty()) << code;
}

}  // namespace
}  // namespace language::commands
