/*
 * Turns what went wrong in an import into log lines and file errors. While a document is read,
 * Refuse and NoteBadValue only store what they are told in the reader's refusal and badValues. The
 * free functions later format such records: a refused or unopened document gives an error line and
 * a reported file error, while values that did not convert give one warning and raise nothing.
 */
#include "importexport/ImportRefusals.h"

#include <algorithm>
#include <string>

#include "importexport/IE_Field.h"
#include "importexport/IE_Settings.h"
#include "language/commands/BlobVariableCommands.h"
#include "platform/Log.h"
#include "shell/ErrorReporting.h"
#include "shell/InitApplication.h"

namespace {

// The places of bad values a log line names; the count says the rest.
constexpr size_t kBadValuePlaces = 5;

std::string PathText(ConstStr255Param path) {
  if (path == nullptr) return {};
  return platform::LogTextFromStructure(
      std::string_view(reinterpret_cast<const char*>(path + 1), path[0]));
}

}  // namespace

std::string ImportFormatName(UInt8 format) {
  // Formats count from 0 and list items from 1: format 2 takes item 3.
  const std::string name = shell::ApplicationStringText(431, SInt16(format + 1));
  return name.empty() ? "format " + std::to_string(format) : name;
}

void ReportRefusedImport(ConstStr255Param documentPath, UInt8 format, const IE_Refusal& refusal) {
  // A refusal that carries no code is reported as a damaged document.
  const SInt16 code = refusal.code != 0 ? refusal.code : kIEDamagedDocument;
  std::string line = "import refused: the document \"" + PathText(documentPath) + "\" ";
  // Running out of data counts as recognised here, so a cut-short document gets the advice to copy
  // it again, not to change its format.
  line += refusal.recognised || code == kIEEndOfData ? "is not a whole " : "is not a ";
  line += ImportFormatName(format) + " document";
  // A negative offset means no position is known, and the line leaves it out.
  if (refusal.offset >= 0) line += ": at byte " + std::to_string(refusal.offset);
  if (!refusal.expected.empty()) line += ", expected " + refusal.expected;
  line += "; nothing was imported (error " + std::to_string(code) + "). ";
  line += refusal.recognised || code == kIEEndOfData
              ? "The document is damaged or cut short: copy or export it whole again."
              : "Save it in the format the import reads it as (named by the document's "
                "extension or the saved settings), or give it the extension of its own format.";
  platform::Log(platform::LogLevel::kError, line);
  shell::ReportFileError(language::commands::kDocumentReadItem, code, documentPath);
}

void ReportUnopenedImport(ConstStr255Param documentPath, OSErr openError) {
  // The framework's own file errors reach a method as the file system's.
  OSErr err = openError;
  // The mapped codes are negative, so no later test can match one again; other errors pass
  // unchanged.
  if (err == 203) err = dirFulErr;
  if (err == 204) err = wPrErr;
  if (err == 211) err = fnfErr;
  platform::Logf(platform::LogLevel::kError,
                 "import refused: the document \"%s\" cannot be opened (file error %d); nothing "
                 "was imported. Check its name and that it is in the database's folder.",
                 PathText(documentPath).c_str(), int(err));
  shell::ReportFileError(language::commands::kDocumentReadItem, err, documentPath);
}

void LogBadImportValues(ConstStr255Param documentPath, const std::string& table,
                        const IE_BadValues& bad) {
  if (bad.count == 0) return;
  std::string line = "import from \"" + PathText(documentPath) + "\" into [" +
                     platform::LogTextFromStructure(table) + "]: " + std::to_string(bad.count) +
                     (bad.count == 1 ? " value" : " values") +
                     " did not convert to the field's kind and were left empty: ";
  for (size_t i = 0; i < bad.places.size(); ++i) line += (i > 0 ? "; " : "") + bad.places[i];
  // The count can exceed the places kept: 7 bad values name 5 and end in "; ...".
  if (SInt32(bad.places.size()) < bad.count) line += "; ...";
  platform::Log(platform::LogLevel::kWarning, line);
}

// Callers get their own result back, but the stored code is narrowed to end of data or damaged
// document.
SInt16 IE::Refuse(SInt16 result, SInt32 offset, std::string expected, bool recognised) {
  refusal.code = result == kIEEndOfData ? kIEEndOfData : kIEDamagedDocument;
  refusal.offset = offset;
  refusal.expected = std::move(expected);
  refusal.recognised = recognised;
  // Rewinds the stream, so the next read starts at the document's first byte.
  if (inputStream != nullptr) inputStream->SetPos(0);
  return result;
}

void IE::NoteBadValue(SInt32 element, const IE_Field* column, ConstStr255Param text) {
  // Counted before the limit is tested, so the total stays exact once the places are full.
  ++badValues.count;
  if (badValues.places.size() >= kBadValuePlaces) return;
  SInt32 columnNumber = 1;
  for (const IE_Field* c = settings != nullptr ? settings->importColumns : nullptr;
       c != nullptr && c != column; c = c->next)
    ++columnNumber;
  // Elements count from 0 within a chunk: chunkStart 100 and element 4 give record 105.
  const SInt32 record = (chunkStart == kIENoChunk ? 0 : chunkStart) + element + 1;
  badValues.places.push_back("record " + std::to_string(record) + ", column " +
                             std::to_string(columnNumber) + ": \"" +
                             platform::LogTextFromStructure(std::string_view(
                                 reinterpret_cast<const char*>(text + 1), text[0])) +
                             "\"");
}
