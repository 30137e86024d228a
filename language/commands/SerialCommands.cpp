#include "language/commands/SerialCommands.h"

#include <string>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "framework/system/VSystem.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

// STR# 91: "An array or a list cannot be enlarged."
constexpr SInt16 kSerialListFillingItem = 62;

}  // namespace

void Command909(CommandArgs* args, const CommandConstants&) {
  if (args->count != 2) {
    SetOK(0);
    return;
  }
  std::vector<SInt32> numbers;
  std::vector<std::string> paths;
  // A machine whose port list cannot be read has no ports to offer.
  if (!VSystem::ListSerialPorts(&numbers, &paths)) {
    numbers.clear();
    paths.clear();
  }
  const SInt32 count = SInt32(paths.size());
  LastFileError() = noErr;

  bool filled = false;
  LangValue indexes;
  if (!PrepareNumberArrayArgument(*args, 1, count, &indexes)) {
    for (SInt32 k = 0; k < count; ++k) SetArrayNumberElement(&indexes, k + 1, numbers[size_t(k)]);
    StoreArrayArgument(*args, 1, &indexes);
    filled = true;
  } else if (LastFileError() != noErr && shell::LanguageErrorCode() == 0) {
    // An array the variable keeps may still share its storage: the variable
    // owns it, nothing is released.
    indexes = LangValue{};
    PreviousValue() = LangValue{};
    ReportMemoryFailure(kSerialListFillingItem);
  }
  if (shell::LanguageErrorCode() != 0) return;

  // A path too long for an element would name another device: its element
  // is left empty.
  if (!StoreTextListArgument(*args, 2, paths, kSerialListFillingItem)) filled = false;
  if (shell::LanguageErrorCode() == 0) SetOK(filled ? 1 : 0);
}

void RegisterSerialCommands() { RegisterCommandRoutine(909, Command909); }

}  // namespace language::commands
