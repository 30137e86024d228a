// The web log: one line per request served on an open connection, in the
// Common Log Format, appended to a text file in the database's folder while
// the 'wlog' setting is on.
//
// Lines are formatted from the request's WebLogRecord (VWebContext.h), plain
// values filled when the head was read and completed by the reply, so the
// format depends on nothing else. Every web process writes through one
// program-wide buffer: a line is appended whole under the log lock, and the
// buffer goes to the file once it holds more than 2,047 bytes (at the next
// line), when a web process ends and when the listener stops. The lock is
// held across the file write, which may give way to other processes, so two
// processes never interleave their bytes.
//
// Texts that come from the client (the user name and the request line) are
// written with every byte below 32, 127 and the double quote as "\xHH", so a
// request cannot forge a line of its own or break the quoted field.
#pragma once

#include <string>
#include <string_view>

#include "framework/system/HandleBuffer.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"
#include "server/web/protocol/VWebContext.h"

namespace server {

struct WebTaskFields;

// The buffer is written when it holds more than this at the next line.
inline constexpr SInt32 kWebLogFlushThreshold = 2047;
// ... and when its oldest line has waited this long (a second): the
// listener asks for it as traffic stops, so no line waits longer.
inline constexpr UInt32 kWebLogFlushTicks = 60;
// The zone before it is first computed.
inline constexpr SInt32 kWebLogZoneUnknown = 1000;

// Program-wide: the file (open while the listener runs with 'wlog' on), the
// buffer, the lock and the zone in whole hours.
struct WebLogState {
  SInt16 file = 0;  // 0 while closed
  HandleBuffer buffer{};
  SInt16 lock = 0;
  SInt32 zoneHours = kWebLogZoneUnknown;
  UInt32 firstLineTick = 0;  // when the buffer's oldest line came
};
WebLogState& CurrentWebLog();

// Fills the record of a request whose head was just read: active, the
// client's address, empty identity and user, the local date and time, the
// request line (the head's bytes up to the first CR, at most 255; empty
// when there is no CR), status 200 and 0 bytes.
void BeginWebLogEntry(WebLogRecord* record, SInt32 clientAddress, const void* head, SInt32 length);
// The same for a web process: its client's address and the head in its
// request buffer, then the Basic user name of the parsed request, if any.
void BeginWebLogEntry(WebTaskFields& web);
// The Basic user name, with blanks, CR and LF turned into "_", at most 255.
void SetWebLogUser(WebLogRecord* record, std::string_view user);

// Appends text with the bytes below 32, 127 and '"' written as "\xHH".
void AppendWebLogText(std::string* line, std::string_view text);
// The record's line, ended by one LF, with the zone in whole hours east of
// GMT ("+0100", "-0500").
std::string FormatWebLogLine(const WebLogRecord& record, SInt32 zoneHours);
// The system's GMT offset in whole hours, computed at the first call.
SInt32 WebLogZoneHours();

// Opens the log named by 'STR#' 401 item 5 in the folder (created when
// missing, creator 'ttxt', type 'TEXT'), at its end, with an empty buffer.
// Nothing when 'wlog' is off. Answers the file error (left in
// LastFileError too); the web server runs on without a log then.
[[nodiscard]] OSErr OpenWebLog(const FSRef& folder);
// The same in the database's folder.
[[nodiscard]] OSErr OpenWebLogInDatabaseFolder();
// Whether lines are written: the log is open and the program-wide 'wlog'
// value (DatabaseParameters().webLogOn, which the language can switch) is on.
bool WebLogOn();
// Appends the record's line when the log is on and the record active;
// writes the buffer first when it holds more than 2,047 bytes.
void WriteWebLogEntry(const WebLogRecord& record);
// Writes the buffer when `force`, when it holds more than 2,047 bytes or
// when WebLogFlushDue, and empties it. A write error is left in
// LastFileError; the web server goes on.
void FlushWebLog(bool force);
// The buffer holds a line that came kWebLogFlushTicks ago or more.
bool WebLogFlushDue();
// The listener's stop: flushes, closes the file and drops the buffer.
void CloseWebLog();
// Closes without writing and forgets the zone (tests).
void ResetWebLogForTests();

}  // namespace server
