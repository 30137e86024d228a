// The one door from the framework to the application: the host callback.
//
// The framework (and plug-ins) reach the application only through one
// function called with a selector and one parameter block. The framework's
// own calls pass the selector negated, which the host takes as an internal
// call. InitFramework stores the callback in HostHooks().hostCallback.
//
// The block below holds the fields the framework's callers use, in host
// order. It is an in-memory record (it carries a pointer), never stored; the
// plug-in host, which owns the block's full definition, builds on these names.
#pragma once

#include "framework/system/HostVariable.h"
#include "platform/MacTypes.h"

struct HostParamBlock {
  SInt16 tableNumber = 0;
  SInt16 fieldNumber = 0;
  SInt32 position = 0;
  UInt8 byte8 = 0;
  UInt8 byte9 = 0;
  Str255 text = {0};  // length-prefixed text area
  void* handleOrPtr = nullptr;
  SInt16 error = 0;  // 0 success; 4001 bad table; 4003 bad field; -1 unknown selector
  SInt32 longs[4] = {0, 0, 0, 0};
  // A long that carries an address carries it here instead, at native width
  // (the block is never stored): selector 441 passes its two blocks of
  // bytes in the places of longs 1 and 3.
  void* longAddresses[4] = {nullptr, nullptr, nullptr, nullptr};
  double real = 0.0;
  SInt32 answer = 0;              // the answer word some selectors return (time, sizes)
  unsigned char text2[82] = {0};  // second text area, up to 81 characters
  bool internalCall = false;      // set by the host for negated selectors
  // The structure's resource calls: the structure resource file (and, from
  // selector 347, the Resource Manager fork that comes with it), the type,
  // the id (or index) and a count or size; byte8 carries their flag (editing,
  // new id, lock, resource loading; on return, held by another process),
  // text the name and handleOrPtr the resource handle.
  SInt16 resFile = -1;
  SInt16 resFork = -1;
  ResType resType = 0;
  SInt32 resId = 0;
  SInt32 resCount = 0;
  // The variable record of the value calls (fields, subrecords, variables).
  // Handles in it belong to whoever filled it.
  HostVariable variable;
};

using HostCallbackProc = void (*)(SInt32 selector, HostParamBlock* block);

// Host selectors the framework uses.
enum : SInt32 {
  kHostSelReloadRecord = 1,
  kHostSelSaveRecord = 2,
  kHostSelGotoSelected = 5,
  kHostSelCountSelected = 6,
  kHostSelCountTables = 9,
  kHostSelCountFields = 10,
  kHostSelTableName = 11,
  kHostSelFieldInfo = 12,
  kHostSelGetFieldValue = 17,
  kHostSelSetFieldValue = 18,
  kHostSelGetVariable = 19,
  kHostSelSetVariable = 20,
  kHostSelCountSubrecords = 36,
  kHostSelFormatReal = 47,
  kHostSelFindField = 50,
  kHostSelEnvironment = 56,
  kHostSelTextToValue = 61,
  // Tasks: end the running process; suspend and resume process longs[0].
  kHostSelEndProcess = 86,
  kHostSelSuspendProcess = 87,
  kHostSelResumeProcess = 88,
  kHostSelDelayProcess = 89,
  kHostSelReplayLogAction = 106,
  kHostSelCurrentProcess = 91,
  // The window (handleOrPtr) belongs to process longs[0].
  kHostSelWindowProcess = 92,
  kHostSelYield = 93,
  kHostSelUserNames = 112,
  kHostSelPreferencesFolder = 115,
  kHostSelYieldOnce = 122,
  kHostSelGetInterprocessVariable = 125,
  kHostSelSetInterprocessVariable = 126,
  // Two calls this host answers without effect.
  kHostSelNoEffectA = 143,
  kHostSelNoEffectB = 144,
  kHostSelHoldUpdates = 147,
  kHostSelApplyRecordImage = 151,
  kHostSelReleaseUpdates = 148,
  kHostSelNewLogFile = 152,
  // A new process running the entry routine (handleOrPtr, of kind
  // longs[0] 'MACH'), stack size -longs[1], named by text; its number in
  // answer (0 on failure).
  kHostSelNewProcess = 158,
  kHostSelDefaultLook = 164,
  kHostSelAlert = 249,
  kHostSelConfirm = 250,
  kHostSelCheckStack = 255,
  kHostSelHasVirtualStructure = 301,
  kHostSelShowTip = 305,
  kHostSelGotoVariableObject = 306,
  kHostSelEnableMenuItems = 307,
  kHostSelAddStructureResource = 310,
  kHostSelReleaseStructureResource = 314,
  kHostSelDetachStructureResource = 315,
  kHostSelWriteStructureResource = 316,
  kHostSelLockStructureResource = 322,
  kHostSelStructureResLoad = 323,
  kHostSelStructureResourceTypes = 326,
  kHostSelPreferencesResFile = 334,
  kHostSelCloseStructureResFile = 343,
  kHostSelCurrentStructureResFile = 347,
  kHostSelUpdateStructureResFile = 348,
  kHostSelNextWindowKind = 357,
  // Offers the event (handleOrPtr) to the open form dialogs: answer 1 when
  // one took it.
  kHostSelOfferFormDialogs = 360,
  // The running process's next event of mask longs[0], waiting at most
  // longs[1] ticks, into the record at handleOrPtr; answer 1 when one came.
  kHostSelNextProcessEvent = 361,
  kHostSelMapToVirtual = 383,
  kHostSelUseStructureResFile = 384,
  kHostSelUniqueStructureResId = 392,
  kHostSelStructurePath = 411,
  kHostSelWindowActivatable = 418,
  // Whether the window (handleOrPtr) may be the active one: answer 1.
  kHostSelWindowMayBeActive = 422,
  kHostSelDropResourceEditLock = 439,
  // Compresses (byte8 1) or expands (0) a block of bytes: see
  // VEngine::CompressData.
  kHostSelCompressData = 441,
  kHostSelSuspendAll = 443,
  kHostSelResumeAll = 444,
  // The language's default century (pivot year, century); the framework
  // also reads it as its two memory settings.
  kHostSelCenturyPivot = 531,
  kHostSelDesignMode = 535,
  kHostSelSpecialFolder = 551,
  kHostSelSubrecordFieldValue = 559,
  kHostSelQueueEvent = 560,
  kHostSelCurrentEventNode = 561,
  kHostSelSpellChecker = 565,
  kHostSelEqualVariables = 566,
  kHostSelFrontProcess = 567,
  kHostSelNewKeyboardSettings = 591,
  kHostSelSaveKeyboardSettings = 592,
  kHostSelReadKeyboardMapping = 598,
  kHostSelDisposeKeyboardMapping = 599,
};

// Calls the host with the internal (negated) selector. Without a callback the
// block's error becomes -1 (unknown selector) and nothing else changes.
void CallHost(SInt32 selector, HostParamBlock* block);
// Calls the host as outside code does, with the selector as given (for the
// services the host serves only to external callers).
void CallHostExternal(SInt32 selector, HostParamBlock* block);

// The host's structure-resource operations that the framework calls directly
// rather than by selector. The plug-in host installs them in
// HostHooks().designResources (FrameworkGlobals.h); until it has, each call
// answers error -1 in the block.
struct DesignResourceEntries {
  // Count of resources of resType into resCount.
  void (*countResources)(HostParamBlock*) = nullptr;
  // Handle to id; name to id when resId is 0; id to name; the size on disk
  // into resCount.
  void (*getResourceIdName)(HostParamBlock*) = nullptr;
  // Names the resource given by handle, or by type and id.
  void (*setResourceName)(HostParamBlock*) = nullptr;
  // Removes by handle, by id, or by name when resId is 0.
  void (*removeResource)(HostParamBlock*) = nullptr;
  // By type and id; for editing when byte8 is set.
  void (*getResource)(HostParamBlock*) = nullptr;
  // By type and index (resId).
  void (*getIndexedResource)(HostParamBlock*) = nullptr;
  // A handle of the type's 16-bit ids / of 32-byte entries each holding a
  // length-prefixed name, in index order.
  void (*getResourceIds)(HostParamBlock*) = nullptr;
  void (*getResourceNames)(HostParamBlock*) = nullptr;
};
