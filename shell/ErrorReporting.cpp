/*
 * Builds the lines of error dialogs, shows them and records the error code for the running method.
 * A typical reporter fills Line objects from string lists, passes them through Dialog or
 * GuardedDialog to ShowErrorDialog, and then calls Record, whether or not a dialog appeared. The
 * work that belongs to higher layers, such as running the dialog or noting damage, goes through
 * the services in CurrentErrorReportingServices, and most are tested for presence before use. The
 * guards, the dialog reserve and the reporting state are shared by the whole process.
 */
#include "shell/ErrorReporting.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ErrorCodeText.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace shell {
namespace {

ErrorReportingState gReports;

enum Guard {
  kCommandGuard,
  kExternalCallGuard,
  kXmlCommandGuard,
  kOdbcGuard,
  kXsltGuard,
  kSoapClientGuard,
  kLanguageGuard,
  kLanguageCodeGuard,
  kFormGuard,
  kGuardCount
};
// Nonzero while that reporter's dialog is up. Each kind has its own slot, so a different reporter
// can still show its dialog meanwhile.
SInt16 gGuards[kGuardCount] = {};

// The engine's damage codes the reports tell apart (the engine defines them
// in engine/data/base/EngineErrors.h, which the shell may not include).
constexpr SInt16 kDamagedRecordAddress = -10500;
constexpr SInt16 kDamagedIndex = -10501;
constexpr SInt16 kDamagedRecord = -10502;
constexpr SInt16 kRecordNumberOutOfRange = -10503;
constexpr SInt16 kDamagedIndexPage = -10504;

// Size of the block kept between dialogs. It is freed just before a dialog runs, so that the
// memory is available to it, and allocated again afterwards; until the first dialog has ended
// there is none.
constexpr Size kDialogReserveBytes = 10000;
Handle gDialogReserve = nullptr;

constexpr SInt16 kFirstLines = 91;
constexpr SInt16 kFragments = 92;
constexpr SInt16 kXmlFirstLines = 93;
constexpr SInt16 kSoapFirstLines = 94;
constexpr SInt16 kFourthLines = 144;
// First-line item that is exchanged for kConversionReplacement while recordConversionFlag is set.
constexpr SInt16 kConversionIndex = 22;
constexpr SInt16 kConversionReplacement = 78;

// A length-prefixed string built up from pieces, at most 255 characters.
struct Line {
  Str255 text = {0};

  // Works on a copy of the piece, so cutting it to max leaves the caller's string alone.
  Line& Add(ConstStr255Param s, int max = 255) {
    Str255 piece;
    CopyPString(s, piece, 256);
    if (piece[0] > max) piece[0] = UInt8(max);
    InsertPString(piece, text, SInt16(text[0] + 1));
    return *this;
  }
  Line& Add(const char* s) {
    Str255 p;
    p[0] = UInt8(std::min<size_t>(std::strlen(s), 255));
    std::memcpy(p + 1, s, p[0]);
    return Add(p);
  }
  Line& Item(SInt16 list, SInt16 index) {
    Str255 s;
    GetIndString(s, list, index);
    return Add(s);
  }
  Line& Number(SInt32 n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", int(n));
    return Add(digits);
  }
  Line& Bytes(const void* bytes, SInt32 length, int max) {
    Str255 s;
    // Clamping keeps the length byte valid as long as max is at most 255. A length of zero or less
    // adds nothing, and bytes is then not read.
    s[0] = UInt8(std::clamp<SInt32>(length, 0, max));
    if (s[0] > 0) std::memcpy(s + 1, bytes, s[0]);
    return Add(s);
  }
};

const unsigned char kEmpty[1] = {0};

std::string ToText(ConstStr255Param s) { return std::string((const char*)s + 1, s[0]); }

// Records a code: the method error word while a method runs, then
// LanguageErrorCode.
void Record(SInt16 methodCode, SInt16 languageCode) {
  // The two words can differ in sign, which is why they are passed separately; without a running
  // method only LanguageErrorCode changes.
  taskuser* ctx = CurrentProcessRecord();
  if (ctx && ctx->methodRunning) ctx->methodError = methodCode;
  LanguageErrorCode() = languageCode;
}
void Record(SInt16 code) { Record(code, code); }

// Shows the dialog under a reporter's guard: only while error dialogs are on
// and the same reporter is not already showing one.
bool GuardedDialog(Guard guard, const Line& l1, const Line& l2, const Line& l4, SInt16 code) {
  if (!gReports.errorDialogsOn || gGuards[guard] != 0) return false;
  // Code 0 is stored as 1, because a zero would mark the guard as free while the dialog is still
  // up.
  gGuards[guard] = code != 0 ? code : 1;
  const bool accepted = ShowErrorDialog(l1.text, l2.text, l4.text, code);
  gGuards[guard] = 0;
  return accepted;
}

bool Dialog(const Line& l1, const Line& l2, const Line& l4, SInt16 code) {
  return gReports.errorDialogsOn && ShowErrorDialog(l1.text, l2.text, l4.text, code);
}

SInt16 FirstLineIndex(SInt16 index) {
  return index == kConversionIndex && gReports.recordConversionFlag ? kConversionReplacement
                                                                    : index;
}

// "table <name>[, record <n>]" for the second line.
Line TablePart(SInt16 table, SInt32 record) {
  // A negative record number leaves out the record part. Without a tableName service the name
  // stays empty.
  Line line;
  line.Item(kFragments, 7);
  Str255 name = {0};
  if (auto& f = CurrentErrorReportingServices().tableName) f(table, name);
  line.Add(name);
  if (record >= 0) {
    Line piece;
    piece.Item(kFragments, 8).Number(record);
    line.Add(piece.text, 80);
  }
  return line;
}

// Takes the place of the dialog when no runErrorDialog service is installed: the four lines go to
// the log, and the answer is a default one.
ErrorDialogAnswer LogDialog(const ErrorDialogRequest& r) {
  platform::Logf(platform::LogLevel::kError, "%s | %s | %s | %s", r.lines[0].c_str(),
                 r.lines[1].c_str(), r.lines[2].c_str(), r.lines[3].c_str());
  return ErrorDialogAnswer{};
}

}  // namespace

ErrorReportingState& ErrorReports() { return gReports; }

ErrorReportingServices& CurrentErrorReportingServices() {
  static ErrorReportingServices services;
  return services;
}

// Returns whether the user accepted, which some reporters take as consent to a repair step. The
// third line is not a parameter, since it is always derived from the code. The function does not
// look at errorDialogsOn; callers decide that.
bool ShowErrorDialog(ConstStr255Param line1, ConstStr255Param line2, ConstStr255Param line4,
                     SInt16 code) {
  taskuser* ctx = CurrentProcessRecord();
  if (ctx && ctx->inFormDialog && !ctx->dialogVariablesOn) return false;
  ErrorDialogRequest request;
  request.lines[0] = ToText(line1);
  request.lines[1] = ToText(line2);
  request.lines[3] = ToText(line4);
  // These early returns must stay ahead of SetProcessInDebugger, whose true and false calls have
  // to come in pairs.
  if (ctx && ctx->webReplyWord != 0) return false;

  SetProcessInDebugger(0, true);
  FreeHandleVar(&gDialogReserve);
  Str255 line3;
  GetErrorCodeText(code, line3);
  request.lines[2] = ToText(line3);

  void* const tables = platform::gProcessGlobals.tableContexts;
  // The dialog runs with no table contexts and the caller's are put back right after it, so every
  // path from here must reach the line that restores them.
  platform::gProcessGlobals.tableContexts = nullptr;
  const bool special = code == 9999 || code == -9999;
  // A fourth line selects the ErrorRuntime forms, none the ErrorAction forms. Code 9999 of either
  // sign takes the variant ending in 1.
  if (line4[0] != 0)
    request.form = special ? "ErrorRuntime1" : "ErrorRuntime";
  else
    request.form = special ? "ErrorAction1" : "ErrorAction";
  auto& run = CurrentErrorReportingServices().runErrorDialog;
  const ErrorDialogAnswer answer = run ? run(request) : LogDialog(request);
  platform::gProcessGlobals.tableContexts = tables;

  bool accepted = answer.accepted;
  // Ending the dialog this way counts as not accepted. The segment editor is called only after the
  // table contexts are back.
  if (answer.endedByAdd) {
    accepted = false;
    if (auto& edit = CurrentErrorReportingServices().editDataSegments) edit();
  }
  // The test keeps a reserve that a nested dialog may already have allocated, which would
  // otherwise be lost.
  if (!gDialogReserve) gDialogReserve = AllocHandleQuiet(kDialogReserveBytes);
  SetProcessInDebugger(0, false);
  return accepted;
}

// Shows without recording: methodError and LanguageErrorCode keep their values.
void ShowErrorMessage(SInt16 index, SInt16 code) {
  Line l1;
  l1.Item(kFirstLines, index);
  Dialog(l1, {}, {}, code);
}

void ShowFileErrorMessage(SInt16 index, SInt16 code, ConstStr255Param fileName) {
  Line l1, l2;
  l1.Item(kFirstLines, index);
  l2.Item(kFragments, 1).Add(fileName, 80);
  Dialog(l1, l2, {}, code);
}

// Differs from ShowFileErrorMessage in recording the code and in not cutting the file name to 80
// characters.
void ReportFileError(SInt16 index, SInt16 code, ConstStr255Param fileName) {
  Line l1, l2;
  l1.Item(kFirstLines, index);
  l2.Item(kFragments, 1).Add(fileName);
  Dialog(l1, l2, {}, code);
  Record(code);
}

void ReportCommandError(SInt16 index, SInt16 code) {
  Line l1;
  l1.Item(kFirstLines, index);
  GuardedDialog(kCommandGuard, l1, {}, {}, code);
  // Recorded after the dialog and outside its guard, so a report whose dialog was held back still
  // leaves its code.
  Record(code);
}

void ReportVariableError(SInt16 index, SInt16 code) {
  Line l1;
  l1.Item(kFirstLines, index);
  Dialog(l1, {}, {}, code);
  // Only LanguageErrorCode is set; a running method's methodError stays as it was.
  LanguageErrorCode() = code;
}

void ReportExternalCallError(SInt16 index, SInt16 code, ConstStr255Param detail) {
  Line l1, l2;
  l1.Item(kFirstLines, index);
  l2.Add(detail);
  GuardedDialog(kExternalCallGuard, l1, l2, {}, code);
  Record(code);
}

void ReportXmlCommandError(SInt16 index, SInt16 code, ConstStr255Param detailOrNull) {
  Line l1, l2;
  l1.Item(kXmlFirstLines, index);
  l2.Add(detailOrNull ? detailOrNull : kEmpty);
  GuardedDialog(kXmlCommandGuard, l1, l2, {}, code);
  // The reverse of ReportVariableError: only the method's error word is set, and LanguageErrorCode
  // is left alone.
  taskuser* ctx = CurrentProcessRecord();
  if (ctx && ctx->methodRunning) ctx->methodError = code;
}

void ReportDataFileError(SInt16 index, SInt16 code, SInt16 table, SInt32 record,
                         bool alreadyNoted) {
  const ErrorReportingServices& s = CurrentErrorReportingServices();
  // Damage is noted before the dialog and even when dialogs are off. The alreadyNoted flag holds
  // back only the record note; index damage is noted each time.
  if (code == kDamagedIndexPage || code == kDamagedIndex) {
    if (s.noteDamagedIndex) s.noteDamagedIndex();
  } else if ((code == kRecordNumberOutOfRange || code == kDamagedRecord ||
              code == kDamagedRecordAddress || code == eofErr) &&
             !alreadyNoted) {
    if (s.noteDamagedRecord) s.noteDamagedRecord(table, record);
  }
  Line l1;
  l1.Item(kFirstLines, FirstLineIndex(index));
  Dialog(l1, TablePart(table, record), {}, code);
  // Code 9999 is recorded as -9999, though the dialog receives it unchanged.
  Record(code == 9999 ? SInt16(-9999) : code);
}

void RecordErrorCode(SInt16 code) { Record(code); }

void ReportConversionError(SInt16 index, SInt16 code, SInt16 table, SInt32 record,
                           ConstStr255Param fieldName) {
  Line l1;
  l1.Item(kFirstLines, FirstLineIndex(index));
  Line l2 = TablePart(table, record);
  l2.Item(kFragments, 9).Add(fieldName, 31);
  Dialog(l1, l2, {}, code);
  Record(code);
}

void ReportRecordLoadError(SInt16 index, SInt16 code, SInt16 table, SInt32 record) {
  if (auto& note = CurrentErrorReportingServices().noteDamagedRecord) note(table, record);
  Line l1, l4;
  l1.Item(kFirstLines, index);
  l4.Item(kFourthLines, 6);
  Dialog(l1, TablePart(table, record), l4, code);
  Record(code);
}

void ReportRecordReadError(SInt16 index, SInt16 code, SInt16 table, SInt32 record) {
  const ErrorReportingServices& s = CurrentErrorReportingServices();
  if (s.noteDamagedRecord) s.noteDamagedRecord(table, record);
  // ShowErrorDialog is called directly because its answer is needed, so the dialog switch has to
  // be tested here.
  if (gReports.errorDialogsOn) {
    if (index == kConversionIndex && gReports.recordConversionFlag) {
      Line l1, l2;
      l1.Item(kFirstLines, kConversionReplacement);
      l2.Item(kFragments, 7);
      Str255 name = {0};
      if (s.tableName) s.tableName(table, name);
      l2.Add(name);
      // In the conversion case the second line names only the table, without the record number,
      // and the answer has no effect.
      ShowErrorDialog(l1.text, l2.text, kEmpty, code);
    } else {
      Line l1, l4;
      l1.Item(kFirstLines, index);
      l4.Item(kFourthLines, 5);
      const bool accepted = ShowErrorDialog(l1.text, TablePart(table, record).text, l4.text, code);
      taskuser* ctx = CurrentProcessRecord();
      // The record is removed only when the user accepted and the process is in a transaction.
      // With dialogs off nobody can accept, so nothing is removed.
      if (accepted && ctx && ctx->inTransaction && s.removeDamagedRecord)
        s.removeDamagedRecord(table, record);
    }
  }
  Record(code);
}

void ReportIndexPageError(SInt16 index, SInt16 code, bool withPageLine) {
  const ErrorReportingServices& s = CurrentErrorReportingServices();
  if (s.noteDamagedIndex) s.noteDamagedIndex();
  // The process that is opening the database gets this dialog even while error dialogs are off.
  // Zero means that no process is opening one.
  const bool opening = gReports.databaseOpeningProcess != 0 &&
                       GetCurrentProcessNumber() == gReports.databaseOpeningProcess;
  if (gReports.errorDialogsOn || opening) {
    Line l1, l2, l4;
    l1.Item(kFirstLines, index);
    l2.Item(kFourthLines, 3);
    Str255 name = {0};
    if (s.currentIndexName) s.currentIndexName(name);
    l2.Add(name);
    if (withPageLine) l4.Item(kFourthLines, 4);
    // The index is marked as damaged only on acceptance, while the note above was made in any
    // case.
    if (ShowErrorDialog(l1.text, l2.text, l4.text, code) && s.markCurrentIndexDamaged)
      s.markCurrentIndexDamaged();
  }
  Record(code);
}

void ReportOdbcError(SInt16 code, Handle message, const char* sqlState, SInt32 nativeError) {
  Line l1, l2, l4;
  if (code == 9900) {
    l1.Add("ODBC error");
    // Here the message is input: the text to show, cut to 255 bytes.
    if (message) l2.Bytes(*message, GetHandleSize(message), 255);
    l4.Add("SQLState : ").Add(sqlState ? sqlState : "").Add("\r\nNative Error : ");
    l4.Number(nativeError);
  } else if (code >= 9902 && code <= 9911) {
    l1.Add("Q7 ODBC error");
    // Codes 9902 to 9911 give items 1 to 10.
    l2.Item(49, SInt16(code - 9901));
    // Here the message is output: the handle is resized and overwritten with the item's text,
    // without a length byte, so its earlier content is gone.
    if (message && ResizeHandle(message, l2.text[0]) == noErr)
      std::memcpy(*message, l2.text + 1, l2.text[0]);
  } else {
    l1.Add("Q7 ODBC error");
  }
  GuardedDialog(kOdbcGuard, l1, l2, l4, code);
  Record(code);
}

void ReportXsltError(bool failed, Handle message, SInt32 line, SInt32 column) {
  if (!failed) return;
  // The code has no text item, so the third line falls back to the prefix and the number.
  constexpr SInt16 kXsltError = 9980;
  Line l1, l2, l4;
  l1.Add("XSLT Error");
  if (message) l2.Bytes(*message, GetHandleSize(message), 80);
  // A line number of 0 means that no position is known, and the fourth line stays empty.
  if (line != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Line : %d, Column : %d", int(line), int(column));
    l4.Add(text);
  }
  GuardedDialog(kXsltGuard, l1, l2, l4, kXsltError);
  Record(kXsltError);
}

void ReportSoapClientError(SInt16 index, SInt16 code, const void* text, SInt32 length,
                           Handle message) {
  Str255 head;
  GetIndString(head, kSoapFirstLines, index);
  const SInt32 bytes = length > 0 ? length : 0;
  Line l2;
  l2.Add(head).Add(" : ").Bytes(text, bytes, 255);
  // The handle receives the whole text, while the dialog line is bound to 255 characters. With a
  // heading of 10 characters and 300 bytes of text it grows to 313 bytes, without a length byte or
  // an ending zero.
  if (message && ResizeHandle(message, head[0] + 3 + bytes) == noErr) {
    std::memcpy(*message, head + 1, head[0]);
    std::memcpy(*message + head[0], " : ", 3);
    if (bytes > 0) std::memcpy(*message + head[0] + 3, text, size_t(bytes));
  }
  Line l1;
  l1.Item(kSoapFirstLines, index);
  GuardedDialog(kSoapClientGuard, l1, l2, {}, code);
  Record(code);
}

void ReportLanguageError(SInt16 code, ConstStr255Param text) {
  Line l1;
  l1.Add(text);
  GuardedDialog(kLanguageGuard, l1, {}, {}, code);
  // The method sees the negated code and LanguageErrorCode the code itself: 54 is recorded as -54
  // and 54.
  Record(SInt16(-code), code);
}

void ReportLanguageErrorCode(SInt16 code, ConstStr255Param textOrNull) {
  Line l1;
  l1.Add(textOrNull ? textOrNull : kEmpty);
  GuardedDialog(kLanguageCodeGuard, l1, {}, {}, code);
  Record(SInt16(-code), code);
}

void ReportFormError(SInt16 code, ConstStr255Param textOrNull) {
  Line l1;
  l1.Add(textOrNull ? textOrNull : kEmpty);
  GuardedDialog(kFormGuard, l1, {}, {}, code);
  Record(SInt16(-code), code);
}

void ReportLogError(SInt16 code) {
  // With the other lines empty, the text of the code is all that the dialog shows.
  Dialog({}, {}, {}, code);
  Record(code);
}

void ShowMessageComp(SInt16 code, ConstStr255Param textOrNull, SInt32 number) {
  // Code 5 is recorded as -20005. A negative code records nothing but shows the same item as its
  // positive twin, so -5 also picks item 5. This comes before the noDialogs test, so a process
  // without dialogs still gets the code.
  if (code >= 0) LanguageErrorCode() = SInt16(-20000 - code);
  const SInt16 magnitude = SInt16(code < 0 ? -code : code);
  taskuser* ctx = CurrentProcessRecord();
  if (ctx && ctx->noDialogs) return;
  Line mess0, mess1, mess2;
  if (!textOrNull) {
    mess0.Item(158, 1);
  } else {
    mess0.Add(textOrNull);
    // The number is shown only along with a caller's text; under the standard first line it is
    // ignored.
    mess2.Number(number);
  }
  mess1.Item(159, magnitude);
  const std::string lines[3] = {ToText(mess0.text), ToText(mess1.text), ToText(mess2.text)};
  if (auto& run = CurrentErrorReportingServices().runMessageDialog)
    run(lines);
  else
    platform::Logf(platform::LogLevel::kWarning, "%s | %s | %s", lines[0].c_str(), lines[1].c_str(),
                   lines[2].c_str());
}

// Frees the guards and the reserve and uninstalls all services, after which dialogs go to the log.
// The state behind ErrorReports, such as errorDialogsOn, is not reset.
void ResetErrorReporting() {
  for (SInt16& g : gGuards) g = 0;
  FreeHandleVar(&gDialogReserve);
  CurrentErrorReportingServices() = ErrorReportingServices{};
}

}  // namespace shell
