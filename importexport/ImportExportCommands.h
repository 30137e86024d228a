// The six commands that import or export a table's records in delimited
// text, DIF or SYLK with the table's current forms for their columns and no
// settings block: 84 IMPORT DIF, 85 IMPORT SYLK, 167 IMPORT TEXT, 86 EXPORT
// DIF, 87 EXPORT SYLK, 168 EXPORT TEXT. Every number passes its mode (the
// family table's constant) to one routine.
//
// Parameters: [table;] document name. Without a table (none given, no
// default table) runtime error 5 and nothing moves. A bare name lies in the
// database's folder, a full path is taken as it stands; an empty name asks
// the file dialog, which the daemon cancels. OK and DOCUMENT are published
// after every run.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "platform/MacTypes.h"

// The modes of the six numbers.
enum : SInt32 {
  kImportSylkMode = 2,  // 85
  kImportDifMode = 3,   // 84
  kImportTextMode = 4,  // 167
  kExportSylkMode = 5,  // 87
  kExportDifMode = 6,   // 86
  kExportTextMode = 7,  // 168
};

// The routine registered for 84 to 87, 167 and 168.
void ImportExportByFormatCommand(language::CommandArgs* args,
                                 const language::CommandConstants& constants);

// Exports the table's current selection to the document in the format;
// the process's OK value says whether a document was written.
void ExportRecordsCommand(ConstStr255Param documentName, SInt16 table, UInt8 format);
// Imports the document into the table; the process's OK value says whether
// the run succeeded.
void ImportRecordsCommand(ConstStr255Param documentName, SInt16 table, UInt8 format);
