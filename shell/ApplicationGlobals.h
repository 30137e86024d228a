// The application's program-wide state: what start-up (InitApplication)
// sets once and the quit sequence (QuitApplication) reads and tears down.
// One record, so a restart can tell at a glance what survives a session.
//
// Values owned by other subsystems that are not built yet are kept here
// only when start-up or the quit sequence itself sets or reads them; each
// subsystem takes its own fields over when it is built.
#pragma once

#include <array>
#include <string>

#include "platform/MacTypes.h"

namespace shell {

// The creator code of every document, log and structure file the program
// makes, and the version word plug-ins, network components and two client
// requests read.
inline constexpr OSType kApplicationCreator = 'Q706';
inline constexpr UInt32 kApplicationVersionWord = 0xF0010805;

// Default interface look: 5 is the look of the desktop system the program
// was designed for; the headless server keeps it so stored forms look alike.
inline constexpr UInt8 kDefaultInterfaceLook = 5;

// Memory kept back from the cache for the low-memory handler.
inline constexpr SInt32 kCacheReserveBytes = 65536;

// Scratch handles kept for the whole run: value evaluation, and the large one
// the entry point makes.
inline constexpr Size kValueScratchBytes = 10000;
inline constexpr Size kLargeScratchBytes = 64000;

// A line of text of one font and size: ascent + descent + leading, the
// width of the font's widest character, and the ascent.
struct MeasuredLine {
  SInt16 height = 0;
  SInt16 widestCharacter = 0;
  SInt16 ascent = 0;
};

// The font and size the process windows of methods write in: the
// application font (family 1) at its default size (0). The text position
// of those windows counts in its widest character and its line height.
inline constexpr SInt16 kWindowTextFont = 1;
inline constexpr SInt16 kWindowTextSize = 0;

// The three lines start-up measures (InitApplication), by their place in
// ApplicationGlobals::lines.
enum : size_t {
  kStandardLine = 0,     // the application font at the third font setting's size
  kApplicationLine = 1,  // the application font at the second setting's size
  kSecondFontLine = 2,   // the second configured font at its own size
  kMeasuredLineCount = 3
};

// The printing interfaces a process keeps a print-preview flag for (index
// into taskuser::printPreview): the classic print records and the printing
// sessions of framework/system/PrintRecords.h, the one this server prints
// through.
enum PrintingInterface : UInt8 {
  kPrintingInterfaceClassic = 0,
  kPrintingInterfaceSession = 1,
};

struct ApplicationGlobals {
  // Session state (QuitApplication).
  UInt8 quitting = 0;       // set while QuitApplication runs
  UInt8 quitRequested = 0;  // set at the start of every QuitApplication
  UInt8 restart = 0;        // the session loop opens a database again
  UInt8 finalQuit = 0;      // the program ends rather than restarting
  SInt32 modalEntryCount = 0;
  SInt16 cacheFlushSlot = 0;        // the cache flush process's slot, 0 = none
  SInt16 shutdownMethodState = 0;   // 0 idle, 1 running, 2 done
  UInt8 serverStarted = 0;          // set by the database opening
  UInt8 clientOrProcessActive = 0;  // set by the listener
  UInt8 databaseOpen = 0;
  UInt8 cacheFlushAllowed = 1;
  // Set where start-up finishes and again where a database opening
  // finishes: from then on windows may take titles naming tables.
  UInt8 startupAndOpeningDone = 0;
  // Non-zero keeps titles built from string lists off every window.
  SInt32 listTitlesHeld = 0;
  // One-shot: the next NewCenteredDialog leaves its dialog hidden.
  UInt8 skipNextDialogShow = 0;
  // Set when the person interrupted printing; a request dialog clears it
  // while it asks, so that its own cancel is not taken for one.
  UInt8 printInterrupted = 0;
  // The printing interface in use, fixed at start-up with the default print
  // record; SET PRINT PREVIEW sets that interface's flag of the process.
  UInt8 printingInterface = kPrintingInterfaceClassic;

  // Identity.
  OSType creator = kApplicationCreator;
  UInt32 versionWord = kApplicationVersionWord;
  UInt8 interfaceLook = kDefaultInterfaceLook;

  // Cache memory (sized when a database is opened or created).
  void* cacheBase = nullptr;
  UInt32 cacheBytes = 0;
  UInt8 cacheWired = 0;
  SInt32 cacheStep = 0;
  SInt32 cacheReserve = kCacheReserveBytes;

  // Language settings read at start-up.
  double realTolerance = 1e-06;
  SInt16 languageNamesListId = 8;
  SInt16 mainStringCount = 0;                 // items of 'STR#' 8
  SInt16 symbolStringCount = 0;               // items of 'STR#' 104
  std::array<UInt8, 60> tokenizerSettings{};  // 'w2mT' 128; empty first byte when missing
  UInt8 systemTextEncodingFlag = 0;           // 'ISLA' 128 present
  std::array<SInt16, 10> displayFormats{};    // 'COM#' 8, one byte each
  char systemDecimalSeparator = '.';
  UInt8 decimalSeparatorKnown = 0;
  std::array<SInt16, 3> dateTimeSettings{};  // 'INT4' 0 positions 15 to 17
  std::array<SInt16, 5> interfaceFonts{};    // 'INT4' 0 positions 1 to 5
  // Measured from the interface fonts; the standard line is the height of
  // list rows. 0 while nothing measures text.
  std::array<MeasuredLine, kMeasuredLineCount> lines{};
  // The window text (kWindowTextFont at kWindowTextSize), measured with
  // the lines.
  MeasuredLine windowText{};
  // From Gestalt 'sysv' at start-up: the system is 10.0 or later (window
  // backgrounds are the theme's), and 10.3 or later.
  UInt8 systemVersion10 = 0;
  UInt8 systemVersion103 = 0;
  UInt8 doubleByteScript = 0;
  SInt16 sortOrderPreference = 0x4444;  // 'TRI2' 3

  // Bit masks: low[i] is all ones shifted right by i, high[i] its complement.
  std::array<UInt32, 32> lowMasks{};
  std::array<UInt32, 32> highMasks{};

  // Plug-in folder names ('STR#' 10135 items 1 and 2).
  std::string pluginFolderMac = "ZorO7Z";
  std::string pluginFolderWin = "WinQ7X";
  SInt16 pluginCount = 0;

  // Web defaults (replaced from the database's preferences when the web
  // server starts).
  std::string webHomePage;
  SInt32 webTimeout = 18000;
  std::array<UInt8, 3> webSettings{};

  // Resource files.
  SInt16 applicationResFile = 0;  // the application's own resource file
  SInt16 companionResFile = -1;   // -1 when it opened nowhere
  SInt16 extensionResFileCount = 0;

  // Scratch handles kept between sessions.
  Handle valueScratch = nullptr;  // 10,000 bytes
  Handle largeScratch = nullptr;  // 64,000 bytes

  // The system patterns of 'PAT#' 0 that forms and the language name by
  // number (white where the resource has none), and the two small triangle
  // polygons (killed at the final quit). Kept as bytes and handles so that
  // what reads the globals need not see the drawing layer's types: a
  // pattern is 8 rows, most significant bit leftmost; a triangle is a
  // PolyHandle.
  std::array<std::array<UInt8, 8>, 36> systemPatterns{};
  std::array<Handle, 2> triangles{};

  UInt32 startupEndTick = 0;

  // The project method the application menu's About item runs instead of
  // the About window (length-prefixed, at most 30 characters; empty: the
  // About window).
  unsigned char aboutMethodName[32] = {0};

  // Service mode: the server was started as a service ("-s"); changes the
  // structure needs are made without asking where the application allows it.
  UInt8 serviceMode = 0;

  // `MethodReloadProcess`: while not 0 (a process number), form methods,
  // table triggers and object methods are read again from the structure
  // before each call, so that a method edited while its form is open runs
  // in its new form at the next event. Program dialogs keep their code.
  SInt16 methodReloadProcess = 0;
};

// The one record.
ApplicationGlobals& AppGlobals();
// Back to a fresh start (tests; a process that starts over).
void ResetApplicationGlobals();

}  // namespace shell
