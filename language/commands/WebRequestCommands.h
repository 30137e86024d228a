// Reading the browser request a web process serves: its head as two arrays
// (or the whole request as one text), the fields of a posted form, the raw
// body, whether the connection is secure and whether the process is a
// contextual session, and the web page cache's contents.
//
// The commands only read: the request context and the page cache are the
// web server's, reached through WebServices() (WebCommandServices.h). Without them (no web
// server) every command answers as outside a web process: arrays empty,
// variables unchanged, booleans false. None sets OK.
//
// Texts given to a variable or an array element are cut to 32,000 bytes
// (form fields to 31,999), never inside a double-byte character.
#pragma once

#include <string>

#include "language/commands/ArrayPreparation.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The longest form field name or value an array element receives.
inline constexpr SInt32 kFormFieldLimit = 31999;

// Appends one posted field to the two prepared arrays, name and value each
// cut to kFormFieldLimit bytes; answers 0.
SInt32 AppendFormFieldToArrays(const std::string& name, const std::string& value,
                               PreparedArray* names, PreparedArray* values);

// 697 GET HTTP HEADER, 683 GET WEB FORM VARIABLES, 814 GET HTTP BODY,
// 698 SECURED WEB CONNECTION, 657 IN CONTEXTUAL SESSION, 658 GET WEB CACHE
// STATISTICS.
void Command697(CommandArgs* args, const CommandConstants& constants);
void Command683(CommandArgs* args, const CommandConstants& constants);
void Command814(CommandArgs* args, const CommandConstants& constants);
void Command698(CommandArgs* args, const CommandConstants& constants);
void Command657(CommandArgs* args, const CommandConstants& constants);
void Command658(CommandArgs* args, const CommandConstants& constants);

void RegisterWebRequestCommands();

}  // namespace language::commands
