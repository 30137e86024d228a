// The code of the modules built into the program, by plug-in id.
//
// The built-in registrations (the chart module 14500, the quick report
// 14900) are made by LoadPlugins over the application's own command-name
// lists; their code lives in libraries above this one. app/ gives each
// module's entry here before the plug-ins load (app/ChartServices.cpp for
// the chart module), and RegisterBuiltIn takes the entry of its id from this
// table. An id with no entry registers without code: its commands tokenize
// and refuse to run (-9949), as a name-only registration's do.
#pragma once

#include "plugins/loading/PluginTable.h"

namespace plugins {

// Gives (or, with nil, takes back) the entry of a built-in id.
void SetBuiltInEntry(SInt16 pluginId, PluginEntryPoint entry);
// The entry given for the id; nil when none was.
PluginEntryPoint BuiltInEntry(SInt16 pluginId);

}  // namespace plugins
