// The actions a session URL hands to its session: the rest of the URL after
// the keyword is decoded here and the matching command handed over (see
// WebSessions.h for the hand-over). Each takes the URL path and a position
// just after the keyword, which it moves past what it read.
//
// Nothing is handed over for a method the session's user may not run, one
// reserved from the web, or a menu item that does not exist: a URL names
// what to run, never grants it.
#pragma once

#include <string>

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

namespace server {

struct WebSession;
struct WebTaskFields;

// The project method a URL segment names (at most 80 characters read, the
// name cut to 31), 0 when none; `checkReserved` refuses (0) one reserved
// from the web; the session's user must belong to its access group.
SInt16 FindSessionMethod(const WebSession& session, const std::string& segment, bool checkReserved);

// "Q7file": the rest of the path, cut before a session suffix it holds,
// becomes the page the session shows (command 9).
void OpenSessionFile(WebSession& session, const std::string& path, SInt32* position);
// "Q7disprec": the record the next segment numbers (command 6).
void DisplaySessionRecord(WebSession& session, const std::string& path, SInt32* position);
// "Q7Method", "Q7Methnc": the method the next segment names runs with $1
// the rest of the path (command 8). -43 when it may not; 0 otherwise.
// `formData` (may be empty) is applied to the session's variables first.
SInt16 RunSessionMethod(WebSession& session, const std::string& path, SInt32* position,
                        const std::string& formData);
// "Q7menu": "bar-menu-item" names a menu item whose method runs (command 1);
// nothing for an item that does not exist or may not run.
void SelectSessionMenu(WebSession& session, const std::string& path, SInt32* position);
// A form posted to a session: "Q7dataentry" is the shown form's answer
// (command 3, its page counter checked strictly), anything else runs the
// method named after "q7method" (command 10) over the posted body. The
// command is set without waiting for the session.
void HandleSessionPost(WebTaskFields& web, WebSession& session, const std::string& path,
                       HandleBuffer* body);

}  // namespace server
