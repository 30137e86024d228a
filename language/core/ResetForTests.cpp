#include "language/core/ResetForTests.h"

#include "language/core/CommandCalls.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/CommandStandIns.h"
#include "language/core/DisplayFormats.h"
#include "language/core/Expressions.h"
#include "language/core/FieldOperands.h"
#include "language/core/InlineCommands.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/PluginCalls.h"
#include "language/core/PluginRoutines.h"
#include "language/core/RecordDeletion.h"
#include "language/core/RuntimeLookups.h"
#include "language/core/TokenizedCode.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "language/core/WatchItems.h"

namespace language {

void ResetForTests() {
  LangHooks() = LanguageHooks{};
  MethodCalls() = MethodCallGlobals{};
  ResetVariableAccessForTests();
  VariableRefErrorHooks() = VariableRefHooks{};
  // Method lines and stored method code.
  ResetTokenizedCodeForTests();
  GetMethodResourceHooks() = MethodResourceHooks{};
  ResetMethodLookupForTests();
  ResetPluginRoutinesForTests();
  DoubleByteFormats() = DoubleByteFormatSettings{};
  ResetCommandStandInsForTests();
  ResetExpressionsForTests();
  // Field operands and the runtime lookups' seams.
  ResetFieldOperandsForTests();
  GetRuntimeLookupHooks() = RuntimeLookupHooks{};
  ResetMethodCallsForTests();
  // Built-in command calls and their parameters.
  ResetCommandCallsForTests();
  ResetCommandParamsForTests();
  // The command dispatcher and the commands it carries out.
  ResetCommandDispatcherForTests();
  ResetInlineCommandsForTests();
  // Plug-in calls and record deletion.
  ResetPluginCallsForTests();
  ResetRecordDeletionForTests();
  // The method tokenizer.
  ResetMethodTokenizerForTests();
  // The watch items' id registry.
  ResetWatchItemsForTests();
}

}  // namespace language
