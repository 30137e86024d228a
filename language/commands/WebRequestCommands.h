// Reading the browser request a web process serves: its head as two arrays
// (or the whole request as one text), the fields of a posted form, the raw
// body, whether the connection is secure and whether the process is a
// contextual session, and the web page cache's contents.
//
// The commands only read: the request context and the page cache are the
// web server's, reached through the seams app/ fills. Without them (no web
// server) every command answers as outside a web process: arrays empty,
// variables unchanged, booleans false. None sets OK.
//
// Texts given to a variable or an array element are cut to 32,000 bytes
// (form fields to 31,999), never inside a double-byte character.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "language/commands/ArrayPreparation.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The longest form field name or value an array element receives.
inline constexpr SInt32 kFormFieldLimit = 31999;

// What the request commands read of the web server, for the running
// process. A null member answers "none".
struct WebRequestSeams {
  // A web process whose request is not a contextual session's.
  bool (*isNonContextualRequest)() = nullptr;
  // A web process with a request context.
  bool (*hasRequestContext)() = nullptr;
  // Method code (1 GET, 2 POST, 3 HEAD, 4 other), the request's own method
  // text, version (0x090, 0x100, 0x110), the decoded path with "?" and the
  // decoded query when it had one, and the header fields in the order
  // received. False without a request context.
  bool (*getRequestHead)(SInt16* method, std::string* methodText, SInt16* version,
                         std::string* fullUrl,
                         std::vector<std::pair<std::string, std::string>>* fields) = nullptr;
  // The head followed by the body; false when there is none.
  bool (*getWholeRequest)(std::string* text) = nullptr;
  // Each field of the posted form (a GET's query, else the body) in order;
  // false without a request context or form data.
  using FormFieldSink = void (*)(const std::string& name, const std::string& value, void* data);
  bool (*forEachFormField)(FormFieldSink sink, void* data) = nullptr;
  // A new handle with the body, null when there is none.
  Handle (*copyRequestBody)() = nullptr;
  // Whether the request came over TLS.
  bool (*isSecureRequest)() = nullptr;
  // The page cache: count and fill ratio, then its entries from 1 in the
  // cache's order (name at most 255 characters, hit count).
  void (*getWebCacheStats)(SInt32* count, SInt32* percent) = nullptr;
  bool (*getWebCacheEntry)(SInt32 n, StringPtr name, SInt32* hits) = nullptr;
};
WebRequestSeams& CurrentWebRequestSeams();

// Appends one posted field to the two prepared arrays, name and value each
// cut to kFormFieldLimit bytes; answers 0.
SInt32 AppendFormFieldToArrays(const std::string& name, const std::string& value,
                               PreparedArray* names, PreparedArray* values);

// 697 GET HTTP HEADER, 683 GET WEB FORM VARIABLES, 814 GET HTTP BODY,
// 698 SECURED WEB CONNECTION, 657 IN CONTEXTUAL MODE, 658 GET WEB CACHE
// STATISTICS.
void Command697(CommandArgs* args, const CommandConstants& constants);
void Command683(CommandArgs* args, const CommandConstants& constants);
void Command814(CommandArgs* args, const CommandConstants& constants);
void Command698(CommandArgs* args, const CommandConstants& constants);
void Command657(CommandArgs* args, const CommandConstants& constants);
void Command658(CommandArgs* args, const CommandConstants& constants);

void RegisterWebRequestCommands();

}  // namespace language::commands
