// The process context (taskuser): what a process owns at the application
// level, as methods, clients and plug-ins see it. Contexts live in the
// process-context table by slot (ProcessContextTable.h); the slot number is
// the process number callers see. The process table entry that runs a
// context (ProcessTable.h) is recorded here as its process number.
//
// Each subsystem keeps its per-process group here and must find its fields
// zero in a new context unless StartProcess gives them another start value
// (listed with the fields). The groups are added as their subsystems are
// built.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "shell/DropRecord.h"

class IRefCountable;

namespace shell {

// The part of a context that survives its process: an ended slot keeps a
// copy of exactly these fields until the slot is reused.
class TaskUserBasic {
 public:
  virtual ~TaskUserBasic() = default;

  UInt8 ended = 0;           // 1 once the process has ended or the slot is free
  UInt8 held = 0;            // 1 while the slot is taken; reusable when ended && !held
  SInt16 processNumber = 0;  // the process table entry running this context; 0 none
  SInt16 slot = 0;
  unsigned char name[32] = {0};  // length-prefixed, at most 30 characters used
  UInt8 waitForStart = 0;        // 1 while the creator waits for the first yield
  UInt8 startFlag = 0;
  UInt8 basicFlags[4] = {};  // form loading, external areas, error reporting,
  SInt32 basicWord = 0;      // web authentication
};

class taskuser : public TaskUserBasic {
 public:
  // Client connection (start values copied from the current connection).
  SInt16 clientNumber = 0;
  SInt32 connectionRef = 0;
  SInt32 connectionWord = 0;
  SInt32 savedConnectionWord = -4445;
  // -3 normally; the quit sequence sets -5 to ask the process to end.
  SInt32 requestState = -3;
  void* connectionPlugins = nullptr;
  // 1 when the process is made; cleared by an API connection's log-in, and
  // saved and cleared around the plug-in calls made for a client.
  UInt8 pluginCallFlag = 1;
  // While set, the host entry point skips its record, field, variable and
  // code calls (they answer 0 and change nothing).
  UInt8 recordCallBlocked = 0;
  // The plug-in this process is calling now (a number of the plug-in
  // table; 0 none), set around every plug-in call and message.
  SInt16 runningPlugin = 0;
  // Set when the client connection of the process is gone. Wakes flag and
  // counter waits.
  UInt8 connectionLost = 0;
  // A shut-down notice for the process's client, sent with its next reply:
  // the seconds left before the server cuts it, or -1 for "cancelled".
  UInt8 shutdownNoticePending = 0;
  SInt32 shutdownNoticeSeconds = 0;

  // Records and transactions.
  SInt32 recordSavingValue = -1;
  void* namedSelections = nullptr;
  UInt8 inTransaction = 0;
  IRefCountable* securityToken = nullptr;  // one reference, shared with the creator
  SInt16 currentIndexNumber = 0;
  // The slot of the process this one works for (a method run on another
  // process's request); 0 when none. Cleared when that process ends, so a
  // reply never goes to a slot that has been reused.
  SInt16 requesterSlot = 0;

  // Character maps, identity at creation (byte n holds n).
  UInt8 inputMap[256] = {};
  UInt8 outputMap[256] = {};

  // The packet channel. outputRef is the channel document's fork (1 for the
  // serial port, 0 none); inputRef the document's fork (0 for the serial
  // port and none); documentChannel 1 while the channel is a document.
  SInt16 channelOutputRef = 0;
  SInt16 channelInputRef = 0;
  UInt8 documentChannel = 0;
  // The key of the process's serial port record: its process number.
  SInt16 serialPortKey = 0;
  // Ticks a transfer may wait in silence; 0 or less: no limit.
  SInt32 receiveTimeout = 0;

  // Language.
  void* variables = nullptr;      // the process variable table
  void* tableContexts = nullptr;  // the 255-pointer table-context block, or null
  Handle rootMethodFrame = nullptr;
  SInt16 tokenizerOptions = 1;
  // The table commands use when none is given (SET DEFAULT TABLE); 0 none.
  SInt16 defaultTable = 0;
  // Set by the quit sequence; the interpreter tests it before each line. Wakes
  // flag and counter waits.
  UInt8 abortRequested = 0;
  UInt8 interpreterFlags[2] = {1, 1};
  UInt8 methodRunning = 0;
  SInt16 methodError = 0;
  // Set once the pending language error is in the log, so that the methods
  // it ends on the way out (the callers of the one that failed) do not log
  // it again; every method run clears it as it starts.
  UInt8 lineErrorLogged = 0;
  // Lets quitting wake the process's flag wait.
  UInt8 interruptible = 0;
  // Set while the process is stopped in the debugger (SetProcessInDebugger).
  UInt8 inDebugger = 0;

  // Forms. `UseApplicationForms`: the process runs the program's own
  // dialogs, so forms and methods are read by id from the application's
  // resources instead of the structure's. `KeepUnresolvedReferences`: the
  // form reader leaves ":list,item" texts as they stand. `numberPictures`:
  // the form reader gives each picture it loads a fresh unique number, so
  // that a browser never shows an old copy of it. All clear at start; the
  // process's table trigger pointer is the engine's (triggerDescriptor of
  // the process's table contexts).
  UInt8 useApplicationForms = 0;
  UInt8 keepUnresolvedReferences = 0;
  UInt8 numberPictures = 0;
  // The form-compatibility flag: while set, loaded forms take look 6, the
  // stored option pairs of fields and variables are taken, variables of
  // older streams keep their first flag, a variable record's look -1
  // becomes 6 and (with right-to-left text) a digits-only entry filter is
  // dropped from variable records. The language layer saves, clears and
  // restores it around the running of methods.
  UInt8 formCompatibility = 0;

  // Progress indicators.
  UInt8 showProgress = 1;
  // Where the process's progress window goes (top, left, bottom, right);
  // a plug-in sets it.
  Rect progressWindowRect = {0, 0, 0, 0};

  // Sorting and report break levels: three empty handles.
  Handle levelHandles[3] = {};

  // Set while the process prints a form or labels: the aggregate functions
  // then read the report's break values instead of the selection.
  UInt8 printing = 0;
  // Print previews instead of printing, one flag per printing interface
  // (PrintingInterface, ApplicationGlobals.h): SET PRINT PREVIEW sets the
  // one of the interface in use, the print jobs read them. Clear at start.
  UInt8 printPreview[2] = {};
  // -- The print job (reports/printing/PrintJob.h): the process's side --
  // The user, a hook or the abort flag cancelled the job; the steps that
  // read the session's error turn it into -128 and clear it.
  UInt8 cancelRequested = 0;
  // The resource file current right after the printing session was
  // retained; pages begin with it current.
  SInt16 printerResFile = 0;
  // The process has a print document open.
  UInt8 printDocumentOpen = 0;
  // The print dialog chose the preview destination; the next document
  // consumes it.
  UInt8 dialogChosePreview = 0;
  // The settings the next print command prints with were chosen: the print
  // settings command had both dialogs accepted, or a print option or
  // printer was changed with OK 1 since the last job (the print commands
  // then print with them instead of asking, and clear it after a job that
  // did not keep them).
  UInt8 printSettingsChosen = 0;
  // Top, left, bottom, right; -1: the printer's own printable edge on that
  // side. -1 each at creation (StartProcess).
  SInt16 printMargins[4] = {0, 0, 0, 0};
  // Documents, pages and dialogs use the no-dialog calls.
  UInt8 noPrintDialog = 0;
  // The area the form printing is drawing into; kept across the idle
  // procedure.
  Rect printArea = {0, 0, 0, 0};
  // -- end of the print job's block --

  // -- Printing a selection through a form (reports/printing/ui/PrintSelection.h) --
  // The run uses `printing` above as its printing-form flag. The subtotal
  // slots and accumulated values (what ACCUMULATE declares and the form's
  // methods name), the break values and the first-record flag are the
  // engine's per-process ReportAccumulators
  // (engine/index/aggregate/ReportAccumulators.h), which the aggregate
  // functions read: one store, no copy here.
  // A footer band is being drawn.
  UInt8 printingFooter = 0;
  // BREAK LEVEL set up break processing for the next printing; cleared at
  // the end of every run.
  UInt8 breakSetByLanguage = 0;
  // LABELS and QUICK REPORT print (the selection command refuses to start).
  UInt8 printingLabels = 0;
  UInt8 printingReport = 0;
  // The break level whose area prints (0 the detail, end band and footer).
  SInt16 currentBreakLevel = 0;
  // A group change at this level or an outer one forces a page break; 0 none.
  SInt16 pageBreakLevel = 0;
  // The break levels in force.
  SInt16 breakLevelCount = 0;
  // One bit per table number (bit n of byte n / 8, low bit first) of the
  // tables whose details are being printed.
  UInt8 printedTables[32] = {};
  // -- end of the selection printing block --
  // Print options and printers (language/commands/PrintOptionCommands.h).
  // A change of a print option or printer that left OK at 1 sets
  // printSettingsChosen (above).
  // The byte of print option 14, kept for the process's methods.
  UInt8 printOptionByte = 0;

  // -- The printing form context (reports/printing/ui/VPrintingFormContext.h) --
  // The context whose printing event (header, break, footer or detail) runs
  // now: the marker commands act on it. Null outside one (the language
  // cannot name it, so it is untyped here).
  void* printingFormContext = nullptr;
  // -- end of the printing form context's block --

  // Dialogs.
  UInt8 noDialogs = 0;
  // Set where the process may run form dialogs and list windows (the
  // commands that open them raise runtime error 79 while it is clear): the
  // process of a client's run request and the processes its methods start.
  // Clear in SOAP and web processes and in the server's own.
  UInt8 dialogsAllowed = 0;
  // Set where the process has a user interface of its own; clear in every
  // process of this server, which shows nothing.
  UInt8 interfaceFlag = 0;
  // Set around a list form's header event (dialog commands refuse to run
  // then) and while a form event runs.
  UInt8 headerDrawing = 0;
  UInt8 inFormEvent = 0;
  // Set while a list form runs the display events of one row: objects over
  // the list's detail band are then neither marked nor invalidated.
  UInt8 rowDisplayInProgress = 0;
  // The window a window command opened while a form dialog runs (a window
  // number, 0 none): it stays off the window stack.
  SInt32 dialogWindow = 0;
  // The form dialog toolkit's flags: a form dialog runs, its variables are
  // the process's current ones, and they are suspended (a dialog's variables
  // are current when the second is set and the third clear). Clear until the
  // toolkit sets them; cached interface bitmaps are kept only while a
  // dialog's variables are current.
  UInt8 inFormDialog = 0;
  UInt8 dialogVariablesOn = 0;
  UInt8 dialogVariablesSuspended = 0;
  // The process's own variable table (a VQ7Variables*, no reference of its
  // own) kept by the form dialog toolkit while a dialog's table is current.
  void* ownVariables = nullptr;
  // Data-entry windows: the input form context whose window handler runs
  // (an opaque forms::saisierec*, null outside the handler), the byte set
  // while a form window's handler runs, and the outside call a form dialog
  // or plug-in signalled, which the current form's next idle pass raises.
  void* currentInputFormContext = nullptr;
  UInt8 formHandlerRunning = 0;
  UInt8 pendingOutsideCall = 0;
  // The source side of the process's last drag (shell/DropRecord.h).
  DropRecord dropRecord;
  // Tables that have an input window open in the process (bit n counted
  // from the last byte), and the last pending error a form window showed.
  UInt8 inputTableBits[32] = {};
  SInt16 lastShownFormError = 0;

  // Windows, held as platform window numbers (0 none): the current window
  // the text output commands write into, the process's main window and the
  // one used when it has no current window.
  SInt32 currentWindow = 0;
  SInt32 mainWindow = 0;
  SInt32 fallbackWindow = 0;
  // Where the next text goes in the current window.
  SInt16 textH = 0;
  SInt16 textV = 0;
  // Preset by the window commands for the next window opened: its width and
  // height (-1 none) and title (length-prefixed, at most 31 characters).
  SInt16 pendingWidth = -1;
  SInt16 pendingHeight = -1;
  unsigned char pendingTitle[32] = {0};
  // Whether the process shows a menu bar, and the bar it asked for.
  UInt8 showsMenuBar = 0;
  SInt16 requestedMenuBar = 0;

  // Web.
  UInt8 webProcess = 0;
  UInt8 startedChild = 0;
  SInt32 webConnection = 0;
  SInt32 webHandOver = 0;
  SInt16 webReplyWord = 0;
  SInt32 webReplyStates[2] = {-2, -2};
  UInt8 webFlag = 1;
  // Set by the object-redraw command; the web process clears it after each
  // request.
  UInt8 redrawRequested = 0;
  SInt32 webTimeouts[2] = {20, 20};
  SInt32 webSettings[3] = {};
  unsigned char webHomePage[256] = {};
  void* webServer = nullptr;
  // The process's web folder (SET WEB FOLDER): volume and directory id,
  // (0, 0) when not set.
  SInt16 webFolderVolume = 0;
  SInt32 webFolderDirectory = 0;

  // Number formats.
  char decimalSeparator = '.';
  char thousandsSeparator = ',';

  // Creation.
  UInt8 creating = 0;  // set while this process creates another
  UInt32 creationSerial = 0;
  SInt32 kind = 0;

  // Owned: a handle for the document commands, one released at the end,
  // the XML state.
  Handle documentHandle = nullptr;
  Handle spareHandle = nullptr;
  void* xmlState = nullptr;
  // The process's ODBC commands' state (server/services/odbc), made by its
  // first ODBC command and released at the process's end.
  void* odbcCommands = nullptr;
  // The layout editor's pointer of the process (design mode only).
  void* editorContext = nullptr;

  // Language and debugger: the call chain (an AStack of the debugger, made and
  // deleted by the process debugger hooks), the trace request, and what
  // decides whether the runtime error dialog may show.
  void* callChain = nullptr;
  UInt8 tracePending = 0;             // the debugger stops before the next line
  UInt8 mayInteract = 1;              // set when the process starts
  UInt8 inModalDialog = 0;            // showing the runtime error dialog or the debugger
  SInt16 errorDialogSuppression = 0;  // no runtime error dialog while not 0
  // The pending error the runtime error dialog asked about where it was
  // raised (0 none), so that the form window's after-event step does not
  // ask about it a second time.
  SInt16 errorAskedAbout = 0;

  // Database parameters: the form-to-HTML conversion mode (0..3) the web
  // server reads, and the receive timeout of the process's next client/server
  // read (0: the usual one; the request dispatcher resets it after each
  // request).
  SInt32 formToHtmlMode = 0;
  SInt32 nextReadTimeout = 0;

  // Method calls: the installed error-handling method (length-prefixed
  // name), the mark that the next method run is that method, and the self
  // reference (the language's pointer record of the running object).
  unsigned char errorMethodName[32] = {0};
  UInt8 errorMethodEntered = 0;
  void* selfReference = nullptr;

  // The line interpreter: set by the debugger window when the user aborts
  // the method; the interpreter turns it into the stop code -1000 after the
  // line.
  UInt8 debuggerAbortRequest = 0;

  // The debugger window of the process (a debugger description, opaque
  // here): the one shown while the process is stopped, and the one kept
  // hidden between stops; the placement record and watch list the window
  // was last saved with (handles the process owns, null before the first).
  // Made and cleared by the process debugger hooks.
  void* debugWindow = nullptr;
  void* keptDebugWindow = nullptr;
  Handle debuggerPlacement = nullptr;
  Handle debuggerWatchList = nullptr;
  // The tick count at which the last stop in the debugger ended.
  UInt32 lastDebuggerStopEnd = 0;
  // Set by the debugger window's step into a new process: the next process
  // this one starts begins in trace (the new one's startsInTrace).
  UInt8 traceNewProcess = 0;
  UInt8 startsInTrace = 0;

  // Record deletion: the stamp of the data file's last table change this
  // process keeps (NoteTableChange), -1 when it keeps none.
  SInt32 pendingChangeStamp = -1;

  // External programs: the environment names and values set for the next
  // program the process runs, element i of one belonging to element i of
  // the other; empty at creation and after every run.
  std::vector<std::string> environmentNames;
  std::vector<std::string> environmentValues;

  // Client/server request serving: the client process of one connection
  // (clientNumber, connectionRef and connectionWord above hold its
  // component, connection and node).
  SInt32 shownNode = 0;                // the node the server window shows
  SInt32 clientAddress = 0;            // the client's IPv4 address, 0 unknown
  unsigned char clientName[32] = {0};  // length-prefixed
  UInt8 connectionAccepted = 0;
  UInt8 apiConnection = 0;     // logged in through the programming interface
  UInt8 appleEventClient = 0;  // replies go out as Apple events (never here)
  UInt8 requestInProgress = 0;
  SInt16 requestCode = 0;
  SInt32 requestLength = 0;      // 0 or less: no body
  Handle requestBody = nullptr;  // unmasked; null between requests
  UInt32 connectionMask = 0;     // 0: bodies and reply data are not masked
  SInt32 requestBytesSent = 0;   // raised by the sends while a request is served
  UInt32 connectionStartTick = 0;
  UInt64 requestCount = 0;
  UInt16 failedLogins = 0;  // failed password checks on this connection

  // Client processes: set by the listener, by each client connection process
  // and by each process that runs a method for a language or client start,
  // for as long as it lives; GetClientProcessCount counts them.
  UInt8 countedClientProcess = 0;
  // Set in the listener. NUMBER OF CLIENT PROCESSES leaves the listener and
  // the running process out of the count: one process when this is set.
  UInt8 clientCountFlag = 0;
};

// Process kinds of the system's own processes.
enum : SInt32 {
  kWebProcessKind = -3,
  kCacheManagerKind = -4,
  kBackgroundProcessKind = -5,
  kServerWindowKind = -8,
  kHostCreatedKind = -9,
  kDefaultProcessKind = -10,
  kClientRequestKind = 1,
  kAboutWindowKind = 2,
  kLanguageProcessKind = 4,
};

// Form dialogs: whether a dialog's variables are the process's current ones
// (on and not suspended); false for no process.
inline bool DialogVariablesCurrent(const taskuser* process) {
  return process != nullptr && process->dialogVariablesOn != 0 &&
         process->dialogVariablesSuspended == 0;
}

// Whether table `table` (1 to 255) is in the process's printedTables; marks
// or unmarks it. Numbers outside 0 to 255 are never marked.
inline bool IsPrintedTable(const taskuser& process, SInt32 table) {
  if (table < 0 || table > 255) return false;
  return (process.printedTables[table / 8] >> (table % 8)) & 1;
}
inline void SetPrintedTable(taskuser& process, SInt32 table, bool on) {
  if (table < 0 || table > 255) return;
  const UInt8 bit = UInt8(1u << (table % 8));
  if (on)
    process.printedTables[table / 8] |= bit;
  else
    process.printedTables[table / 8] &= UInt8(~bit);
}

}  // namespace shell
