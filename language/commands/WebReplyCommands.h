// The web reply commands: what a method that runs for a browser's request
// uses to build the reply. They never send anything themselves (raw data
// apart): they leave the page, the data, the redirection, the header fields
// and the CGI request with the web server (WebCommandServices.h), which
// sends the reply when the method returns, or from its contextual wait in a
// session process. Outside a web process they do nothing; 673 opens a URL in
// the user's browser there instead.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The longest content type a reply carries.
inline constexpr SInt32 kWebContentTypeLength = 63;
// Header field names are cut to this many characters.
inline constexpr SInt16 kWebHeaderNameLength = 80;
// The placeholder page name of a data reply.
inline constexpr char kWebDataPageName[] = "BLOB";
// 'sysv' from which file URLs are made POSIX paths (10.3).
inline constexpr SInt32 kFileUrlSystemVersion = 0x1030;

// Sends `data` (not taken; copied) as the reply with a content type: a type
// holding "." is a file name or extension looked up in the MIME table,
// another is used as it is (cut to 63). OK 0 outside a web process, and
// when the copy cannot be made (LastFileError -108); else 1. In a
// contextual session the process then waits as 619's page makes it wait.
void SendWebData(Handle data, ConstStr255Param type, UInt8 endSession);

// A new handle with the URL prepared for a browser, followed by one zero
// byte; null for none, an empty text, or a failed copy. The input handle is
// consumed in every case. `asGiven` keeps the text as it is (but a file URL,
// from system 10.3, still becomes a path); otherwise the part after the
// first "/" after "://" is URL-encoded, the colon too when `mode` is not 0,
// and a text without "://" goes out unchanged.
Handle PrepareWebUrl(Handle url, bool asGiven, UInt8 mode);

// 619 SEND HTML FILE, 654 SEND HTML BLOB, 677 SEND HTML TEXT, 659 SEND HTTP
// REDIRECT, 660 SET HTTP HEADER, 815 SEND HTTP RAW DATA, 813 SET CGI
// EXECUTABLE, 816 CONVERT URLS TO CONTEXTUAL, 673 OPEN URL, 639 SET HOME
// PAGE, 620 SET HTML PAGING.
void Command619(CommandArgs* args, const CommandConstants& constants);
void Command654(CommandArgs* args, const CommandConstants& constants);
void Command677(CommandArgs* args, const CommandConstants& constants);
void Command659(CommandArgs* args, const CommandConstants& constants);
void Command660(CommandArgs* args, const CommandConstants& constants);
void Command815(CommandArgs* args, const CommandConstants& constants);
void Command813(CommandArgs* args, const CommandConstants& constants);
void Command816(CommandArgs* args, const CommandConstants& constants);
void Command673(CommandArgs* args, const CommandConstants& constants);
void Command639(CommandArgs* args, const CommandConstants& constants);
void Command620(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
