// The four commands that move records under a settings block a method keeps
// in a BLOB: 665 IMPORT DATA and 666 EXPORT DATA between a table and a
// document, 880 IMPORT ODBC and 881 EXPORT ODBC between a table and a table
// of the process's ODBC connection.
//
// Arguments: name; settings BLOB or *; optional *. The name alone, a star
// in second or third place, or an empty name is refused with runtime error
// 67 (a server shows no dialog). A BLOB of zero bytes runs with neither the
// saved nor the default column bindings; no BLOB at all binds the columns
// to the table's fields in order. After an import the variable holds the
// settings as they stood after the run; an export leaves it as it was.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "platform/MacTypes.h"

// Runtime error of a call that would need a person to choose the settings.
constexpr SInt16 kSavedSettingsManualError = 67;

// The operations: name (document, or ODBC table), the settings handle
// (null: none) and the manual flag. False when the call was refused (67,
// no ODBC driver manager) or the settings in the handle could not be read
// (imports); true otherwise, also when nothing moved: OK tells that.
bool RunImportDataCommand(ConstStr255Param name, Handle settings, bool manual);
bool RunExportDataCommand(ConstStr255Param name, Handle settings, bool manual);
bool RunODBCImportCommand(ConstStr255Param name, Handle settings, bool manual);
bool RunODBCExportCommand(ConstStr255Param name, Handle settings, bool manual);

// The routine registered for 665, 666, 880 and 881 (told apart by number).
void SavedSettingsCommand(language::CommandArgs* args, const language::CommandConstants& constants);
