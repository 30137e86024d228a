// The CGI/1.1 environment of a script and the running of the script.
//
// The web process describes the request in a CgiRequest record; AScriptEnv
// turns it into the script's variables, in a fixed order (the protocol's
// variables, then one per request field, then the fields of a multipart
// form), and RunCgiProcess runs the script with them, the request body on
// its standard input and its standard output collected as the reply.
//
// What no script is given: the "Authorization" and "Proxy-Authorization"
// fields (the password would reach every script), neither as HTTP_ variables
// nor inside ALL_HTTP and ALL_RAW; AUTH_TYPE and REMOTE_USER say who was
// authenticated. A script runs at most the time it is given and writes at
// most the bytes it is allowed (a request body's limit), and its input is
// written while its output is read, so neither side can stall the other.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace server {

// SERVER_SOFTWARE.
inline constexpr const char* kCgiServerSoftware = "Q7_Ravelin_D/2004";

// What the environment is built from, filled by the web process from its
// request (CgiScripts.cpp).
struct CgiRequest {
  std::string body;      // the request body, empty without one
  std::string boundary;  // the multipart boundary, empty for other bodies
  std::string method;    // "GET" or "POST"
  std::string fullUrl;   // path, "?" and the decoded query (DOCUMENT_URI)
  std::string urlPath;   // the decoded path (SCRIPT_NAME)
  std::string query;     // as sent, still URL-encoded (QUERY_STRING)
  std::string pathInfo;  // from the "/" after the script's name, decoded
  std::string scriptName;
  std::string serverSoftware = kCgiServerSoftware;
  std::string serverAddress;  // dotted decimal
  SInt32 serverPort = 0;
  std::string clientAddress;  // dotted decimal
  std::string remoteUser;     // the Basic user name, empty for none
  bool secure = false;
  // The request's field lines in order, as sent (names as the client wrote
  // them).
  std::vector<std::pair<std::string, std::string>> fields;
  // The POSIX path of the web folder, without a final "/"; empty when it
  // cannot be made (no DOCUMENT_ROOT, no PATH_TRANSLATED).
  std::string webFolderPosix;
};

// One variable.
struct EnvPair {
  std::string name;
  std::string value;
};

class AScriptEnv : public VObject {
 public:
  // Builds the variables; with rawHead the two variables that carry the
  // whole head (ALL_HTTP, ALL_RAW) are left out.
  AScriptEnv(const CgiRequest& request, bool rawHead);

  // The value of the variable last added under that name; false without one.
  bool GetValue(std::string_view name, std::string* value) const;
  // "name=value" entries, the last added first (the order a script's
  // environment receives them, so the last one wins there too).
  std::vector<std::string> Entries() const;
  // The variables in the order they were added.
  const std::vector<EnvPair>& Pairs() const { return pairs_; }
  const CgiRequest& Request() const { return request_; }

 private:
  void Add(std::string name, std::string value);
  void AddProtocolVariables(bool rawHead);
  void AddFieldVariables();
  void AddFormVariables();

  CgiRequest request_;
  std::vector<EnvPair> pairs_;
};

// How far a script may go.
struct CgiRunLimits {
  SInt32 seconds = 60;     // then it is killed
  size_t outputBytes = 0;  // more output than this and it is killed
};

// Statuses RunCgiProcess answers besides 0.
inline constexpr SInt16 kCgiNotStarted = 500;
inline constexpr SInt16 kCgiOutputTooLarge = 502;
inline constexpr SInt16 kCgiTimedOut = 504;

// Runs the program (a POSIX path) with `argument` as its one argument when
// not empty, the environment's entries and the request body on its standard
// input; *output receives its standard output. Answers 0, kCgiNotStarted
// when no process could be made, or, with the script and everything it
// started killed, kCgiTimedOut or kCgiOutputTooLarge (*output then empty).
SInt16 RunCgiProcess(const std::string& program, const std::string& argument,
                     const AScriptEnv& environment, const CgiRunLimits& limits,
                     std::string* output);

// Back to the start (the UNIQUE_ID counter); tests.
void ResetCgiEnvironmentForTests();

}  // namespace server
