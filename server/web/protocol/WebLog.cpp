// The web log: the record, the line and the shared buffer.
#include "server/web/protocol/WebLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/data/base/FileRetry.h"
#include "engine/structure/DatabaseParameters.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/StringLists.h"
#include "platform/Clock.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/HttpHelpers.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/AppFolders.h"
#include "shell/ProcessControl.h"

namespace server {

namespace {

// Indexed by month - 1. The names are fixed here because the log format wants English ones
// whatever the system's language.
constexpr const char* kWebLogMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Held while a process appends to the buffer or writes it: the write may
// give way to other processes, which then wait here for the lock.
class WebLogLock {
 public:
  // Nothing yields between the last test and the setting of the lock, so two waiting processes
  // cannot both take it. It does not nest: a process that asks again while holding it waits
  // forever.
  WebLogLock() {
    while (CurrentWebLog().lock != 0) shell::YieldProcess();
    CurrentWebLog().lock = 1;
  }
  ~WebLogLock() { CurrentWebLog().lock = 0; }
  WebLogLock(const WebLogLock&) = delete;
  WebLogLock& operator=(const WebLogLock&) = delete;
};

// The dash keeps an empty field in its place, so every line has the same number of fields.
void AppendWebLogField(std::string* line, const std::string& text) {
  if (text.empty())
    *line += '-';
  else
    AppendWebLogText(line, text);
}

// Writes the buffer at the file's mark and empties it; the lock is held.
void WriteWebLogBuffer(WebLogState& log) {
  const SInt32 length = GetBufferLength(&log.buffer);
  if (length > 0 && log.file != 0)
    IgnoreError(WriteFileRetry(LockBufferData(&log.buffer), length, log.file),
                "a failed write of the web log stays in LastFileError; the server goes on");
  // Emptied whether or not the write succeeded, so a failing disk costs the waiting lines but does
  // not let the buffer grow.
  log.buffer.length = log.buffer.position = 0;
}

}  // namespace

WebLogState& CurrentWebLog() {
  static WebLogState state;
  return state;
}

void BeginWebLogEntry(WebLogRecord* record, SInt32 clientAddress, const void* head, SInt32 length) {
  *record = WebLogRecord{};
  record->active = 1;
  record->clientAddress = clientAddress;
  UInt32 now = 0;
  GetDateTime(&now);
  DateTimeRec date{};
  SecondsToDate(now, &date);
  record->day = date.day;
  record->month = date.month;
  record->year = date.year;
  record->hour = date.hour;
  record->minute = date.minute;
  record->second = date.second;
  const auto* bytes = static_cast<const char*>(head);
  const char* end = bytes != nullptr && length > 0
                        ? static_cast<const char*>(std::memchr(bytes, '\r', size_t(length)))
                        : nullptr;
  // For "GET / HTTP/1.0" followed by CR LF the CR is at offset 14, so 14 bytes are kept. The cut
  // at 255 applies before escaping, which can make the logged text longer.
  if (end != nullptr) record->requestLine.assign(bytes, std::min<size_t>(end - bytes, 255));
  record->status = 200;
  record->byteCount = 0;
}

void BeginWebLogEntry(WebTaskFields& web) {
  if (web.context == nullptr) return;
  WebLogRecord& record = web.context->LogRecord();
  BeginWebLogEntry(&record, web.clientAddress, LockBufferData(&web.request),
                   GetBufferLength(&web.request));
  // Must follow the filling of the record, which starts by clearing it and would wipe the name.
  if (web.context->HasCredentials()) SetWebLogUser(&record, web.context->GetUserName());
}

// The user field stands unquoted in the line, so a blank would split it in two: "John Doe" becomes
// "John_Doe". Other control bytes stay here and are escaped when the line is formatted.
void SetWebLogUser(WebLogRecord* record, std::string_view user) {
  record->user.assign(user.substr(0, 255));
  for (char& c : record->user)
    if (c == ' ' || c == '\r' || c == '\n') c = '_';
}

void AppendWebLogText(std::string* line, std::string_view text) {
  for (const char c : text) {
    // Compared unsigned: where char is signed, a byte such as 0xE9 would be negative, fall below
    // 32 and be escaped by mistake.
    const UInt8 b = UInt8(c);
    if (b < 32 || b == 127 || b == '"') {
      // Backslash, x, two hex digits and the closing zero.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(b));
      *line += escaped;
    } else {
      *line += c;
    }
  }
}

std::string FormatWebLogLine(const WebLogRecord& r, SInt32 zoneHours) {
  Str255 address;
  IPAddressToText(UInt32(r.clientAddress), address);
  // The address is a Pascal string: its length is in byte 0 and its text starts at byte 1.
  std::string line(reinterpret_cast<const char*>(address + 1), address[0]);
  line += ' ';
  AppendWebLogField(&line, r.identity);
  line += ' ';
  AppendWebLogField(&line, r.user);
  // A month outside 1 to 12, as in a record never filled, must not index the table.
  const char* month = r.month >= 1 && r.month <= 12 ? kWebLogMonths[r.month - 1] : "Jan";
  char stamp[64];
  // The sign is written apart from the absolute value, so that -5 gives "-0500"; padding the
  // signed number to two places would give "-500".
  std::snprintf(stamp, sizeof stamp, " [%02d/%s/%d:%02d:%02d:%02d %c%02ld00] \"", int(r.day), month,
                int(r.year), int(r.hour), int(r.minute), int(r.second), zoneHours < 0 ? '-' : '+',
                std::labs(long(zoneHours)));
  line += stamp;
  AppendWebLogText(&line, r.requestLine);
  line += "\" ";
  line += std::to_string(r.status);
  line += ' ';
  line += std::to_string(r.byteCount);
  line += '\n';
  return line;
}

SInt32 WebLogZoneHours() {
  WebLogState& log = CurrentWebLog();
  // Whole hours only, the division dropping the rest: 19800 seconds give 5. The value is kept
  // until the state is reset, so a later change of the system's offset is not noticed.
  if (log.zoneHours == kWebLogZoneUnknown) log.zoneHours = GetGmtDelta() / 3600;
  return log.zoneHours;
}

OSErr OpenWebLog(const FSRef& folder) {
  WebLogState& log = CurrentWebLog();
  // A log that is already open is left as it is, so a second call neither opens the file twice nor
  // drops waiting lines.
  if (log.file != 0 || CurrentWebSettings().WebLog == 0) return noErr;
  Str255 name;
  GetIndStringText(name, kWebTextList, kWebLogNameItem);
  FSRef file;
  OSErr err =
      FSMakeChildRef(folder, std::string_view(reinterpret_cast<char*>(name + 1), name[0]), &file);
  bool isFolder = false;
  if (err == noErr && FSRefExists(file, &isFolder) != noErr)
    err = FSCreateFile(file, 'ttxt', 'TEXT');
  SInt16 refNum = 0;
  if (err == noErr) err = FSOpenFork(file, fsRdWrPerm, &refNum);
  if (err == noErr) {
    // The mark goes to the end so that new lines follow those of earlier runs.
    err = SetFPos(refNum, fsFromLEOF, 0);
    if (err != noErr) IgnoreError(FSCloseFork(refNum), "the open failed already");
  }
  if (err == noErr) err = InitHandleBuffer(&log.buffer, 0, 0);
  LastFileError() = err;
  if (err != noErr) return err;
  // Set last: WebLogOn answers false until the file and the buffer are both ready.
  log.file = refNum;
  return noErr;
}

OSErr OpenWebLogInDatabaseFolder() {
  return OpenWebLog(shell::AppFolderPlace(shell::kAppFolderStructure));
}

// The database parameter of the web log switches the program-wide value at
// once; reading the web settings sets it from 'wlog'.
bool WebLogOn() { return CurrentWebLog().file != 0 && DatabaseParameters().webLogOn != 0; }

void WriteWebLogEntry(const WebLogRecord& record) {
  if (!WebLogOn() || record.active == 0) return;
  // Must come before the lock below, which FlushWebLog takes itself. The size is thus judged
  // without the new line, and the buffer may stand above the threshold until the next one.
  FlushWebLog(false);
  const std::string line = FormatWebLogLine(record, WebLogZoneHours());
  WebLogLock lock;
  WebLogState& log = CurrentWebLog();
  if (log.file == 0) return;  // closed while this process waited
  // Only the first line of an empty buffer sets the tick; later ones must not make the oldest look
  // younger.
  if (GetBufferLength(&log.buffer) == 0) log.firstLineTick = TickCount();
  IgnoreError(PutBufferBytes(&log.buffer, line.data(), SInt32(line.size())),
              "a line that does not fit in memory is left out of the log");
}

bool WebLogFlushDue() {
  // With a first tick of 0xFFFFFFF0 and a count now of 0x2C, the unsigned difference is 60, just
  // due.
  const WebLogState& log = CurrentWebLog();
  // Only while lines are written: a log switched off keeps its buffer for
  // its stop, and asks nothing of the listener meanwhile. Ticks wrap: the
  // age is their difference.
  return WebLogOn() && GetBufferLength(&log.buffer) > 0 &&
         UInt32(TickCount() - log.firstLineTick) >= kWebLogFlushTicks;
}

void FlushWebLog(bool force) {
  if (!WebLogOn()) return;
  WebLogLock lock;
  WebLogState& log = CurrentWebLog();
  // Judged under the lock: a process that waited while another wrote finds the buffer empty and
  // writes nothing. A length of exactly 2047 stays; 2048 goes.
  if (force || GetBufferLength(&log.buffer) > kWebLogFlushThreshold || WebLogFlushDue())
    WriteWebLogBuffer(log);
}

void CloseWebLog() {
  WebLogState& log = CurrentWebLog();
  // Tests the file, not WebLogOn, so lines gathered before the log was switched off are still
  // written.
  if (log.file == 0) return;
  {
    WebLogLock lock;
    WriteWebLogBuffer(log);
    IgnoreError(FSCloseFork(log.file),
                "the log's bytes are written; a close error changes nothing");
    // Cleared while the lock is held, so a writer waiting for it finds the log closed and leaves
    // its line out.
    log.file = 0;
    DisposeHandleBuffer(&log.buffer);
  }
}

void ResetWebLogForTests() {
  WebLogState& log = CurrentWebLog();
  if (log.file != 0) IgnoreError(FSCloseFork(log.file), "tests start afresh");
  DisposeHandleBuffer(&log.buffer);
  log = WebLogState{};
}

}  // namespace server
