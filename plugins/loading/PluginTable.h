// The plug-in table: one entry per registered plug-in, numbered from 1 in
// registration order, for the life of the open database. Each entry's
// commands go into the language's routine table (language/core/
// PluginRoutines.h), which is the only routine table: a plug-in's commands
// are the routines firstRoutine + 1 onwards, and the language's plug-in
// records follow this table entry for entry.
//
// A command's text in the plug-in's names list declares it:
//   Name(&L;&T):R
// the name (cut to 30 characters, 29 when it declares anything), "&" and
// a type letter per parameter (at most 25), ":" and the result's letter. A
// name starting with "%" is a plug-in area, with "_" a hidden one.
#pragma once

#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/MacTypes.h"

namespace plugins {

// The one entry point of a plug-in: a command number or a negative host
// message, the call's block, the address of the entry's data slot and of
// the 32-bit result.
using PluginEntryPoint = void (*)(SInt32 selector, void* params, void** data, SInt32* result);

// How an entry's code came: built into the program, a registration of
// command names only (never called), a bundle.
enum : SInt16 {
  kEntryBuiltIn = 1,
  kEntryNameOnly = 2,
  kEntryBundle = 3,
};

// The built-in registrations, and the first id matched together with the
// plug-in's resource file rather than alone.
enum : SInt16 {
  kChartPluginId = 14500,
  kQuickReportPluginId = 14900,
  kNameOnlyPluginId = 14950,
  kFirstSharedPluginId = 15000,
};

inline constexpr SInt32 kMaxPluginParameters = 25;

struct PluginEntry {
  Str31 name = {0};
  SInt16 pluginId = 0;
  SInt16 namesListId = 0;
  SInt16 codeUseCount = 0;
  SInt16 firstRoutine = 0;  // the routine count before its first command
  SInt32 accessGroup = 0;   // 0: everybody
  void* data = nullptr;     // the plug-in's own, set through the address it is given
  UInt8 lowMemoryExempt = 1;
  UInt8 inUse = 1;
  // Per theme, the routine numbers of its commands.
  std::vector<std::vector<SInt16>> themes;
  SInt32 hostEntryFlag = 1;
  UInt8 initialized = 0;  // it has received a host message
  SInt16 entryKind = 0;
  void* connection = nullptr;  // the loaded shared object
  PluginEntryPoint entry = nullptr;
  SInt16 resourceFile = -1;  // -1: the application's resources
  SInt16 loadKind = 0;       // the folder kind it came from (0 for built-ins)
  UInt8 api60 = 0;
  UInt8 api65 = 0;  // hears of processes starting and ending
  UInt8 api66 = 0;
  FSRef fileSpec;
  SInt16 glueKind = 2;
};

struct PluginTableState {
  std::vector<PluginEntry> entries;
  // The resource file of the most recently loaded plug-in (the
  // application's until one loads).
  SInt16 lastResourceFile = -1;
  // The free procedure slot a plug-in fills through the host (183, read
  // back by 184); loading the plug-ins empties it.
  void* freeProcedure = nullptr;
};
PluginTableState& PluginTable();
SInt16 CountPlugins();
// Entry n from 1; nil out of range.
PluginEntry* PluginAt(SInt16 number);

// What RegisterPlugin is given; the other fields start as PluginEntry's.
struct PluginRegistration {
  ConstStr255Param name = nullptr;
  FSRef fileSpec;
  SInt16 resourceFile = -1;
  SInt16 pluginId = 0;
  SInt16 namesListId = 0;
  SInt16 loadKind = 0;
  void* connection = nullptr;
  PluginEntryPoint entry = nullptr;
  SInt16 entryKind = kEntryBundle;
  SInt32 hostEntryFlag = 1;
  SInt16 glueKind = 2;
};
// Appends an entry (in use, low-memory exempt, firstRoutine the routine
// count) and the language's record of it; answers its number.
SInt16 RegisterPlugin(const PluginRegistration& registration);

// Parses one command text and appends its routine as command
// `commandNumber` of plug-in `plugin`. An empty text keeps its place with
// an empty name, which no lookup by name finds, so that the commands after
// it keep their numbers. Unknown type letters and a 26th parameter are
// said in an alert naming the command.
void RegisterPluginCommand(SInt16 namesListId, SInt16 plugin, SInt16 commandNumber,
                           ConstStr255Param text);
// Registers every string of 'STR#' listId of the current resource file as
// the plug-in's commands 1, 2, ...; false when the list is missing.
bool RegisterPluginCommands(SInt16 plugin, SInt16 listId);

// Reads 'THM#' and 'FON#' of the plug-in's id from the current resource
// file into its themes: command i goes to theme t when its 'FON#' byte is t
// in 1..theme count. Damaged lists are read within their bytes (logged).
void BuildPluginThemes(SInt16 plugin, SInt16 firstRoutine);

// The alert of a plug-in load or command text: item of the plug-in list
// 'STR#' 162 (or another list), then the name. Answered by the Responder
// and logged.
void PluginAlert(SInt16 listId, SInt16 item, ConstStr255Param name);

// Empties the table and the language's routine tables.
void ClearPluginTables();

}  // namespace plugins
