// The one door into the application: the host entry point and its block.
//
// Plug-ins, the framework and the chart module reach the application only
// through one function called with a selector and one parameter block. The
// program's own callers pass the selector negated, which the host takes as
// an internal call. InitFramework stores the entry in
// HostHooks().hostCallback; plug-ins get its address in the start record.
//
// This file is the binary interface with separately built plug-ins, and it
// is C as well as C++: a plug-in compiles against this very file (with
// platform/Extended80.h beside it). docs/formats/plugin-interface.md gives
// every offset. The block is an in-memory record in host order, never stored
// or sent; every member that can carry an address or a handle is
// pointer-wide. A caller provides at least the bytes up to the last member
// its selector uses; the entry point itself reads only `error`, `real`,
// `internalCall` and `lineCount`. Numbers that travel in `position` or
// `pointer` are the sign-extended 32-bit value: read their low 32 bits.
#pragma once

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/system/HostVariable.h"
#include "platform/MacTypes.h"
// C++ callers get a zeroed block from `HostParamBlock block;`.
#define HOST_INIT = {}
#else
#include <stddef.h>
#include <stdint.h>
#define HOST_INIT
#endif

#include "platform/Extended80.h"

// Criteria, sort and array lines: 50 bytes each, at most kHostMaxLines. A
// `lineCount` beyond that (or below 0) is refused with -2 before a service
// reads a line.
enum { kHostLineSize = 50, kHostMaxLines = 64 };
typedef struct HostLine {
  uint8_t bytes[kHostLineSize];
} HostLine;

// The real number. Outside callers hand it in and get it back as the 80-bit
// extended form; inside a call, and for every internal caller, it is a
// double. Selector 56 writes a 16-bit word after the double (`tail`), which
// is why the entry point leaves that selector's real alone.
typedef union HostReal {
  extended80 extended;
  double value;
  struct {
    uint8_t head[8];
    int16_t word;
  } tail;
} HostReal;

// The date view over short1 to short3, the year last.
typedef struct HostDate {
  int16_t day;
  int16_t month;
  int16_t year;
} HostDate;

// The words only the program's own callers use: C sees them as reserved
// bytes so that a block declared in C has the program's size.
enum { kHostPrivateWords = 73 };

typedef struct HostParamBlock {
  int16_t tableNumber HOST_INIT;  // a table; or a process, a resource file, a count
  int16_t fieldNumber HOST_INIT;
  intptr_t position HOST_INIT;  // longArgument: an address, a position, a record number
  uint8_t byte8 HOST_INIT;      // byteArgument1
  uint8_t byte9 HOST_INIT;      // byteArgument2
  uint8_t reserved1[6] HOST_INIT;
  union {
    // Length-prefixed: names up to 31 characters, texts up to 247 unless a
    // selector says more (255).
    unsigned char text[256] HOST_INIT;
    // Selector 606: 32 hexadecimal digits and a zero byte.
    char digest[33];
    // The 8-byte integer slot behind a text of at most 247 characters.
    struct {
      unsigned char head[248];
      int64_t value;
    } int64;
  };
  void* handleOrPtr HOST_INIT;  // handle: a handle, pointer, window or port
  // 0 success; -1 unknown selector or nothing found; -2 out of range; -3
  // busy; -108 memory; 4001 table, 4002 position, 4003 field, 4004 record.
  int16_t error HOST_INIT;
  int16_t reserved2 HOST_INIT;
  union {
    int32_t longs[4] HOST_INIT;  // value1 to value4 as numbers
    // Each value as two 16-bit words in memory order: the drag details of
    // selector 237 answer two words in value2, longHalves[1][0] and [1][1].
    int16_t longHalves[4][2];
  };
  // value1 to value4 when they carry an address or a handle.
  void* longAddresses[4] HOST_INIT;
  HostReal real HOST_INIT;  // realValue
  union {
    struct {
      int16_t short1;
      int16_t short2;
      int16_t short3;
    };
    // Two 32-bit values over short1 to short3 and the word after them.
    int32_t pair[2] HOST_INIT;
    HostDate date;
  };
  intptr_t pointer HOST_INIT;  // a pointer, or a long value
  int16_t shortArgument HOST_INIT;
  // variableName: zero-terminated, at most 80 characters (507 writes a
  // length-prefixed string); the 82nd byte is reserved.
  unsigned char text2[82] HOST_INIT;
  int16_t textLength HOST_INIT;
  int16_t reserved4 HOST_INIT;
  void* textPointer HOST_INIT;  // the text (or data handle) textLength measures
  uint8_t byteArgument3 HOST_INIT;
  uint8_t internalCall HOST_INIT;  // set by the entry point: 1 for a negated selector
  int16_t lineCount HOST_INIT;
  HostLine lines[kHostMaxLines] HOST_INIT;
  int32_t reserved5 HOST_INIT;
#ifdef __cplusplus
  // The program's own words. Services write them only for internal calls.
  SInt32 answer = 0;  // the answer word some selectors return (time, sizes)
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
  // The program's own callers name a form's variables and objects with up to
  // 255 bytes, more than text2 holds: they pass the zero-terminated name (a
  // window title or an answered object name length-prefixed, where the
  // selector says so) here, and text2 stays the outside callers' 80-character
  // name. HostBlockName reads whichever the call used.
  unsigned char name[256] = {};
#else
  int64_t hostPrivate[kHostPrivateWords];
#endif
} HostParamBlock;

// The entry point; the framework keeps it as HostHooks().hostCallback.
typedef void (*HostCallbackProc)(int32_t selector, HostParamBlock* block);

// The one function every plug-in exports, named "QsevenPack". `selector` is
// one of the plug-in's command numbers (positive) or a host message
// (negative); `params` the command's parameter buffers, the start record
// (-1), nothing (-2, -10), a process number as a value (-3, -4) or a process
// record (-201, -202); `data` the plug-in's own slot; `result` the answer
// word, -1 on entry to a message.
typedef void (*QsevenPackProc)(int32_t selector, void* params, void** data, int32_t* result);

// A command call. `params` is an array of the addresses of the command's
// parameter buffers, one per declared parameter (0 for a kind without one);
// each buffer holds, by kind: 1 int16; 2 int32; 3 and 14 a double (the first
// 8 of 10 bytes); 13 an extended80; 4 a length-prefixed string of 256 bytes;
// 5 a HostTextArea; 6 a HostDate; 9 and 16 a handle; 17 an int32 time;
// 11 a HostPointerRecord; 12 an int64_t; 10 and 15 a HostValueImage (for 10
// its reals in extended80 form). A plug-in may change a buffer: the host
// reads it back into the variable passed.
typedef struct HostTextArea {
  int16_t length;
  char** text;  // a handle the plug-in may keep or replace
} HostTextArea;

typedef struct HostPointerRecord {
  uint8_t bytes[42];
} HostPointerRecord;

// A language value by reference (kinds 10 and 15).
typedef struct HostValueImage {
  uint8_t type;  // 0 alpha, 1 real, 2 text, 4 date, 5 undefined, 6 boolean, ...
  uint8_t flag;
  unsigned char string[256];  // alpha (0) and fixed-length strings (24)
  int16_t declaredLength;
  double real;
  int16_t integer;
  int32_t longint;  // longint (9) and time (11)
  uint8_t boolean;
  HostDate date;
  struct {
    int32_t high;
    uint32_t low;
  } int64;
  int32_t size;   // text length, picture and BLOB size
  char** handle;  // text, picture, BLOB, pointer record
  struct {
    int32_t count;
    char** storage;
    int16_t current;
  } array;
  struct {
    uint8_t type;
    uint8_t code;
    int16_t elementSize;
  } pending;
} HostValueImage;

// A command's answer word is pointer-wide (`result` addresses it): it holds
// 1 or 2 on entry, or the address of the area of a string (4), text (5),
// date (6), int64 (12), extended (13) or double (14) result. Numbers go in
// as a whole word, so that they read the same on every host.
static inline void* HostResultArea(int32_t* result) { return *(void**)result; }
static inline void HostSetResultNumber(int32_t* result, int32_t n) { *(intptr_t*)result = n; }
static inline void HostSetResultHandle(int32_t* result, void* handle) { *(void**)result = handle; }

// Selectors 443 and 444: value1 holding kHostFreezeCloseLog closes the log
// file for the freeze and opens it again at the thaw; kHostFreezeKeepLog (or
// any other value) leaves the log alone. VEngine's tagged and plain
// suspension send them: one constant for both sides.
#define kHostFreezeCloseLog ((int32_t)0xFEEDC0DE)
#define kHostFreezeKeepLog ((int32_t)0xFEEDBEEF)
// Selector 158: value1 holding this tag says the procedure at handle is
// directly callable machine code; nothing else is started.
enum { kHostMachineCodeTag = 0x4D414348 };

// Handed with message -1. The plug-in answers in `reply` the interface
// version it was built for (low 16 bits: 0x0600, 0x0650 or 0x0660 and up);
// answering 1022 in *result asks for the low-memory message -10.
enum { kHostVersion = (int32_t)0xF0010805, kHostStartRecordKind = 2 };
typedef struct HostStartRecord {
  int32_t hostVersion;         // kHostVersion
  int32_t recordSize;          // sizeof(HostStartRecord)
  int32_t kind;                // kHostStartRecordKind
  HostCallbackProc hostEntry;  // the entry point, or 0 when not granted
  int32_t reply;
} HostStartRecord;

// Handed with messages -201 and -202: the client process's tag and number.
typedef struct HostProcessRecord {
  uint8_t reserved[12];
  int32_t tag;
  int32_t processNumber;
} HostProcessRecord;

// Handed with messages -205, -206 and -207: a client workstation's data
// exchange with one plug-in (requests 109 and 110), named by the plug-in's
// id. -205 asks the plug-in for data: it sets `data` and `dataLength`, and
// the bytes must stay valid until -207, which comes with the same record
// once they have been sent (the plug-in may free them then). -206 hands it
// the client's `dataLength` bytes at `data`, valid during the call only.
// The answer word is not read.
enum { kHostMessageSendData = -205, kHostMessageTakeData = -206, kHostMessageDataSent = -207 };
typedef struct HostDataExchange {
  int32_t value;       // the request's 32-bit value
  int16_t shortValue;  // the request's 16-bit value
  int16_t process;     // the client process's number
  int32_t dataLength;  // the bytes at `data`
  int32_t connection;  // the client connection's reference
  const void* data;    // the bytes; 0 on entry to -205
} HostDataExchange;
// A plug-in area's routine (a command whose name starts with "%" or "_")
// is called with three parameter addresses: the area event (HostAreaEvent,
// the plug-in may change it to answer), the area's state (HostAreaState: it
// sets `areaReference` when the area is created) and the call's mode
// (int16: 0 creation, 1 an event, 2 closing).
typedef struct HostAreaEvent {
  uint16_t what;
  uint32_t message;
  uint32_t when;
  int16_t whereV;
  int16_t whereH;
  uint16_t modifiers;
} HostAreaEvent;
typedef struct HostAreaState {
  int32_t areaReference;
  uint8_t active;
  uint8_t fourthFlag;
  int16_t portTop, portLeft, portBottom, portRight;
} HostAreaState;

// An area's notification procedure (selectors 500 to 502): the area object,
// a handle of the int32 ids of the notifiers that fired, in list order, and
// their count. The handle is the host's; it is gone after the call.
typedef void (*HostNotifyProc)(void* areaObject, int32_t** ids, int32_t count);

#ifdef __cplusplus
static_assert(offsetof(HostAreaEvent, message) == 4);
static_assert(offsetof(HostAreaEvent, whereV) == 12);
static_assert(offsetof(HostAreaEvent, modifiers) == 16);
static_assert(sizeof(HostAreaEvent) == 20);
static_assert(offsetof(HostAreaState, active) == 4);
static_assert(offsetof(HostAreaState, portTop) == 6);
static_assert(sizeof(HostAreaState) == 16);
static_assert(sizeof(extended80) == 10);
static_assert(offsetof(HostParamBlock, tableNumber) == 0);
static_assert(offsetof(HostParamBlock, fieldNumber) == 2);
static_assert(offsetof(HostParamBlock, position) == 8);
static_assert(offsetof(HostParamBlock, byte8) == 16);
static_assert(offsetof(HostParamBlock, byte9) == 17);
static_assert(offsetof(HostParamBlock, text) == 24);
static_assert(offsetof(HostParamBlock, digest) == 24);
static_assert(offsetof(HostParamBlock, int64.value) == 24 + 248);
static_assert(offsetof(HostParamBlock, handleOrPtr) == 280);
static_assert(offsetof(HostParamBlock, error) == 288);
static_assert(offsetof(HostParamBlock, longs) == 292);
static_assert(offsetof(HostParamBlock, longAddresses) == 312);
static_assert(offsetof(HostParamBlock, real) == 344);
static_assert(offsetof(HostParamBlock, real.tail.word) == 352);
static_assert(sizeof(HostReal) == 16);
static_assert(offsetof(HostParamBlock, short1) == 360);
static_assert(offsetof(HostParamBlock, short2) == 362);
static_assert(offsetof(HostParamBlock, short3) == 364);
static_assert(offsetof(HostParamBlock, pair) == 360);
static_assert(offsetof(HostParamBlock, date.year) == 364);
static_assert(offsetof(HostParamBlock, pointer) == 368);
static_assert(offsetof(HostParamBlock, shortArgument) == 376);
static_assert(offsetof(HostParamBlock, text2) == 378);
static_assert(offsetof(HostParamBlock, textLength) == 460);
static_assert(offsetof(HostParamBlock, textPointer) == 464);
static_assert(offsetof(HostParamBlock, byteArgument3) == 472);
static_assert(offsetof(HostParamBlock, internalCall) == 473);
static_assert(offsetof(HostParamBlock, lineCount) == 474);
static_assert(offsetof(HostParamBlock, lines) == 476);
static_assert(offsetof(HostParamBlock, answer) == 476 + kHostLineSize * kHostMaxLines + 4);
static_assert(sizeof(HostParamBlock) == offsetof(HostParamBlock, answer) + 8 * kHostPrivateWords);
static_assert(offsetof(HostParamBlock, longHalves) == 292);
static_assert(offsetof(HostParamBlock, longHalves[1][1]) == 298);
static_assert(offsetof(HostParamBlock, name) == 4008);
static_assert(sizeof(HostParamBlock::name) == 256);
static_assert(offsetof(HostStartRecord, hostEntry) == 16);
static_assert(offsetof(HostStartRecord, reply) == 24);
static_assert(sizeof(HostStartRecord) == 32);
static_assert(offsetof(HostProcessRecord, tag) == 12);
static_assert(offsetof(HostProcessRecord, processNumber) == 16);
static_assert(offsetof(HostDataExchange, shortValue) == 4);
static_assert(offsetof(HostDataExchange, process) == 6);
static_assert(offsetof(HostDataExchange, dataLength) == 8);
static_assert(offsetof(HostDataExchange, connection) == 12);
static_assert(offsetof(HostDataExchange, data) == 16);
static_assert(sizeof(HostDataExchange) == 24);
static_assert(sizeof(HostTextArea) == 16);
static_assert(sizeof(HostValueImage) == 344);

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
  kHostSelEvaluateText = 31,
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
  // The name (text2), state (longs[1]) and ticks of process longs[0]; nothing
  // for a number out of range.
  kHostSelProcessInfo = 94,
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
  // Whether the application's tool bar is shown (longs[0] 1) and its height
  // (longs[1]).
  kHostSelToolBarInfo = 178,
  kHostSelAlert = 249,
  kHostSelConfirm = 250,
  kHostSelCheckStack = 255,
  kHostSelHasVirtualStructure = 301,
  // A tip over the rectangle at value 1: the text area's text when the
  // pointer slot holds kHostTipTextTag (else the variable name's), at the
  // point in values 3 and 4 when value 2 holds kHostTipPlaceTag.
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
  // The running process's next event of mask longs[0] into the record at
  // handleOrPtr; with longs[1] set the other processes run first while it
  // waits at most longs[2] ticks (else only what is queued is taken);
  // answer (and longs[3]) 1 when one came.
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
enum { kHostTipTextTag = 'TIPS', kHostTipPlaceTag = 'WHER' };

// The name of a variable or object a call carries: `name` for the program's
// own callers (internalCall set), cut at 255 bytes when it has no terminator
// there; text2 for outside callers, cut at 80.
inline std::string HostBlockName(const HostParamBlock* block) {
  const bool inside = block->internalCall != 0;
  const unsigned char* bytes = inside ? block->name : block->text2;
  const size_t limit = inside ? sizeof block->name - 1 : sizeof block->text2 - 2;
  size_t n = 0;
  while (n < limit && bytes[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

// The procedures a form dialog's host calls back (the dialog class hands
// them in the block; the host never keeps them past the dialog's life).
struct EventRecord;
// A modal step's or a modeless event's object event: the host dialog, the
// event, the object's length-prefixed name and the form event code.
typedef void (*HostObjectEventProc)(void* hostDialog, EventRecord* event,
                                    const unsigned char* objectName, SInt16 eventCode);
// A modeless dialog's event: answers whether the dialog used it.
typedef Boolean (*HostModelessEventProc)(void* hostDialog, EventRecord* event);
// A plug-in area object's event: the address of the area's private data
// word, the area's length-prefixed name, the host's second value and the
// area event (its `what` is the area event code).
typedef void (*HostAreaEventProc)(void** privateData, const unsigned char* areaName,
                                  intptr_t hostValue, HostAreaEvent* event);

// Calls the host with the internal (negated) selector. Without a callback the
// block's error becomes -1 (unknown selector) and nothing else changes.
void CallHost(SInt32 selector, HostParamBlock* block);
// Calls the host as outside code does, with the selector as given (for the
// services the host serves only to external callers).
void CallHostExternal(SInt32 selector, HostParamBlock* block);

// The host's structure-resource operations that the framework calls directly
// rather than by selector. The plug-in host installs them in
// HostHooks().designResources (plugins/host/ResourceSelectors.cpp); until it
// has, an empty call answers error -1 in the block.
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
#endif
