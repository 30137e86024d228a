// What an import says when it cannot take a document or some of its values.
//
// A document no reader takes, one that breaks off or is damaged, and one that
// cannot be opened (missing, say) stop the calling method with a runtime
// error, OK 0 and nothing imported; the log line names the document, the
// format, the byte at which it stopped being of the format, what was expected
// there and what to do. A value that does not convert to its field's kind
// leaves the field empty, and the import goes on: one log line per import
// counts them and names the first places.
#pragma once

#include <string>

#include "importexport/IE.h"

// The format's name as the progress messages give it ("DIF", "XML").
std::string ImportFormatName(UInt8 format);

// Reports a refused document: the log line and the runtime error of the
// refusal's code.
void ReportRefusedImport(ConstStr255Param documentPath, UInt8 format, const IE_Refusal& refusal);

// Reports a document the import cannot open: the log line and the file error.
void ReportUnopenedImport(ConstStr255Param documentPath, OSErr err);

// Logs the values of a finished import that did not convert, when there are
// any; `table` names the table they were imported into.
void LogBadImportValues(ConstStr255Param documentPath, const std::string& table,
                        const IE_BadValues& bad);
