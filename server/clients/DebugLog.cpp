/*
 * Turns calls from the running server into lines of a text trace. The tracing entry points go
 * through Ready(), which tests the log's state, makes the logger, opens the file and writes the
 * banner, and hands back null when nothing may be written. The private methods then build a line
 * from resource strings, the project method list and the installed hooks, and pass it to Write().
 * Begins and ends are tied together by the shared lineOpen word alone: BeginLine() finishes a line
 * still pending, and an end call reads the word to choose what it writes. Open() has to set the
 * level first, since Ready() refuses at level 0.
 */
#include "server/clients/DebugLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "debugger/ProcessDebugger.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/VFolder.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

constexpr OSType kDebugLogFileType = 'TEXT';

DebugLogState gDebugLogState;
DebugLogSubjectHooks gDebugLogSubjects;

// Byte 0 of the text is its length and the characters follow, so the bytes 3, 'a', 'b', 'c' give
// "abc". A length of 0 gives an empty string.
std::string DebugLogText(ConstStr255Param text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The millisecond clock the time stamps count: the microsecond clock / 1000,
// its low 32 bits.
SInt32 DebugLogMilliseconds() { return SInt32(UInt32(platform::UpTimeMicroseconds() / 1000)); }

// The program's clock read as local calendar fields, so that a test's
// injected clock and time zone give the same banner on every machine.
std::string DebugLogLocalTime() {
  // The offset is added to the seconds first, so gmtime_r only splits the sum into fields and
  // applies no time zone of the host. Unix second 0 with an offset of 3600 reads "Thursday,
  // January 01, 1970 01:00:00 AM".
  platform::Clock& clock = platform::CurrentClock();
  const SInt64 unixSeconds = clock.UnixSeconds();
  const time_t local = time_t(unixSeconds + clock.LocalOffsetSeconds(unixSeconds));
  struct tm fields = {};
  gmtime_r(&local, &fields);
  char text[512];
  const size_t length = strftime(text, sizeof text, "%A, %B %d, %Y %I:%M:%S %p", &fields);
  return std::string(text, length);
}

// The log writes only while it is on, a database is open, and the running
// process is not inside one of the program's own form dialogs.
bool DebugLogEnabled() {
  // Ready() repeats this test at each entry, so a level set before the database opens starts to
  // write once it is open. A file already open stays open while the test fails.
  if (gDebugLogState.level == 0 || !shell::AppGlobals().databaseOpen) return false;
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process == nullptr || process->inFormDialog == 0;
}

// List items count from 1, so a command of 0 or less skips the lookup and gives an empty name.
std::string CommandName(SInt16 command) {
  Str255 name = {0};
  if (command > 0) GetIndString(name, kDebugLogCommandNames, command);
  return DebugLogText(name);
}

std::string EventName(SInt16 event) {
  Str255 name = {0};
  // Event 0 is item 1. 0x7FFF is left out because adding 1 would no longer fit an SInt16.
  if (event >= 0 && event < 0x7FFF) GetIndString(name, kDebugLogEventNames, SInt16(event + 1));
  return DebugLogText(name);
}

// The name of the routine the native code module runs, asked through its
// entry with the host words saved and put back around the request.
std::string CompiledRoutineName() {
  auto runner = LangHooks().codeRunner;
  if (!runner) return {};
  Str255 name = {0};
  const SInt16 selector = language::CompiledSelector();
  const std::intptr_t longArg = language::CompiledLongArg();
  void* const nameArg = language::CompiledNameArg();
  // The name comes back in this function's own stack buffer, so the old pointer must be put back
  // before returning, or the host word would point at dead stack memory.
  language::CompiledNameArg() = name;
  language::CompiledLongArg() = 0;
  language::CompiledSelector() = kCompiledRunningRoutineName;
  runner(language::HostInterface());
  language::CompiledSelector() = selector;
  language::CompiledLongArg() = longArg;
  language::CompiledNameArg() = nameArg;
  return DebugLogText(name);
}

// Position (from 1) of the project method whose code resource is codeId;
// 0 when it is not a project method.
SInt16 ProjectMethodPosition(SInt16 codeId) {
  const language::ProjectMethodListState& list = language::ProjectMethodList();
  if (!list.table || list.count <= 0) return 0;
  return language::FindMethodIndexByResourceId(list.table, list.count, codeId);
}

// The position must come from ProjectMethodPosition() and be at least 1, because the table handle
// is dereferenced here without a test. Position 3 starts two entries into the table.
std::string ProjectMethodName(SInt16 position) {
  const language::ProjectMethodListState& list = language::ProjectMethodList();
  const UInt8* entry =
      reinterpret_cast<const UInt8*>(*list.table) + (position - 1) * language::kMethodEntrySize;
  // The first byte of an entry is the name's length. It is capped at the name field's size less
  // that byte, so a larger value cannot read into the rest of the entry.
  const UInt8 length = std::min<UInt8>(entry[0], language::kMethodEntryNameSize - 1);
  return std::string(reinterpret_cast<const char*>(entry + 1), length);
}

// Both hooks have to be installed: without pluginCount or pluginInUse no plug-in counts as valid,
// and its call lines are left out.
bool ValidPlugin(SInt16 plugin) {
  const DebugLogSubjectHooks& hooks = gDebugLogSubjects;
  if (!hooks.pluginCount || plugin < 1 || plugin > hooks.pluginCount()) return false;
  return hooks.pluginInUse && hooks.pluginInUse(plugin);
}

std::string PluginName(SInt16 plugin) {
  Str255 name = {0};
  if (gDebugLogSubjects.pluginName) gDebugLogSubjects.pluginName(plugin, name);
  return DebugLogText(name);
}

// A plug-in command's name without its parameter description.
std::string GetPluginCommandName(SInt16 plugin, SInt32 command) {
  // Starts empty, so a missing hook yields an empty name, on which WritePluginCallLine() drops the
  // line.
  Str255 name = {0};
  if (gDebugLogSubjects.pluginCommandName)
    gDebugLogSubjects.pluginCommandName(plugin, command, name);
  std::string text = DebugLogText(name);
  // "DoIt(&L)" becomes "DoIt". A name that begins with the parenthesis is kept whole, since
  // cutting there would leave nothing.
  const size_t paren = text.find('(');
  if (paren != std::string::npos && paren >= 1) text.resize(paren);
  return text;
}

// Reached for commands of 0 or less; 0 itself and unlisted negatives read "Unknown".
const char* HostMessageName(SInt32 message) {
  switch (message) {
    case -1: return "PackMsgClientInit";
    case -2: return "PackMsgClientDeInit";
    case -3: return "PackMsgProcessInit";
    case -4: return "PackMsgProcessDeInit";
    case -200: return "PackMsgServerInit";
    case -201: return "PackMsgServerNewClient";
    case -202: return "PackMsgServerKillClient";
    case -205: return "PackMsgServerReadData";
    case -206: return "PackMsgServerWriteData";
    case -207: return "PackMsgServerDisposeData";
    case -220: return "PackMsgServerDeInit";
    default: return "Unknown";
  }
}

}  // namespace

DebugLogState& DebugLogGlobals() { return gDebugLogState; }
DebugLogSubjectHooks& DebugLogSubjects() { return gDebugLogSubjects; }

VDebugLogger::~VDebugLogger() { CloseFile(); }

// The path is rebuilt for each opening and cleared first, so a failed folder lookup leaves it
// empty instead of naming the previous file. OpenFile() takes an empty path as failure.
const std::filesystem::path& VDebugLogger::GetLogPath() {
  fPath.clear();
  const std::unique_ptr<VFolder> folder = shell::GetAppFolder(shell::kAppFolderStructure, false);
  std::string folderPath;
  if (folder && folder->GetPosixPath(&folderPath))
    fPath = std::filesystem::path(folderPath) / kDebugLogFileName;
  return fPath;
}

bool VDebugLogger::OpenFile(bool append) {
  const std::filesystem::path& path = GetLogPath();
  if (path.empty()) return false;
  const FSRef file{path.string()};
  const OSErr created = FSCreateFile(file, shell::kApplicationCreator, kDebugLogFileType);
  // A file that already exists is reused; whether its old text survives is decided below.
  if (created != noErr && created != dupFNErr) return false;
  SInt16 fork = 0;
  if (FSOpenFork(file, fsWrPerm, &fork) != noErr) return false;
  // Appending moves to the end of the file; otherwise the old contents are cut to length 0.
  const OSErr placed = append ? FSSetForkPosition(fork, fsFromLEOF, 0) : SetEOF(fork, 0);
  if (placed != noErr) {
    IgnoreError(FSCloseFork(fork), "the log stays closed either way");
    return false;
  }
  // The fork is stored only after it is open and placed, so a failure on the way leaves
  // IsFileOpen() false and Ready() will try again.
  fFork = fork;
  fWriteFailureReported = false;
  return true;
}

// Setting the fork to 0 makes a second call do nothing, so the destructor may follow Close().
void VDebugLogger::CloseFile() {
  if (!IsFileOpen()) return;
  IgnoreError(FSCloseFork(fFork), "every line already reached the file");
  fFork = 0;
}

// A write that fails loses its bytes and nothing else: the traced code goes
// on untouched, and the next write tries again. The first failure of an open
// file goes to the server's log.
void VDebugLogger::Write(const char* text, size_t length) {
  // Lets the line builders run without checking the file: when the opening failed, their writes
  // end here.
  if (!IsFileOpen() || length == 0) return;
  SInt32 count = SInt32(length);
  const OSErr err = FSWrite(fFork, &count, text);
  if (err != noErr && !fWriteFailureReported) {
    fWriteFailureReported = true;
    platform::Logf(platform::LogLevel::kWarning, "the debug log could not be written (error %d)",
                   int(err));
  }
}

void VDebugLogger::WriteBanner() {
  char number[32];
  snprintf(number, sizeof number, " (%d) --", int(gDebugLogState.startTime));
  Write("-- Startup on " + DebugLogLocalTime() + number);
  // The banner has no line end of its own; the next BeginLine(), or Open(), supplies it.
  gDebugLogState.lineOpen = 1;
}

void VDebugLogger::BeginLine(bool call) {
  DebugLogState& state = gDebugLogState;
  // The pending line may belong to an enclosing call or to another process, as the word is shared.
  // Ending it here keeps the new prefix at the start of a line.
  if (state.lineOpen) {
    Write("\r\n", 2);
    state.lineOpen = 0;
  }
  state.lineOpen = 1;
  char text[64];
  // Unsigned subtraction stays right when the 32-bit clock wraps: a start of 4294967290 and a
  // reading of 4 give 10.
  const SInt32 elapsed = SInt32(UInt32(DebugLogMilliseconds()) - UInt32(state.startTime));
  snprintf(text, sizeof text, "%d [%d] ", int(elapsed), int(shell::GetCurrentProcessNumber()));
  Write(text);
  if (!call) return;
  Write("\t", 1);
  const shell::taskuser* process = shell::CurrentProcessRecord();
  const debugger::AStack* chain = debugger::ProcessCallChain(process);
  // With a chain of 2 calls in process 3 after 1500 ms, the line begins "1500 [3] ", a tab, then
  // "(2) ". While the code runner is active the depth is left out.
  if (chain && !CodeRunnerActive()) {
    snprintf(text, sizeof text, "(%d) ", int(chain->Count()));
    Write(text);
  }
}

// With false nothing happens and the line stays pending, which is how a call waits for its "."
// from EndCall().
void VDebugLogger::EndLine(bool end) {
  if (!end) return;
  Write("\r\n", 2);
  gDebugLogState.lineOpen = 0;
}

void VDebugLogger::WriteCommandLine(SInt16 command) {
  BeginLine(true);
  Write("cmd: " + CommandName(command));
  // Compiled code shows no depth in the prefix, so the running routine's name is added after the
  // command instead; an empty answer adds nothing.
  if (CodeRunnerActive()) {
    const std::string routine = CompiledRoutineName();
    if (!routine.empty()) Write(" (" + routine + ")");
  }
  EndLine(false);
}

void VDebugLogger::WritePluginCallLine(SInt16 plugin, SInt32 command, const void* parameterBlock) {
  if (!ValidPlugin(plugin)) return;
  if (command <= 0) {
    // The line ends itself but stays pending: the call's EndCall then puts
    // its "." on a line of its own.
    if (!IsVerbose()) return;
    BeginLine(true);
    Write("plugInName: " + PluginName(plugin) + "; packMsg: " + HostMessageName(command) + "\r\n");
    return;
  }
  const std::string name = GetPluginCommandName(plugin, command);
  if (name.empty()) return;
  std::string text = "plugInName: " + PluginName(plugin) + "; cmd: " + name;
  if (name[0] == '_') {
    // An area command: traced only verbose, and only for a real event.
    if (!IsVerbose() || parameterBlock == nullptr) return;
    // The block's first bytes are a pointer to the event, whose first two bytes are its code.
    // Copying with memcpy makes no demand on the alignment of either address. A null pointer or
    // code 0 drops the line.
    const void* event = nullptr;
    memcpy(&event, parameterBlock, sizeof event);
    if (event == nullptr) return;
    UInt16 code = 0;
    memcpy(&code, event, sizeof code);
    if (code == 0) return;
    text += "; eventCode: " + std::to_string(code);
  }
  BeginLine(true);
  Write(text);
  EndLine(false);
}

// Leaves lineOpen at 0, so a later EndBracket() can tell whether a call line has been left pending
// since.
void VDebugLogger::BeginBracket(const std::string& text) {
  BeginLine(false);
  Write(text);
  EndLine(true);
}

// A call line still pending gets "." and no end line is written. With nothing pending, as right
// after BeginBracket(), a prefixed line such as "end_meth" is written.
void VDebugLogger::EndBracket(const char* word) {
  if (gDebugLogState.lineOpen) {
    Write(".\r\n", 3);
    gDebugLogState.lineOpen = 0;
    return;
  }
  BeginLine(false);
  Write(std::string("end_") + word);
  EndLine(true);
}

void VDebugLogger::BeginWebLine(const char* label, Handle url) {
  if (url == nullptr || *url == nullptr) return;
  // The text's length is the handle's size, not a terminating zero; a negative size counts as 0
  // and leaves the label alone.
  const SInt32 size = GetHandleSize(url);
  BeginBracket(std::string(label) + std::string(*url, size_t(size > 0 ? size : 0)));
}

bool VDebugLogger::IsVerbose() { return gDebugLogState.level == 2; }

// A non-null result means the log is on, not that the file is open. After a fresh opening the
// banner is still pending, so the caller's BeginLine() ends it.
VDebugLogger* VDebugLogger::Ready() {
  if (!DebugLogEnabled()) return nullptr;
  InitDebugLogger();
  DebugLogState& state = gDebugLogState;
  VDebugLogger* logger = state.instance;
  if (logger->IsFileOpen()) return logger;
  // A file that will not open leaves every write skipped; the next entry
  // point tries again, and a later success appends.
  const bool append = state.openedBefore != 0;
  const bool opened = logger->OpenFile(append);
  state.openedBefore = 1;
  if (!opened) return logger;
  // An empty line separates the runs of one server run.
  if (append) logger->Write("\r\n", 2);
  logger->WriteBanner();
  return logger;
}

void VDebugLogger::Open(SInt32 level) {
  DebugLogState& state = gDebugLogState;
  // Both values must be set before Ready(): it tests the level, and the banner prints the start
  // time.
  state.level = level;
  state.startTime = DebugLogMilliseconds();
  VDebugLogger* logger = Ready();
  // Ends the banner, or the line that was pending when the log was on.
  if (state.instance && state.instance->IsFileOpen()) {
    state.instance->Write("\r\n", 2);
    state.lineOpen = 0;
  }
  if (!logger) return;
  logger->BeginLine(false);
  logger->Write("Log level: " + std::to_string(state.level));
  logger->EndLine(true);
}

// Keeps the logger and the openedBefore mark, so a later Open() reuses the object and appends to
// the file.
void VDebugLogger::Close() {
  DebugLogState& state = gDebugLogState;
  if (state.level != 0 && state.instance) state.instance->CloseFile();
  state.level = 0;
}

bool VDebugLogger::IsOn() { return gDebugLogState.level != 0; }

void VDebugLogger::BeginCommand(SInt16 command) {
  if (VDebugLogger* logger = Ready()) logger->WriteCommandLine(command);
}

void VDebugLogger::BeginPluginCall(SInt16 plugin, SInt32 command, const void* parameterBlock) {
  if (VDebugLogger* logger = Ready()) logger->WritePluginCallLine(plugin, command, parameterBlock);
}

void VDebugLogger::LogExternCall(SInt32 selector) {
  VDebugLogger* logger = Ready();
  if (!logger || !IsVerbose() || shell::CurrentProcessRecord() == nullptr) return;
  const DebugLogSubjectHooks& hooks = gDebugLogSubjects;
  // The hook answers for the running process, so a call without a process record was turned away
  // above. A missing hook gives 0, which fails the range test.
  const SInt16 plugin = hooks.currentPlugin ? hooks.currentPlugin() : 0;
  if (!hooks.pluginCount || plugin < 1 || plugin > hooks.pluginCount()) return;
  logger->BeginLine(true);
  logger->Write("plugInName: " + PluginName(plugin) + "; externCall: " + std::to_string(selector));
  logger->EndLine(false);
}

// Writes nothing when something traced inside has already ended the line. If a command runs a
// method, the method's begin line closes the command's, its "end_meth" line leaves nothing
// pending, and the command gets no ".".
void VDebugLogger::EndCall() {
  VDebugLogger* logger = Ready();
  if (!logger || !gDebugLogState.lineOpen) return;
  logger->Write(".\r\n", 3);
  gDebugLogState.lineOpen = 0;
}

void VDebugLogger::BeginTrigger(SInt16 table, SInt16 event) {
  VDebugLogger* logger = Ready();
  if (!logger || table <= 0 || OpenTableStructures().Structure(table) == nullptr) return;
  // Table "Orders" with event 2 gives "trigger: Orders;2"; the event stays a number here, unlike
  // form and object events.
  logger->BeginBracket("trigger: " + OpenTableStructures().Name(table) + ";" +
                       std::to_string(event));
}

void VDebugLogger::EndTrigger() {
  if (VDebugLogger* logger = Ready()) logger->EndBracket("trigger");
}

void VDebugLogger::BeginFormEvent(void* formContext, SInt16 event) {
  VDebugLogger* logger = Ready();
  if (!logger || formContext == nullptr) return;
  // These defaults stand when no hook is installed, and the line then reads "form: [1]; event: "
  // and the event's name.
  SInt16 table = 1;
  Str255 name = {0};
  if (gDebugLogSubjects.formDescription)
    gDebugLogSubjects.formDescription(formContext, &table, name);
  logger->BeginBracket("form: [" + std::to_string(table) + "]" + DebugLogText(name) +
                       "; event: " + EventName(event));
}

void VDebugLogger::EndFormEvent() {
  if (VDebugLogger* logger = Ready()) logger->EndBracket("form");
}

void VDebugLogger::BeginObjectEvent(void* object, UInt8 event) {
  VDebugLogger* logger = Ready();
  if (!logger || object == nullptr || !gDebugLogSubjects.objectName) return;
  Str255 name = {0};
  // Without a name the line is dropped, whereas a form event is still written with an empty one.
  if (!gDebugLogSubjects.objectName(object, name)) return;
  logger->BeginBracket("obj: " + DebugLogText(name) + "; event: " + EventName(event));
}

void VDebugLogger::EndObjectEvent() {
  if (VDebugLogger* logger = Ready()) logger->EndBracket("obj");
}

void VDebugLogger::BeginMethod(SInt16 codeId) {
  VDebugLogger* logger = Ready();
  if (!logger) return;
  // Code that is not a project method has position 0 and gets no line. EndMethod() repeats the
  // lookup so that it skips the same ones.
  const SInt16 position = ProjectMethodPosition(codeId);
  if (position >= 1) logger->BeginBracket("meth: " + ProjectMethodName(position));
}

void VDebugLogger::EndMethod(SInt16 codeId) {
  VDebugLogger* logger = Ready();
  if (logger && ProjectMethodPosition(codeId) >= 1) logger->EndBracket("meth");
}

void VDebugLogger::LogMethodCall(const void* routineName) {
  VDebugLogger* logger = Ready();
  // The first byte is the name's length, so 0 means no name. The name only decides whether the
  // line is written; its text is not shown.
  if (!logger || routineName == nullptr || *static_cast<const UInt8*>(routineName) == 0) return;
  logger->BeginBracket("methCall");
}

void VDebugLogger::BeginErrorHandler() {
  if (VDebugLogger* logger = Ready()) logger->BeginBracket("onErrCall");
}

void VDebugLogger::EndErrorHandler() {
  if (VDebugLogger* logger = Ready()) logger->EndBracket("onErrCall");
}

void VDebugLogger::BeginWebUrl(Handle url) {
  if (VDebugLogger* logger = Ready()) logger->BeginWebLine("webUrl: ", url);
}

void VDebugLogger::EndWebUrl() {
  if (VDebugLogger* logger = Ready()) logger->EndBracket("webUrl");
}

void VDebugLogger::BeginWebConnectionCall(Handle url) {
  if (VDebugLogger* logger = Ready()) logger->BeginWebLine("onWebConnectionCall: ", url);
}

void VDebugLogger::EndWebConnectionCall() {
  if (VDebugLogger* logger = Ready()) logger->EndBracket("onWebConnectionCall");
}

void VDebugLogger::BeginWebAuthenticationCall(Handle url) {
  if (VDebugLogger* logger = Ready()) logger->BeginWebLine("onWebAuthentificationCall: ", url);
}

void VDebugLogger::EndWebAuthenticationCall() {
  if (VDebugLogger* logger = Ready()) logger->EndBracket("onWebAuthentificationCall");
}

// Ready() calls this on each pass, so it must leave an existing logger alone.
void InitDebugLogger() {
  if (!gDebugLogState.instance) gDebugLogState.instance = new VDebugLogger;
}

void DeleteDebugLogger() {
  DebugLogState& state = gDebugLogState;
  delete state.instance;
  // Cleared so that InitDebugLogger() makes a new logger instead of handing out the deleted one.
  state.instance = nullptr;
}

void CreateResBitmapCache() {
  DebugLogState& state = gDebugLogState;
  if (!state.bitmapCache) state.bitmapCache = new VResBitmapCache;
}

void DeleteResBitmapCache() {
  DebugLogState& state = gDebugLogState;
  delete state.bitmapCache;
  state.bitmapCache = nullptr;
}

void ResetDebugLogForTests() {
  // Both deletions come before the state is replaced, which would otherwise drop the pointers and
  // leave the file open. The fresh state also clears openedBefore, so the next opening starts the
  // file anew.
  DeleteDebugLogger();
  DeleteResBitmapCache();
  gDebugLogState = DebugLogState{};
  gDebugLogSubjects = DebugLogSubjectHooks{};
}

}  // namespace server
