// The error reporters. Whatever subsystem detects a failure while it works
// for a process reports it here: the code is recorded where the language and
// the caller look for it (LanguageErrorCode and, while a method runs, the
// process's method error word) and, while error dialogs are on, the runtime
// error dialog shows four lines: what failed, where, the code's text, and a
// detail. Some reporters also feed the data file's damage registers.
//
// The server shows these dialogs only while the database opens (the opening
// process turns them on and off again); afterwards reporters only record.
// Reporters never fail: the code is recorded whatever the dialog does.
//
// Texts come from the application's 'STR#' lists; the dialog itself, the
// damage registers and the repairs belong to other subsystems and are
// reached through ErrorReportingServices. Without a dialog host a dialog is
// written to the log and answered "cancel", so nothing is repaired or removed
// without a person agreeing.
#pragma once

#include <string>

#include "platform/MacTypes.h"
#include "platform/ProcessGlobals.h"

namespace shell {

// The pending language error; kept per process with the other globals.
inline SInt16& LanguageErrorCode() { return platform::gProcessGlobals.languageError; }

struct ErrorReportingState {
  UInt8 errorDialogsOn = 0;
  UInt8 recordConversionFlag = 0;
  SInt16 databaseOpeningProcess = 0;
};
ErrorReportingState& ErrorReports();

// What the runtime error dialog is asked to show and what came back.
struct ErrorDialogRequest {
  const char* form;      // "ErrorAction", "ErrorAction1", "ErrorRuntime" or "ErrorRuntime1"
  std::string lines[4];  // "Mess0" .. "Mess3", Mac Roman
};
struct ErrorDialogAnswer {
  bool accepted = false;
  bool endedByAdd = false;  // the "bAdd" object: add data segments
};

// Installed nowhere yet: the headless server shows no dialog. Empty: a
// dialog is not shown (not accepted), the names are empty, and damage is not
// noted or repaired here.
struct ErrorReportingServices {
  ErrorDialogAnswer (*runErrorDialog)(const ErrorDialogRequest&) = nullptr;
  // The compiled-code host's message dialog ("MessageComp").
  void (*runMessageDialog)(const std::string lines[3]) = nullptr;
  // The table's name (1-based) and the name of the running process's
  // current index, as the dialog lines show them.
  void (*tableName)(SInt16 table, StringPtr out) = nullptr;
  void (*currentIndexName)(StringPtr out) = nullptr;
  // Damage registers and repairs of the data file.
  void (*noteDamagedIndex)() = nullptr;
  void (*noteDamagedRecord)(SInt16 table, SInt32 record) = nullptr;
  void (*removeDamagedRecord)(SInt16 table, SInt32 record) = nullptr;
  void (*markCurrentIndexDamaged)() = nullptr;
  // The data segments dialog offered by "bAdd"; adds segments and rewrites
  // the segment table when confirmed.
  void (*editDataSegments)() = nullptr;
};
ErrorReportingServices& CurrentErrorReportingServices();

// The runtime error dialog; true when the user accepted it. Skipped (false)
// inside a program dialog's context and for a process serving a web request.
bool ShowErrorDialog(ConstStr255Param line1, ConstStr255Param line2, ConstStr255Param line4,
                     SInt16 code);

void ShowErrorMessage(SInt16 index, SInt16 code);
void ShowFileErrorMessage(SInt16 index, SInt16 code, ConstStr255Param fileName);
void ReportFileError(SInt16 index, SInt16 code, ConstStr255Param fileName);
void ReportCommandError(SInt16 index, SInt16 code);
void ReportVariableError(SInt16 index, SInt16 code);
void ReportExternalCallError(SInt16 index, SInt16 code, ConstStr255Param detail);
void ReportXmlCommandError(SInt16 index, SInt16 code, ConstStr255Param detailOrNull);
void ReportDataFileError(SInt16 index, SInt16 code, SInt16 table, SInt32 record, bool alreadyNoted);
// Records the code as every reporter above does (the method error word while
// a method runs, and LanguageErrorCode), showing nothing: for an error the
// report shows under one code and the method knows by another.
void RecordErrorCode(SInt16 code);
void ReportConversionError(SInt16 index, SInt16 code, SInt16 table, SInt32 record,
                           ConstStr255Param fieldName);
void ReportRecordLoadError(SInt16 index, SInt16 code, SInt16 table, SInt32 record);
void ReportRecordReadError(SInt16 index, SInt16 code, SInt16 table, SInt32 record);
void ReportIndexPageError(SInt16 index, SInt16 code, bool withPageLine);
// The SQL state is a zero-terminated string; a 9902-9911 message goes into
// the message handle too.
void ReportOdbcError(SInt16 code, Handle message, const char* sqlState, SInt32 nativeError);
void ReportXsltError(bool failed, Handle message, SInt32 line, SInt32 column);
void ReportSoapClientError(SInt16 index, SInt16 code, const void* text, SInt32 length,
                           Handle message);
void ReportLanguageError(SInt16 code, ConstStr255Param text);
void ReportLanguageErrorCode(SInt16 code, ConstStr255Param textOrNull);
void ReportLogError(SInt16 code);
// A form that cannot be used (missing, refused to the user, damaged): the
// dialog shows the text (nil: none) with the code's message, one at a time;
// the code becomes the language error and, while a method runs, its
// negation the method's error word.
void ReportFormError(SInt16 code, ConstStr255Param textOrNull);

// The compiled-code host's message: a code of 0 or more also records
// -20000 - code in LanguageErrorCode.
void ShowMessageComp(SInt16 code, ConstStr255Param textOrNull, SInt32 number);

// Clears the reporters' guards (tests, a new session).
void ResetErrorReporting();

}  // namespace shell
