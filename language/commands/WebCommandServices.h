// What the web reply and request commands (and the character-set, folder,
// module and picture commands that lean on the web server or the plug-in
// host) use of the layers above the language: the running process's web
// state and request context, the reply the web server sends, its MIME table,
// URL encoding, page cache and character sets, the process's web folder, the
// user's browser, and the loaded component modules.
//
// app/ fills every member when the commands are installed. A null member
// means the service is not there: the commands then act as they do outside
// a web process (nothing set, arrays empty, tests false), and the module
// checks let every object through.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace language::commands {

// app/WebReplyCommandServices.cpp and app/WebRequestCommandServices.cpp fill
// it (from app/LanguageCommandServices.cpp); a null member acts as outside a
// web process.
struct WebCommandServices {
  // -- The running process.
  // The process serves web requests: a pooled web process or a contextual
  // session process.
  bool (*isWebProcess)() = nullptr;
  // The process has a request context (the request it serves now).
  bool (*hasRequestContext)() = nullptr;
  // The current request is served non-contextually: the reply leaves when
  // the method returns. False in a contextual session.
  bool (*isNonContextual)() = nullptr;
  // The process is a contextual session's own process.
  bool (*isSessionProcess)() = nullptr;

  // -- The reply. Handles passed in are taken: the web server owns them from
  // then on, and frees the value each one replaces.
  // 1 when the path (text of the program's set, '/'-separated) names a file
  // below the web folder (with `refuseFolders`, not a folder), looked up
  // with the running process's own number as session number.
  bool (*webFileExists)(const std::string& path, bool refuseFolders) = nullptr;
  // Frees the page to send and stores `page` (null: none). In a contextual
  // session a page then makes the process wait: the page goes to the
  // browser and the process serves the session's next requests until the
  // page is replaced, the session times out (page freed, OK 0, session
  // marked to end) or ends.
  void (*setPageToSend)(Handle page) = nullptr;
  // Whether the session's wait ends after this reply.
  void (*setEndAfterSend)(bool end) = nullptr;
  // The request's page was chosen by a method (the file lookup consults it).
  void (*markPageChosen)() = nullptr;
  // The reply becomes `data` (taken; never null) with the content type (at
  // most 63 bytes; "" none). The page to send is set apart.
  void (*setReplyData)(Handle data, const std::string& contentType) = nullptr;
  // The MIME type the web server's table gives a file name or extension;
  // the table's default type when no extension matches.
  std::string (*lookUpMimeType)(const std::string& name) = nullptr;
  // The redirect URL (taken; null: no redirection): the reply becomes a 302
  // with a "Location" field holding its characters.
  void (*setRedirect)(Handle url) = nullptr;
  // A new handle with the text URL-encoded by the web server (through the
  // web character set; `encodeColon` escapes ':' too); null when memory is
  // short. The text is not taken.
  Handle (*urlEncode)(Handle text, bool encodeColon) = nullptr;
  // Parses an optional status line and header lines into the reply head.
  void (*parseReplyHead)(const void* bytes, SInt32 length) = nullptr;
  // Sets a field of the reply head, replacing one of that name.
  void (*setReplyField)(const std::string& name, const std::string& value) = nullptr;
  // Sends bytes on the connection now (the process's reply counts as sent);
  // see VWebContext::SendRawData.
  OSErr (*sendRawData)(const void* bytes, SInt32 length, bool chunked) = nullptr;
  // The CGI script path and program path of the request (both taken; null
  // none).
  void (*setCgiPaths)(Handle script, Handle program) = nullptr;
  // A new handle with the page's URLs rewritten to carry the running
  // process's session (its session-number field is back afterwards); null
  // when it cannot be made. The page is not taken.
  Handle (*rewritePageForSession)(Handle page) = nullptr;
  // The default home page (what web processes without their own use).
  void (*setDefaultHomePage)(const std::string& page) = nullptr;
  // The process's paging of selections shown as HTML: records per page;
  // with `setLinks` the most page links; with `setPicture` the picture id
  // (the built-in picture when 0).
  void (*setPaging)(SInt32 recordsPerPage, bool setLinks, SInt32 maxPageLinks, bool setPicture,
                    SInt16 pictureId) = nullptr;
  // Asks the user's browser to open the URL (the daemon logs it and answers
  // an error).
  OSErr (*openUrlInBrowser)(const std::string& url) = nullptr;

  // -- The request.
  // Method code (1 GET, 2 POST, 3 HEAD, 4 other) and its text as sent.
  SInt16 (*requestMethod)() = nullptr;
  std::string (*requestMethodText)() = nullptr;
  // Protocol version: 0x090, 0x100 or 0x110.
  SInt16 (*requestVersion)() = nullptr;
  // The decoded path, then "?" and the decoded query when there was one.
  std::string (*fullUrl)() = nullptr;
  // The request's header fields, in the order received (from 1).
  SInt32 (*countHeaderFields)() = nullptr;
  bool (*headerFieldAt)(SInt32 index, std::string* name, std::string* value) = nullptr;
  // The head followed by the body.
  std::string (*wholeRequest)() = nullptr;
  // The raw query of a GET that has one, else the body.
  std::string (*formData)() = nullptr;
  // The multipart boundary of the head ("" none) and the body.
  std::string (*multipartBoundary)() = nullptr;
  std::string (*requestBody)() = nullptr;
  // The request came over a TLS connection.
  bool (*isSecure)() = nullptr;
  // Each field of the posted form (formData split with the head's
  // boundary), in order; false without a request context or form data.
  using FormFieldSink = void (*)(const std::string& name, const std::string& value, void* data);
  bool (*forEachFormField)(FormFieldSink sink, void* data) = nullptr;

  // -- The page cache.
  void (*pageCacheStats)(SInt32* count, SInt32* percent) = nullptr;
  // Entry n (from 1) in the cache's order: its name (at most 255) and hits.
  bool (*pageCacheEntry)(SInt32 n, StringPtr name, SInt32* hits) = nullptr;

  // -- Character sets (plain mode: no HTML or URL escaping). New handles;
  // the text is not taken; null when memory is short.
  Handle (*toWebCharacterSet)(Handle text) = nullptr;
  Handle (*fromWebCharacterSet)(Handle text) = nullptr;

  // -- The web folder.
  // The web root setting: '/'-separated folder names; "" or "/" none.
  std::string (*webRootSetting)() = nullptr;
  // Sets the running process's web folder from a '/'-separated path (not
  // taken); the file-system error.
  OSErr (*setProcessWebFolder)(Handle path) = nullptr;

  // -- Component modules of the open database.
  // The id the loaded module of that name assigns to the resource; `id`
  // when there is no such module or it maps nothing.
  SInt16 (*mapResourceId)(const std::string& moduleName, ResType type, SInt16 id) = nullptr;
  // Whether the modules let the object be used.
  bool (*isObjectAvailable)(ResType kind, SInt16 id) = nullptr;
};

// The one table, filled by app/.
WebCommandServices& WebServices();

}  // namespace language::commands
