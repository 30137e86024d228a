/*
 * Gives every caller the same hook table, whose pointers start null.
 */
#include "language/commands/FormChoiceHooks.h"

namespace language::commands {

FormChoiceHooks& GetFormChoiceHooks() {
  static FormChoiceHooks hooks;
  return hooks;
}

}  // namespace language::commands
