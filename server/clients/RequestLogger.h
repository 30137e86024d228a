// The request log: one tab-separated line per client request while it is
// switched on, in "Q7RequestsLog_<n>.txt" in the structure's folder; past
// 10,485,760 bytes the next request starts file n + 1.
#pragma once

#include <filesystem>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}

namespace server {

// A file that has grown past this many bytes is closed before the next
// request's line, which starts the file of the next number.
inline constexpr SInt64 kRequestLogRotateBytes = 10485760;
// The request names: item n names request code n (empty when unnamed).
inline constexpr SInt16 kRequestNamesList = -9000;

// One per server run, made when the listener starts accepting connections.
// Starts switched off with log number 1; switched on, a file is open.
class VRequestLogger : public VObject {
 public:
  VRequestLogger() = default;
  ~VRequestLogger() override;
  VRequestLogger(const VRequestLogger&) = delete;
  VRequestLogger& operator=(const VRequestLogger&) = delete;

  // Takes the log number and opens its file.
  void Start(SInt32 logNumber);
  // When no file is open: creates the current number's file, emptying one of
  // that name, and writes the opening and column lines. A file that cannot
  // be made leaves the log off.
  void Open();
  // Closes the file; nothing when none is open.
  void Close();
  // The current number's file in the structure's folder (empty when no
  // structure is open); kept as the logger's path.
  const std::filesystem::path& GetRequestLogPath();

  bool IsOpen() const { return fFork != 0; }
  SInt32 LogNumber() const { return fLogNumber; }
  // Writes one request's line, first moving on to the next file when the
  // current one has passed kRequestLogRotateBytes. Nothing while off.
  void LogRequest(SInt16 processNumber, SInt32 node, SInt32 connection, SInt16 code, SInt32 bytesIn,
                  SInt32 bytesOut, SInt64 micros);

 private:
  void WriteText(const char* text, size_t length);
  void WriteHeading();

  SInt16 fFork = 0;  // the open file's fork, 0 while the log is off
  std::filesystem::path fPath;
  SInt32 fLogNumber = 1;
};

// The logger of the listener's accept loop; null outside it.
VRequestLogger* CurrentRequestLogger();
// Makes the logger (switched off, log number 1) / deletes it.
void CreateRequestLogger();
void DeleteRequestLogger();

// True while a logger exists and its file is open.
bool RequestLogIsOpen();
// Writes one request's line (rotating first when the file is full).
void LogClientRequest(const shell::taskuser& process, SInt16 code, SInt32 bytesIn, SInt32 bytesOut,
                      SInt64 micros);

// Database parameter 28: the log number while a file is open, else 0;
// setting 0 closes, a positive N starts file N (emptied).
SInt32 GetRequestLogParameter();
void SetRequestLogParameter(SInt32 value);

}  // namespace server
