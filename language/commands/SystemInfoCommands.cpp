#include "language/commands/SystemInfoCommands.h"

#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/log/LogFile.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/VIntlManagerRoot.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VSystem.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/LangValue.h"
#include "platform/Files.h"
#include "platform/Gestalt.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/SystemInfo.h"
#include "platform/TextEncoding.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

constexpr UInt8 kSiStarMarker = 3;

// The system's UTF-8 text in the program's 8-bit set; false when it is not
// valid UTF-8 or holds a character the set lacks.
bool SiMacRomanFromSystemText(const std::string& text, std::string* out) {
  std::vector<UniChar> units(text.size());
  SInt32 consumed = 0;
  SInt32 produced = 0;
  if (!DecodeUTF8(reinterpret_cast<const UInt8*>(text.data()), SInt32(text.size()), &consumed,
                  units.data(), SInt32(units.size()), &produced) ||
      consumed != SInt32(text.size()))
    return false;
  std::string roman;
  for (SInt32 i = 0; i < produced; ++i) {
    UInt8 b = 0;
    if (!UnicodeToMacRoman(units[size_t(i)], &b)) return false;
    roman += char(b);
  }
  *out = roman;
  return true;
}

// A name the system answers, in the program's set; empty when there is none
// or it cannot be converted.
void SiSetSystemNameResult(CommandArgs* args, bool (*name)(std::string*)) {
  std::string text;
  std::string roman;
  if (!name(&text) || !SiMacRomanFromSystemText(text, &roman)) roman.clear();
  SetTextResult(args, roman.data(), SInt32(roman.size()));
}

// The full colon paths of the data file's segments, segment 1 first.
std::vector<std::string> SiSegmentPaths() {
  std::vector<std::string> paths;
  for (const DataSegmentDescriptor& segment : DataFile().segments)
    paths.push_back(segment.file.posixPath.empty() ? std::string()
                                                   : FSRefGetColonPath(segment.file));
  return paths;
}

void SiSetStringResult(CommandArgs* args, const std::string& text) {
  SetTextResult(args, text.data(), SInt32(text.size()));
}

}  // namespace

std::string VersionWordText(UInt32 word, bool allDigits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const int groups = allDigits ? 8 : 4;
  std::string text;
  for (int g = groups - 1; g >= 0; --g) text += kDigits[(word >> (4 * g)) & 0xF];
  return text;
}

UInt32 EventCodeOfKind(SInt32 kind) {
  switch (kind) {
    case 1: return 0x80000006u;
    case 2: return 0xC0000007u;
    default: return 0x40000008u;
  }
}

void Command483(CommandArgs* args, const CommandConstants&) {
  SiSetSystemNameResult(args, platform::GetMachineName);
}

void Command484(CommandArgs* args, const CommandConstants&) {
  SiSetSystemNameResult(args, platform::GetEffectiveUserName);
}

// 488: the system's answer for a four-character selector.
void Command488(CommandArgs* args, const CommandConstants&) {
  Str255 text;
  ParamText(args, 1, text);
  if (text[0] < 4) {
    SetNumber(args, -1);
    return;
  }
  const OSType selector =
      (OSType(text[1]) << 24) | (OSType(text[2]) << 16) | (OSType(text[3]) << 8) | OSType(text[4]);
  SInt32 response = 0;
  const OSErr err = Gestalt(selector, &response);
  if (err != noErr) response = 0;
  SetNumber(args, err);
  if (args->count >= 2) SetArgumentLong(*args, 2, response);
}

// 489: the structure file's full path.
void Command489(CommandArgs* args, const CommandConstants&) {
  FSRef file;
  const auto structureFile = shell::CurrentAppFolderHooks().structureFile;
  SiSetStringResult(
      args, structureFile && structureFile(&file) ? FSRefGetColonPath(file) : std::string());
}

// 490: the full path of a data file segment (1 by default).
void Command490(CommandArgs* args, const CommandConstants&) {
  const SInt32 n = args->count >= 1 ? ParamLong(args, 1) : 1;
  const std::vector<std::string> paths = SiSegmentPaths();
  SiSetStringResult(args,
                    n >= 1 && n <= SInt32(paths.size()) ? paths[size_t(n - 1)] : std::string());
}

void Command493(CommandArgs* args, const CommandConstants&) {
  SiSetStringResult(args, VersionWordText(shell::kApplicationVersionWord,
                                          OperatorMarker(args, 1) == kSiStarMarker));
}

// 527: every segment's path into a text array.
void Command527(CommandArgs* args, const CommandConstants&) {
  // A path too long for an element would name another file: its element is
  // left empty.
  (void)StoreTextListArgument(*args, 1, SiSegmentPaths(), kItemSegmentListFilling);
}

// 667: the message goes to the program's log with its event code; the
// code's severity chooses the level.
void Command667(CommandArgs* args, const CommandConstants&) {
  std::string message;
  if (Handle h = GetArgumentTextHandle(*args, 1)) {
    message.assign(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
  }
  const UInt32 code = EventCodeOfKind(args->count >= 2 ? ParamLong(args, 2) : 0);
  const platform::LogLevel level = (code >> 30) == 3   ? platform::LogLevel::kError
                                   : (code >> 30) == 2 ? platform::LogLevel::kWarning
                                                       : platform::LogLevel::kInfo;
  platform::Logf(level, "Method event %08X: %s", unsigned(code),
                 platform::LogTextFromStructure(message).c_str());
}

// 928: the log file's full path; OK tells whether the database uses one.
void Command928(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  const std::string path = GetLogFilePath();
  SiSetStringResult(args, path);
  if (!path.empty()) SetOK(1);
}

namespace {

// The system versions from 10.0 on answer one machine type for every
// machine.
constexpr SInt32 kSiUnifiedMachineType = 406;

SInt32 SiGestaltOr(OSType selector, SInt32 otherwise) {
  SInt32 response = 0;
  return Gestalt(selector, &response) == noErr ? response : otherwise;
}

// The one-byte code of the current international manager's dialect; 0
// while the international layer is not started.
SInt32 SiCurrentDialectCode() {
  VIntlManagerRoot* root = Framework().intlRoot;
  VIntlMgr* manager = root != nullptr ? root->GetCurrentManager() : nullptr;
  if (manager == nullptr) return 0;
  const SInt32 code = manager->GetDialect() & 0xFF;
  manager->Release();
  return code;
}

}  // namespace

// 365: the system architecture, the machine type, the system version and
// the dialect, into as many of the four variables as are given.
void Command365(CommandArgs* args, const CommandConstants&) {
  if (args->count >= 1) SetArgumentLong(*args, 1, SiGestaltOr(MakeOSType("sysa"), 1));
  if (args->count >= 2) {
    SetArgumentLong(*args, 2,
                    VSystem::GetSystemVersion() >= 0x1000 ? kSiUnifiedMachineType
                                                          : SiGestaltOr(MakeOSType("mach"), 0));
  }
  if (args->count >= 3) SetArgumentLong(*args, 3, SiGestaltOr(MakeOSType("sysv"), 0));
  if (args->count >= 4) SetArgumentLong(*args, 4, SiCurrentDialectCode());
}

void RegisterSystemInfoCommands() {
  RegisterCommandRoutine(365, Command365);
  RegisterCommandRoutine(483, Command483);
  RegisterCommandRoutine(484, Command484);
  RegisterCommandRoutine(488, Command488);
  RegisterCommandRoutine(489, Command489);
  RegisterCommandRoutine(490, Command490);
  RegisterCommandRoutine(493, Command493);
  RegisterCommandRoutine(527, Command527);
  RegisterCommandRoutine(667, Command667);
  RegisterCommandRoutine(928, Command928);
}

}  // namespace language::commands
