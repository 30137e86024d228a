#include "framework/system/FrameworkGlobals.h"

#include <new>
#include <string>

#include "framework/core/PictureCache.h"
#include "framework/core/ResListeners.h"
#include "framework/core/SmallBlockPool.h"
#include "framework/core/VChainListOf.h"
#include "framework/core/VLookHandler.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VObject.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/ExternalAreaEvents.h"
#include "framework/system/FormDialogHelpers.h"
#include "framework/system/ImageImportHooks.h"
#include "framework/system/InterfaceColors.h"
#include "framework/system/LookHandlerTable.h"
#include "framework/system/LowMemoryHandler.h"
#include "framework/system/PictureResources.h"
#include "framework/system/PlatformLayerHooks.h"
#include "framework/system/PreferenceRecords.h"
#include "framework/system/PrintPortAccess.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/QuickTimePictures.h"
#include "framework/system/ScrapFunctions.h"
#include "framework/system/SortOrder.h"
#include "framework/system/StringLists.h"
#include "framework/system/StructureHelpers.h"
#include "framework/system/StyleSheets.h"
#include "framework/system/TextSettings.h"
#include "framework/system/VEngine.h"
#include "framework/system/VIntlManagerRoot.h"
#include "framework/system/VMacResFile.h"
#include "framework/system/VScrap.h"
#include "framework/system/VSystem.h"
#include "framework/system/VTip.h"
#include "framework/system/X80Conversions.h"
#include "platform/DateTimeUtils.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace {

constinit FrameworkHooks gHooks;

// Opens the framework's own resource file read-only (several servers share
// it) without changing the current resource file: the application's file
// stays current, so searches along the chain never reach the framework's
// ids. A missing file leaves Framework().ownResFile null.
void OpenFrameworkResFile() {
  if (Framework().resourcePath.empty()) return;
  const SInt16 saved = CurResFile();
  const SInt16 ref = platform::OpenResFileAtPath(Framework().resourcePath, fsRdPerm);
  UseResFile(saved);
  if (ref <= 0) return;
  Framework().ownResRef = ref;
  Framework().ownResFile = new VMacResFile(ref);
}

void CloseFrameworkResFile() {
  delete Framework().ownResFile;
  Framework().ownResFile = nullptr;
  if (Framework().ownResRef > 0) CloseResFile(Framework().ownResRef);
  Framework().ownResRef = 0;
}

}  // namespace

// A function-local object: its strings cannot be constant-initialised with
// every standard library, and other files' start-up code may reach it first.
FrameworkState& Framework() {
  static FrameworkState state;
  return state;
}

FrameworkHooks& HostHooks() { return gHooks; }

VChainListOf<VObject*>* OpenDialogList() { return Framework().openDialogList; }

void SetFrameworkResourceFilePath(const std::string& posixPath) {
  Framework().resourcePath = posixPath;
}

OSErr InitFramework(HostCallbackProc callback, SInt16 forcedDialect) {
  if (Framework().pool) return noErr;
  try {
    Framework().pool = new SmallBlockPool;
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  // Every later operation of the pool assumes its first chunk exists.
  if (!Framework().pool->HasChunks()) {
    delete Framework().pool;
    Framework().pool = nullptr;
    return memFullErr;
  }
  try {
    Framework().memoryMgr = new VMemoryMgr_Mac;
  } catch (const std::bad_alloc&) {
    TermFramework();
    return memFullErr;
  }
  HostHooks().hostCallback = callback;
  const OSErr err = InitIntlManager(forcedDialect);
  if (err != noErr) {
    TermFramework();
    return err;
  }
  try {
    // The engine binds to the host at once (its environment, selector 56).
    Framework().engine = new VEngine;
    OpenFrameworkResFile();
    // The application's own formats and names stand for the system's before
    // the system object reads them.
    IgnoreError(LoadIntlResources(), "without them the built-in formats serve");
    Framework().system = new VSystem;
    // The keyboards read their settings through the host, so they start
    // once the engine is bound.
    Framework().intlRoot->StartKeyboards();
    Framework().tip = new VTip;
    Framework().clipScrap = new VClipScrap;
    Framework().openDialogList = new VChainListOf<VObject*>;
  } catch (const std::bad_alloc&) {
    TermFramework();
    return memFullErr;
  }
  if (HostHooks().buildFontLists) HostHooks().buildFontLists();
  LookUpMappedFontNumbers();
  Framework().system->LoadFileTypeMap();
  InitQuickTimeVersion();
  InitLookHandlerTable();
  if (HostHooks().startViews) HostHooks().startViews();
  if (HostHooks().startControls) HostHooks().startControls();
  if (HostHooks().startListBoxes) HostHooks().startListBoxes();
  return noErr;
}

void TermFramework() {
  if (!Framework().pool) return;
  if (VChainListOf<VObject*>* dialogs = Framework().openDialogList) {
    // Every dialog removes itself when destroyed; one left here is leaked by
    // its owner, and destroying it now would call a host that is going away.
    if (!dialogs->IsEmpty())
      platform::Logf(platform::LogLevel::kWarning,
                     "%d form dialogs were still open when the framework ended",
                     int(dialogs->GetCount()));
    Framework().openDialogList = nullptr;
    delete dialogs;
  }
  if (HostHooks().endListBoxes) HostHooks().endListBoxes();
  if (HostHooks().endControls) HostHooks().endControls();
  if (HostHooks().endViews) HostHooks().endViews();
  if (HostHooks().endFontLists) HostHooks().endFontLists();
  ReleaseLookHandlerTable();
  delete Framework().clipScrap;
  Framework().clipScrap = nullptr;
  delete Framework().tip;
  Framework().tip = nullptr;
  delete Framework().system;
  Framework().system = nullptr;
  delete Framework().engine;
  Framework().engine = nullptr;
  CloseFrameworkResFile();
  TermIntlManager();
  HostHooks().hostCallback = nullptr;
  delete Framework().memoryMgr;
  Framework().memoryMgr = nullptr;
  Framework().pool->DisposeChunks();
  delete Framework().pool;
  Framework().pool = nullptr;
}

void CallHostExternal(SInt32 selector, HostParamBlock* block) {
  if (!HostHooks().hostCallback) {
    block->error = -1;
    return;
  }
  block->internalCall = 0;
  HostHooks().hostCallback(selector, block);
}

void CallHost(SInt32 selector, HostParamBlock* block) {
  if (!HostHooks().hostCallback) {
    block->error = -1;
    return;
  }
  // The entry point sets it too; a callback installed in its place (a test's
  // scripted host) reads it the same way.
  block->internalCall = 1;
  HostHooks().hostCallback(-selector, block);
}

namespace framework {

void ResetForTests() {
  TermFramework();
  // A painter may have made its rotated-text world without a framework.
  TermLookHandlerTable();
  Framework() = FrameworkState{};
  HostHooks() = FrameworkHooks{};
  TextSettings() = TextState{};
  ResetStringListCache();
  SortOrder() = SortOrderState{};
  ResetLowMemoryHandler();
  DisposePreferenceRecords();
  ResetPlatformLayerHooks();
  CurrentPreferenceRecordSources() = PreferenceRecordSources{};
  CurrentFormVariableAccess() = FormVariableAccess{};
  CurrentExternalAreaHooks() = ExternalAreaHooks{};
  CurrentFieldArrayAccess() = FieldArrayAccess{};
  CurrentQueryLineStructure() = QueryLineStructure{};
  ResetResListenersForTests();
  DisposeStyleSheets();
  CurrentStyleSheetSources() = StyleSheetSources{};
  ResetInterfaceColors();
  ResetDrawingUtilitiesForTests();
  DisposeScrapState();
  DisposePictureCache();
  CurrentFormObjectPictureAccess() = FormObjectPictureAccess{};
  CurrentStructurePictureAccess() = StructurePictureAccess{};
  CurrentPrintPortAccess() = PrintPortAccess{};
  CurrentFormAppearanceAccess() = FormAppearanceAccess{};
  CurrentImageImportHooks() = ImageImportHooks{};
  ResetPrintingSessionForTests();
  platform::draw::ResetPrintingForTests();
}

}  // namespace framework
