// Hierarchical lists nested as deep as a method builds them, in the running
// server: a list of 20,000 levels of attached sublists, all expanded, is
// counted, laid out in rows, copied and disposed without the method's
// process running out of stack.
#include <gtest/gtest.h>

#include <string>

#include "app/MethodsServerForTests.h"

namespace {

class HierarchicalListNestingServerTest : public apptest::MethodsServerFixture {};

TEST_F(HierarchicalListNestingServerTest, ListsNestedDeepAreCountedRowedCopiedAndFreed) {
  ServeSampleWithForms();
  RunToItsEnd("HListDeepNesting");
  const struct {
    const char* variable;
    const char* value;
  } expected[] = {
      {"<>vDeepItems", "20001"},
      {"<>vDeepRows", "20001"},  // every level expanded: one row each
      {"<>vDeepCopyRows", "20001"},
      {"<>vDeepestValid", "false"},  // the clear with `*` took every level
      {"<>vDeepTopValid", "false"},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(Value(e.variable), std::string(e.value) + "\n") << e.variable << "\n" << Log();
  }
}

}  // namespace
