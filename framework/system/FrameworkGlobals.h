// The framework's start-up and end, and the globals every subsystem reads.
//
// InitFramework makes, in this order: the pool (Framework().pool), the memory
// manager (Framework().memoryMgr), then stores the host callback, starts the
// international layer with the forced dialect (Framework().intlMgr), binds the
// engine to the host (Framework().engine, which makes the application's resource
// file the framework's default), opens the framework's own resource file
// (Framework().ownResFile), makes the system object (Framework().system),
// starts the keyboards (their settings come through the host, so after the
// engine), makes the tip (Framework().tip), the clipboard scrap
// (Framework().clipScrap) and the empty list of open form dialogs
// (OpenDialogList) and fills the look handler table. The file-type
// map, cursor, text services and file dialogs join there when they exist.
// TermFramework releases them in reverse: the memory manager goes after every
// other framework object, the pool's chunks last. A form dialog still in
// OpenDialogList then is a dialog its owner never destroyed: TermFramework
// logs how many and drops the list without touching them. The framework counts as
// started while Framework().pool is set.
#pragma once

#include <string>

#include "framework/system/HostCallback.h"
#include "framework/system/LanguageBridge.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

class SmallBlockPool;
class VMemoryMgr;
class VIntlMgr;
class VIntlManagerRoot;
class VSystem;
class VEngine;
class VResourceFile;
class VTip;
class VClipScrap;
class VLookHandler;
class VObject;
template <typename T>
class VChainListOf;

// The framework's singletons, made by InitFramework and released by
// TermFramework (null while it is not started), and where it finds its files.
struct FrameworkState {
  SmallBlockPool* pool = nullptr;
  VMemoryMgr* memoryMgr = nullptr;
  // Null until the international layer is started (and while it is not built).
  VIntlMgr* intlMgr = nullptr;
  VIntlManagerRoot* intlRoot = nullptr;
  VSystem* system = nullptr;
  VEngine* engine = nullptr;
  // The framework's default resource file: the application's resources, set
  // by the engine when it binds to the host. Null before.
  VResourceFile* resFile = nullptr;
  // The framework's own resources, apart from the application's because some
  // ids mean other things there (the application's 'STR#' 9003 holds the
  // boolean words, the framework's the AM and PM words). Null when the file
  // was not found; it is never current, so chain searches do not see it.
  VResourceFile* ownResFile = nullptr;
  SInt16 ownResRef = 0;
  VTip* tip = nullptr;
  // The clipboard as the framework's views read and write it (VScrap.h).
  VClipScrap* clipScrap = nullptr;
  // The handler of each look, 1 to 7 (see VLookHandler.h).
  VLookHandler* lookHandlers[8] = {};
  // The painter's text-box bottlenecks and rotated-text world (see
  // VLookHandler.h: FrameworkQDProcs, FrameworkOffscreenWorld).
  CQDProcs qdProcs{};
  GWorldPtr offscreenWorld = nullptr;
  // The framework's own resource file (a POSIX path); empty: none.
  std::string resourcePath;
  // The live form dialogs (VDialQ7, framework/ui/views/dialogs): each adds
  // itself when made and removes itself when destroyed; the host's callbacks
  // find their dialog only through it. It owns no element.
  VChainListOf<VObject*>* openDialogList = nullptr;
};
FrameworkState& Framework();

// Framework().openDialogList: null while the framework is not started.
VChainListOf<VObject*>* OpenDialogList();

// What the framework calls above itself. app/ServerStartup.cpp gives InitFramework the host
// callback (stored by framework/system/FrameworkGlobals.cpp) and installs the cache pool's calls;
// app/DisplayFormatServices.cpp the language's display formats and real text; app/HostServices.cpp
// the design resources; framework/ui/VSystemFonts.cpp, framework/ui/views/looks/FrameworkLooks.cpp,
// framework/ui/views/VCursor.cpp and framework/ui/controls/commands/ControlsStartup.cpp the window
// code's start-up members, forms/listbox/ui/GridDefaults.cpp the list boxes'. Empty members do what
// each one's comment says: a host call answers -1, texts stay as they are, handles are plain
// handles, a start or end step is skipped.
struct FrameworkHooks {
  HostCallbackProc hostCallback = nullptr;
  // Null leaves the text as it is (see LanguageBridge.h).
  DisplayFormatProc numericFormat = nullptr;
  DisplayFormatProc alphaFormat = nullptr;
  // Until installed, each operation answers error -1 in the block; the table
  // must outlive its use.
  const DesignResourceEntries* designResources = nullptr;
  // Builds the font lists of the window code at start-up; null: there are
  // none to build (see framework/ui/VSystemFonts.h).
  void (*buildFontLists)() = nullptr;
  // Drops what the font lists hold in framework memory, before that memory
  // goes at the end; null: they hold none (installed with buildFontLists).
  void (*endFontLists)() = nullptr;
  // Makes the framework's look handlers and registers them with
  // SetLookHandler (see framework/ui/views/looks/FrameworkLooks.h); null:
  // the table stays empty and every caller takes its built-in answers.
  void (*makeLookHandlers)() = nullptr;
  // Make and end the views framework's singletons (the mouse cursor object,
  // see framework/ui/views/VCursor.h); null: there are none.
  void (*startViews)() = nullptr;
  void (*endViews)() = nullptr;
  // Start and end the controls library's program-wide state (see
  // framework/ui/controls/commands/ControlsStartup.h); null: nothing to do.
  void (*startControls)() = nullptr;
  void (*endControls)() = nullptr;
  // Make and end the list boxes' program-wide default fonts and format
  // (forms/listbox/ui/GridDefaults.cpp installs them); null: the defaults are
  // made at their first use and live to the program's end.
  void (*startListBoxes)() = nullptr;
  void (*endListBoxes)() = nullptr;
  // The database cache pool's calls (see HandleUtilities.h); null: handles
  // are measured by the Memory Manager and copies are plain handles.
  Size (*getCacheHandleSize)(Handle h) = nullptr;
  Handle (*newCacheHandle)(Size size, SInt16 purgeLevel) = nullptr;
  // The language core's real text; null: the framework's stand-in (see
  // LanguageBridge.h).
  RealTextProc realToText = nullptr;
};
FrameworkHooks& HostHooks();

namespace framework {
// Ends the framework when it runs and puts back every state and hook of the
// library as at program start (tests).
void ResetForTests();
}  // namespace framework

// Where InitFramework finds the framework's own resource file (a POSIX
// path); set before InitFramework. Empty: the framework has none.
void SetFrameworkResourceFilePath(const std::string& posixPath);

// Starts the framework. Answers memFullErr, with nothing made, when the
// pool's first chunk or a singleton cannot be had. Calling it again while the
// framework runs does nothing.
OSErr InitFramework(HostCallbackProc callback, SInt16 forcedDialect);
// Ends the framework; does nothing when it is not started.
void TermFramework();

// The international layer's start and end, called by InitFramework and
// TermFramework between the memory manager and the other singletons.
OSErr InitIntlManager(SInt16 forcedDialect);
void TermIntlManager();
