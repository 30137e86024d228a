// The printing commands: printing a table's selection or current record
// through its output form (60, 71), as labels (39), page-by-page printing (PAGE BREAK 6, RUN PRINT
// DIALOGS 106), what form methods read and set while a form prints (PRINTED BREAK LEVEL 101,
// SUBTOTAL 97, BREAK LEVEL 302, ACCUMULATE 303, the vertical print position 702, the markers 708
// and 709), and the printable area and margins (703, 710, 711).
//
// The printing itself is done above the language, reached through
// PrintingHooks (PrintingHooks.h). Commands that act on a running
// page-by-page job do nothing in a process that does not hold the printer.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The modes of Command39 (the dispatcher's constant).
enum : SInt32 {
  kPrintSelectionMode = 0,  // 60
  kPrintRecordMode = 1,     // 71
  kPrintLabelsMode = 2,     // 39
};

// Runtime errors of the printing commands.
enum : SInt16 {
  kErrAlreadyPrinting = -3,
  kErrNotPrintingBreakLevel = -4,
  kErrNotPrintingSubtotal = -7,
  kErrPrintFieldUnresolved = 28,
  kErrPrintFieldNotNumeric = 2,
  kErrNotInPrintingFormMethod = 71,
  kErrPrintSessionCommand = 46,  // a print session error, with the error
};

void Command39(CommandArgs* args, const CommandConstants& constants);
void Command6(CommandArgs* args, const CommandConstants& constants);
void Command106(CommandArgs* args, const CommandConstants& constants);
void Command101(CommandArgs* args, const CommandConstants& constants);
void Command97(CommandArgs* args, const CommandConstants& constants);
void Command302(CommandArgs* args, const CommandConstants& constants);
void Command303(CommandArgs* args, const CommandConstants& constants);
void Command702(CommandArgs* args, const CommandConstants& constants);
void Command703(CommandArgs* args, const CommandConstants& constants);
void Command708(CommandArgs* args, const CommandConstants& constants);
void Command709(CommandArgs* args, const CommandConstants& constants);
void Command710(CommandArgs* args, const CommandConstants& constants);
void Command711(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
