/*
 * Writes a tab-separated text log of client requests to a numbered file in the structure's folder.
 * CreateRequestLogger has to run first; SetRequestLogParameter then opens a file by number, and
 * LogClientRequest adds lines through the single shared logger, which moves to the next number
 * when a file grows past its limit. File errors are not passed on: they lose a line or leave the
 * log off, so serving goes on.
 */
#include "server/clients/RequestLogger.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "framework/system/VFolder.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

constexpr OSType kRequestLogFileType = 'TEXT';
// The order has to match the fields LogRequest prints.
constexpr const char kRequestLogColumns[] =
    "time\tpid\tuid\tcid\trequest\tbytes in\tbytes out\tduration\trequest name\n";

struct RequestLoggerState {
  std::unique_ptr<VRequestLogger> logger;
};

RequestLoggerState& LoggerState() {
  static RequestLoggerState state;
  return state;
}

// The program's clock read as local calendar fields, so that a test's
// injected clock and time zone give the same text on every machine.
struct tm RequestLogLocalTime() {
  platform::Clock& clock = platform::CurrentClock();
  const SInt64 unixSeconds = clock.UnixSeconds();
  const time_t local = time_t(unixSeconds + clock.LocalOffsetSeconds(unixSeconds));
  struct tm fields = {};
  // The offset is already added, so the UTC conversion is used; localtime_r would add the
  // machine's zone on top. With an offset of 3600, 12:00 UTC reads as 13:00.
  gmtime_r(&local, &fields);
  return fields;
}

std::string RequestLogTime(const char* format) {
  const struct tm fields = RequestLogLocalTime();
  char text[512];
  const size_t length = strftime(text, sizeof text, format, &fields);
  return std::string(text, length);
}

std::string RequestName(SInt16 code) {
  if (code <= 0) return {};
  Str255 name;
  GetIndString(name, kRequestNamesList, code);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

}  // namespace

VRequestLogger::~VRequestLogger() { Close(); }

void VRequestLogger::Start(SInt32 logNumber) {
  // Callers close first: Open does nothing while a log is open, so the number would change but
  // lines would still go to the old file.
  fLogNumber = logNumber;
  Open();
}

const std::filesystem::path& VRequestLogger::GetRequestLogPath() {
  fPath.clear();
  const std::unique_ptr<VFolder> folder = shell::GetAppFolder(shell::kAppFolderStructure, false);
  std::string folderPath;
  if (folder && folder->GetPosixPath(&folderPath))
    fPath = std::filesystem::path(folderPath) /
            ("Q7RequestsLog_" + std::to_string(fLogNumber) + ".txt");
  return fPath;
}

void VRequestLogger::Open() {
  if (IsOpen()) return;
  const std::filesystem::path& path = GetRequestLogPath();
  if (path.empty()) return;
  const FSRef file{path.string()};
  // Opening an existing file of this number empties it.
  const OSErr created = FSCreateFile(file, shell::kApplicationCreator, kRequestLogFileType);
  if (created != noErr && created != dupFNErr) return;
  SInt16 fork = 0;
  if (FSOpenFork(file, fsWrPerm, &fork) != noErr) return;
  if (SetEOF(fork, 0) != noErr) {
    IgnoreError(FSCloseFork(fork), "the log stays off either way");
    return;
  }
  // Kept only once the file is emptied, so an earlier failure leaves the log off; WriteHeading
  // writes through it, so it is set first.
  fFork = fork;
  WriteHeading();
}

void VRequestLogger::Close() {
  if (!IsOpen()) return;
  IgnoreError(FSCloseFork(fFork), "a log that cannot be closed cleanly is still off");
  fFork = 0;
}

void VRequestLogger::WriteText(const char* text, size_t length) {
  SInt32 count = SInt32(length);
  IgnoreError(FSWrite(fFork, &count, text), "a line that cannot be written is lost");
}

void VRequestLogger::WriteHeading() {
  const std::string when = RequestLogTime("%A, %B %d, %Y %I:%M:%S %p");
  char line[600];
  const int length = snprintf(line, sizeof line, "%d nth log opened on %s\n",
                              static_cast<int>(fLogNumber), when.c_str());
  WriteText(line, size_t(length));
  WriteText(kRequestLogColumns, sizeof kRequestLogColumns - 1);
}

void VRequestLogger::LogRequest(SInt16 processNumber, SInt32 node, SInt32 connection, SInt16 code,
                                SInt32 bytesIn, SInt32 bytesOut, SInt64 micros) {
  if (!IsOpen()) return;
  SInt32 position = 0;
  // Checked before writing, so a file may pass the limit by one line. The next number's file is
  // emptied if it exists; if it cannot be opened, this line is lost and the log is off.
  if (GetFPos(fFork, &position) == noErr && position > kRequestLogRotateBytes) {
    Close();
    ++fLogNumber;
    Open();
    if (!IsOpen()) return;
  }
  const std::string when = RequestLogTime("%m/%d/%y, %X");
  const std::string name = RequestName(code);
  char line[1024];
  // A time of at most 511 bytes, seven numbers of at most 11 and a 255-byte name with separators
  // stay below 1024, so the line is never cut. The duration is in whole milliseconds: 1999 micros
  // print as 1.
  const int length =
      snprintf(line, sizeof line, "%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s\n", when.c_str(),
               int(processNumber), int(node), int(connection), int(code), int(bytesIn),
               int(bytesOut), int(micros / 1000), name.c_str());
  WriteText(line, size_t(length));
}

VRequestLogger* CurrentRequestLogger() { return LoggerState().logger.get(); }

void CreateRequestLogger() { LoggerState().logger = std::make_unique<VRequestLogger>(); }

// Destroying the logger closes its file through the destructor.
void DeleteRequestLogger() { LoggerState().logger.reset(); }

bool RequestLogIsOpen() {
  const VRequestLogger* logger = CurrentRequestLogger();
  return logger && logger->IsOpen();
}

void LogClientRequest(const shell::taskuser& process, SInt16 code, SInt32 bytesIn, SInt32 bytesOut,
                      SInt64 micros) {
  VRequestLogger* logger = CurrentRequestLogger();
  if (!logger) return;
  logger->LogRequest(process.processNumber, process.connectionWord, process.connectionRef, code,
                     bytesIn < 0 ? 0 : bytesIn, bytesOut, micros);
}

SInt32 GetRequestLogParameter() {
  return RequestLogIsOpen() ? CurrentRequestLogger()->LogNumber() : 0;
}

// A negative value changes nothing, 0 closes the log, and a positive one starts that number
// afresh, emptying its file even if it was the one open.
void SetRequestLogParameter(SInt32 value) {
  VRequestLogger* logger = CurrentRequestLogger();
  if (!logger || value < 0) return;
  logger->Close();
  if (value > 0) logger->Start(value);
}

}  // namespace server
