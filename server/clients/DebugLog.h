// The debug log: a plain text trace of what runs inside the server (built-in
// commands, plug-in calls and the plug-ins' calls back, methods, triggers,
// form and object events, error-handling methods, the web server's requests),
// written to "Q7DebugLog.txt" in the structure's folder while database
// parameter 34 holds a level other than 0.
//
// Every line starts with the milliseconds since the log was switched on and
// the writing process's number. Calls leave their line open, so a call with
// nothing traced inside ends on its own line with "."; bracketed things
// (methods, triggers, events, web requests) end their begin line at once and
// write an end line when something was traced inside them. Lines end with
// CR LF. Every write goes straight to the file through the platform's fork
// calls, which keep no buffer of their own: the log is complete up to the
// last call even when the server stops abruptly.
//
// The entry points test the log's state themselves and are safe to call in
// any process, with or without a process record. Nothing they do reaches
// the caller: no language error, no file error, no changed process word.
#pragma once

#include <filesystem>
#include <string>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace server {

inline constexpr const char kDebugLogFileName[] = "Q7DebugLog.txt";
// Command names: item n names built-in command n (the language pack's).
inline constexpr SInt16 kDebugLogCommandNames = 8;
// Form and object event names: item code + 1 names event code.
inline constexpr SInt16 kDebugLogEventNames = 483;
// The native code module's request for the name of the routine it runs.
inline constexpr SInt16 kCompiledRunningRoutineName = 10;

// What the log reads of the subsystems that call it and are not below it.
// plugins/loading/PluginCalling.cpp installs the plug-in members; the form members wait for the
// forms run time. Empty members answer "none" (no plug-in, no form name, no object record), and the
// lines that need them are left out.
struct DebugLogSubjectHooks {
  // The number of loaded plug-ins; plug-in n from 1 is valid up to it.
  SInt16 (*pluginCount)() = nullptr;
  // Whether plug-in n is in use (its in-use flag).
  bool (*pluginInUse)(SInt16 plugin) = nullptr;
  // The plug-in's name; command n's name from the plug-in's own command-name
  // list (the host makes the plug-in's resource file current around it).
  void (*pluginName)(SInt16 plugin, Str255 name) = nullptr;
  void (*pluginCommandName)(SInt16 plugin, SInt32 command, Str255 name) = nullptr;
  // The plug-in the running process is calling at this moment (0: none).
  SInt16 (*currentPlugin)() = nullptr;
  // A form context's table number (1 when it has no table context) and the
  // form's name (empty when its record is not found).
  void (*formDescription)(void* formContext, SInt16* table, Str255 name) = nullptr;
  // A run-time form object's name; false when it has no object record.
  bool (*objectName)(void* object, Str255 name) = nullptr;
};
DebugLogSubjectHooks& DebugLogSubjects();

// The log file. One instance, made when first needed and kept for the run.
class VDebugLogger : public VObject {
 public:
  VDebugLogger() = default;
  ~VDebugLogger() override;
  VDebugLogger(const VDebugLogger&) = delete;
  VDebugLogger& operator=(const VDebugLogger&) = delete;

  // ---- Entry points.
  // Parameter 34 set to a level other than 0: takes the level and the start
  // of the time stamps; opens the file (banner) when the log may write, and
  // writes the level line.
  static void Open(SInt32 level);
  // Parameter 34 set to 0: closes the file (a pending line stays without
  // its end) and switches the log off.
  static void Close();
  // Parameter 34 read: whether the level is not 0.
  static bool IsOn();
  static void BeginCommand(SInt16 command);
  // `parameterBlock`, when given, starts with the address of the call's
  // event record (toolbox-shaped, host order).
  static void BeginPluginCall(SInt16 plugin, SInt32 command, const void* parameterBlock);
  static void LogExternCall(SInt32 selector);
  static void EndCall();
  static void BeginTrigger(SInt16 table, SInt16 event);
  static void EndTrigger();
  static void BeginFormEvent(void* formContext, SInt16 event);
  static void EndFormEvent();
  static void BeginObjectEvent(void* object, UInt8 event);
  static void EndObjectEvent();
  static void BeginMethod(SInt16 codeId);
  static void EndMethod(SInt16 codeId);
  static void LogMethodCall(const void* routineName);
  static void BeginErrorHandler();
  static void EndErrorHandler();
  // `url` holds the request's path, and "?" and the query when it has one.
  static void BeginWebUrl(Handle url);
  static void EndWebUrl();
  static void BeginWebConnectionCall(Handle url);
  static void EndWebConnectionCall();
  static void BeginWebAuthenticationCall(Handle url);
  static void EndWebAuthenticationCall();

  bool IsFileOpen() const { return fFork != 0; }
  // The file's full path as last built; empty before.
  const std::filesystem::path& LogPath() const { return fPath; }

 private:
  // "Q7DebugLog.txt" in the structure's folder; empty when no structure is
  // open.
  const std::filesystem::path& GetLogPath();
  bool OpenFile(bool append);
  void CloseFile();
  void Write(const char* text, size_t length);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  void WriteBanner();
  // The line prefix; `call` adds the tab and the nesting depth.
  void BeginLine(bool call);
  void EndLine(bool end);
  void WriteCommandLine(SInt16 command);
  void WritePluginCallLine(SInt16 plugin, SInt32 command, const void* parameterBlock);
  void BeginBracket(const std::string& text);
  void EndBracket(const char* word);
  void BeginWebLine(const char* label, Handle url);
  static bool IsVerbose();
  // The instance, made when needed, with its file opened (banner first)
  // when it was closed; null while the log may not write.
  static VDebugLogger* Ready();

  SInt16 fFork = 0;  // the open file's fork, 0 while closed
  std::filesystem::path fPath;
  bool fWriteFailureReported = false;
};

// Made for forms' drawing by the forms run time, which has not landed: the
// start-up makes none and the pointer stays null.
class VResBitmapCache : public VObject {};

// The log's program-wide state.
struct DebugLogState {
  SInt32 level = 0;  // 0 off, 2 verbose, anything else normal
  VDebugLogger* instance = nullptr;
  SInt32 startTime = 0;    // milliseconds at the last Open
  UInt8 lineOpen = 0;      // a line was begun and not ended; one for all processes
  UInt8 openedBefore = 0;  // later openings in this run append
  VResBitmapCache* bitmapCache = nullptr;
};
DebugLogState& DebugLogGlobals();

// Start-up and quit: make the logger once / delete it (its file closes).
void InitDebugLogger();
void DeleteDebugLogger();
// The resource bitmap cache: made unless one exists / deleted when set.
void CreateResBitmapCache();
void DeleteResBitmapCache();

// Deletes the logger and the cache, puts the state and the hooks back.
void ResetDebugLogForTests();

}  // namespace server
