/*
 * Turns the framework's questions and commands into host calls. A typical method fills a fresh
 * HostParamBlock, sends it under a numbered selector through CallHost or CallHostExternal, and
 * turns a non-zero error word into a neutral answer or returns it as it is. The same block fields
 * carry different things under different selectors, so what is written and what is read must be
 * matched call by call. The engine also owns the application, preferences and structure resource
 * files; ReloadEnvironment, which the constructor runs, remakes the first and the last and
 * publishes the application file as Framework().resFile. Texts are length-prefixed strings, cut to
 * the room the receiving field is given.
 */
#include "framework/system/VEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/LanguageBridge.h"
#include "framework/system/VDesignResFile.h"
#include "framework/system/VFolder.h"
#include "framework/system/VMacResFile.h"
#include "framework/system/VQ7Event.h"
#include "framework/system/VResourceFile.h"
#include "platform/Memory.h"
#include "platform/Script.h"

namespace {

// Cuts to max characters, so a text of 100 with max 80 arrives with length 80. The output needs
// max + 1 bytes, and the two buffers must not overlap.
void CopyPString(StringPtr out, ConstStringPtr in, int max = 255) {
  const int n = std::min<int>(in[0], max);
  out[0] = UInt8(n);
  std::memcpy(out + 1, in + 1, size_t(n));
}

// Appends what still fits in 255 characters: onto a text of 250, a text of 10 adds its first 5.
// The length is updated last because the copy position depends on the old one.
void AppendPString(StringPtr out, ConstStringPtr in) {
  const int n = std::min<int>(in[0], 255 - out[0]);
  std::memcpy(out + 1 + out[0], in + 1, size_t(n));
  out[0] = UInt8(out[0] + n);
}

// A full text stays as it is and the character is dropped.
void AppendChar(StringPtr out, char c) {
  if (out[0] < 255) out[++out[0]] = UInt8(c);
}

// The structure queries that take virtualOrder send this value in the block's fourth long.
SInt32 VirtualFlag(bool virtualOrder) { return virtualOrder ? kVirtualStructureFlag : 0; }

}  // namespace

// ReloadEnvironment deletes the file objects it replaces, so the members must already be null when
// the constructor body starts.
VEngine::VEngine() { ReloadEnvironment(); }

VEngine::~VEngine() {
  // The shared pointer is cleared when it refers to the file about to be deleted; a different file
  // set there by someone else is left in place.
  if (Framework().resFile == fAppResFile) Framework().resFile = nullptr;
  delete fAppResFile;
  delete fPrefsResFile;
  delete fDesignResFile;
}

// Pointers to the application or structure resource file obtained before this call are dead after
// it. When the host fails, the flags and names keep their earlier values, but the application file
// is gone and stays null.
void VEngine::ReloadEnvironment() {
  HostParamBlock block;
  CallHost(kHostSelEnvironment, &block);
  if (Framework().resFile == fAppResFile) Framework().resFile = nullptr;
  delete fAppResFile;
  fAppResFile = nullptr;
  // The structure's resources are a question of their own to the host.
  delete fDesignResFile;
  // Made before the error check, so the object exists even when the environment call fails.
  // Whether there is a structure behind it is answered by its own IsOpen.
  fDesignResFile = new VDesignResFile;
  if (block.error != 0) return;
  const UInt32 first = UInt32(block.longs[0]), second = UInt32(block.longs[1]);
  // The flags are single bits of two answer words. A first word of 0x40000000 sets fFlagA alone,
  // and 0x60000000 sets fFlagA and fFlagB.
  fFlagA = (first >> 30) & 1;
  fFlagB = (first >> 29) & 1;
  fNativeCode = (second >> 27) & 1;
  fFlagZero = (second >> 26) & 1;
  fFlagOne = (second >> 25) & 1;
  fHostVersionWord = second;
  fEnvironmentValue = block.longs[2];
  CopyPString(fDatabaseName, block.text);
  CopyPString(fSecondName, block.text2, 81);
  fAppResFile = new VMacResFile(SInt16(block.answer));
  fAppResFile->SetChain(true);
  // The shared pointer borrows the object; the engine keeps ownership and clears the pointer
  // before deleting.
  Framework().resFile = fAppResFile;
}

// A failed call also gives 0, so the caller cannot tell it from a structure without tables.
SInt32 VEngine::CountTables(bool virtualOrder) {
  HostParamBlock block;
  block.longs[3] = VirtualFlag(virtualOrder);
  CallHost(kHostSelCountTables, &block);
  return block.error == 0 ? block.longs[0] : 0;
}

SInt32 VEngine::CountFields(SInt16 table, bool virtualOrder) {
  HostParamBlock block;
  block.tableNumber = table;
  block.longs[3] = VirtualFlag(virtualOrder);
  CallHost(kHostSelCountFields, &block);
  return block.error == 0 ? block.longs[0] : 0;
}

// Failure leaves an empty name, which GetFieldReferenceText uses as its sign that the table is
// unknown. The buffer must have room for 256 bytes.
void VEngine::GetTableName(StringPtr name, SInt16 table, bool virtualOrder) {
  HostParamBlock block;
  block.tableNumber = table;
  block.longs[3] = VirtualFlag(virtualOrder);
  CallHost(kHostSelTableName, &block);
  if (block.error == 0)
    CopyPString(name, block.text);
  else
    name[0] = 0;
}

void VEngine::GetFieldName(StringPtr name, SInt16 table, SInt16 field, bool virtualOrder) {
  HostParamBlock block;
  block.tableNumber = table;
  block.fieldNumber = field;
  block.longs[3] = VirtualFlag(virtualOrder);
  CallHost(kHostSelFieldInfo, &block);
  if (block.error == 0)
    CopyPString(name, block.text);
  else
    name[0] = 0;
}

// Asks the same selector as GetFieldName, which reads the text of the answer where this reads the
// first long. Failure gives -1, not 0 as in the counts.
SInt32 VEngine::GetFieldType(SInt16 table, SInt16 field, bool virtualOrder) {
  HostParamBlock block;
  block.tableNumber = table;
  block.fieldNumber = field;
  block.longs[3] = VirtualFlag(virtualOrder);
  CallHost(kHostSelFieldInfo, &block);
  return block.error == 0 ? block.longs[0] : -1;
}

// Builds "[People]Name" from the table People and the field Name. If either name is missing the
// whole text becomes "[?]?", so no half reference comes out.
void VEngine::GetFieldReferenceText(StringPtr text, SInt16 table, SInt16 field, bool virtualOrder) {
  Str255 tableName, fieldName;
  GetTableName(tableName, table, virtualOrder);
  GetFieldName(fieldName, table, field, virtualOrder);
  if (tableName[0] == 0 || fieldName[0] == 0) {
    // Five bytes: the length 4 and the four characters.
    std::memcpy(text, "\4[?]?", 5);
    return;
  }
  text[0] = 0;
  AppendChar(text, '[');
  AppendPString(text, tableName);
  AppendChar(text, ']');
  AppendPString(text, fieldName);
}

// A table outside 1 to the count becomes 0: with five tables, 5 stays and 6 turns into 0. A failed
// count is 0, so then no table number passes. The second value is optional and is zeroed whatever
// the table was.
void VEngine::CheckTableNumber(SInt16* table, SInt32* other, bool virtualOrder) {
  const SInt32 count = CountTables(virtualOrder);
  if (*table < 1 || *table > count) *table = 0;
  if (other) *other = 0;
}

void VEngine::FindField(ConstStringPtr name, SInt16* table, SInt16* field, bool virtualOrder) {
  HostParamBlock block;
  CopyPString(block.text, name, 80);
  block.longs[3] = VirtualFlag(virtualOrder);
  CallHost(kHostSelFindField, &block);
  *table = block.error == 0 ? block.tableNumber : SInt16(0);
  *field = block.error == 0 ? block.fieldNumber : SInt16(0);
}

// There is no separate selector for tables here: the name is put in brackets and sent to the field
// search. The name is cut at 78 so that the brackets bring it to 80, the limit FindField uses.
SInt16 VEngine::FindTable(ConstStringPtr name, bool virtualOrder) {
  HostParamBlock block;
  block.text[0] = 0;
  AppendChar(block.text, '[');
  const int n = std::min<int>(name[0], 78);
  std::memcpy(block.text + 2, name + 1, size_t(n));
  // Counts the opening bracket and the name, so that the closing bracket lands right after them.
  // For "People" the length is 7 here and 8 after the append.
  block.text[0] = UInt8(1 + n);
  AppendChar(block.text, ']');
  block.longs[3] = VirtualFlag(virtualOrder);
  CallHost(kHostSelFindField, &block);
  return block.error == 0 ? block.tableNumber : SInt16(0);
}

// Asks first whether there is a virtual structure at all and maps the numbers in a second call. On
// either refusal the caller's table and field stay untouched.
bool VEngine::MapToVirtualStructure(SInt16* table, SInt16* field) {
  HostParamBlock ask;
  CallHost(kHostSelHasVirtualStructure, &ask);
  if (ask.error != 0 || ask.longs[0] == 0) return false;
  HostParamBlock block;
  block.tableNumber = *table;
  block.fieldNumber = *field;
  CallHost(kHostSelMapToVirtual, &block);
  if (block.error != 0) return false;
  *table = block.tableNumber;
  *field = block.fieldNumber;
  return true;
}

SInt32 VEngine::CountSubrecords(SInt16 table, SInt16 field) {
  HostParamBlock block;
  block.tableNumber = table;
  block.fieldNumber = field;
  CallHost(kHostSelCountSubrecords, &block);
  return block.error == 0 ? block.longs[0] : 0;
}

SInt16 VEngine::ReloadCurrentRecord(SInt16 table) {
  HostParamBlock block;
  block.tableNumber = table;
  CallHost(kHostSelReloadRecord, &block);
  return block.error;
}

SInt16 VEngine::SaveCurrentRecord(SInt16 table) {
  HostParamBlock block;
  block.tableNumber = table;
  CallHost(kHostSelSaveRecord, &block);
  return block.error;
}

SInt16 VEngine::GotoSelectedRecord(SInt16 table, SInt32 position, UInt8 b, UInt8 c) {
  HostParamBlock block;
  block.tableNumber = table;
  // Callers count positions from 1 and the host is given them from 0, so the first selected record
  // goes out as 0.
  block.position = position - 1;
  block.byte8 = b;
  block.byte9 = c;
  CallHost(kHostSelGotoSelected, &block);
  return block.error;
}

SInt32 VEngine::CountSelectedRecords(SInt16 table) {
  HostParamBlock block;
  block.tableNumber = table;
  CallHost(kHostSelCountSelected, &block);
  return block.error == 0 ? block.longs[0] : 0;
}

SInt32 VEngine::GetCurrentProcessNumber() {
  HostParamBlock block;
  CallHost(kHostSelCurrentProcess, &block);
  return block.error == 0 ? block.longs[0] : 0;
}

SInt32 VEngine::GetFrontProcessNumber() {
  HostParamBlock block;
  CallHost(kHostSelFrontProcess, &block);
  return block.error == 0 ? block.longs[0] : 0;
}

// A process of zero or less means the current one, which costs a further host call to find its
// number.
void VEngine::DelayProcess(SInt32 ticks, SInt32 process) {
  HostParamBlock block;
  block.longs[0] = process > 0 ? process : GetCurrentProcessNumber();
  block.longs[1] = ticks;
  CallHost(kHostSelDelayProcess, &block);
}

// A count below 1 makes one call under a different selector. Otherwise the host is called count
// times, with a new block each time so that no answer leaks into the next call.
void VEngine::Yield(SInt32 count) {
  if (count < 1) {
    HostParamBlock block;
    CallHost(kHostSelYieldOnce, &block);
    return;
  }
  for (SInt32 i = 0; i < count; ++i) {
    HostParamBlock block;
    CallHost(kHostSelYield, &block);
  }
}

// The returned long is passed on even when the host reports an error, so a caller that must know
// about failure has to supply failed.
SInt32 VEngine::CheckStackSpace(SInt32 bytes, bool* failed) {
  HostParamBlock block;
  block.longs[0] = bytes;
  CallHost(kHostSelCheckStack, &block);
  if (failed) *failed = block.error != 0;
  return block.longs[1];
}

namespace {

// Shared by suspending and resuming. The tag tells the variants apart, and the third byte travels
// in the position field because the two byte fields are taken.
SInt16 SuspendCall(SInt32 selector, UInt32 tag, UInt8 a, UInt8 b, UInt8 c) {
  HostParamBlock block;
  block.longs[0] = SInt32(tag);
  block.byte8 = a;
  block.byte9 = b;
  block.position = c;
  CallHost(selector, &block);
  return block.error;
}

}  // namespace

SInt16 VEngine::SuspendAllProcesses(UInt8 a, UInt8 b, UInt8 c) {
  return SuspendCall(kHostSelSuspendAll, UInt32(kHostFreezeKeepLog), a, b, c);
}

SInt16 VEngine::SuspendAllProcessesTagged(UInt8 a, UInt8 b, UInt8 c) {
  return SuspendCall(kHostSelSuspendAll, UInt32(kHostFreezeCloseLog), a, b, c);
}

// Sends the same tag as SuspendAllProcesses, so it is the counterpart of that call and not of the
// tagged one.
SInt16 VEngine::ResumeAllProcesses() {
  return SuspendCall(kHostSelResumeAll, UInt32(kHostFreezeKeepLog), 0, 0, 0);
}

SInt16 VEngine::ResumeAllProcessesTagged() {
  return SuspendCall(kHostSelResumeAll, UInt32(kHostFreezeCloseLog), 0, 0, 0);
}

void VEngine::HoldUpdates() {
  HostParamBlock block;
  CallHost(kHostSelHoldUpdates, &block);
}

void VEngine::ReleaseUpdates() {
  HostParamBlock block;
  CallHost(kHostSelReleaseUpdates, &block);
}

// The host gets the address of the node itself; no copy is made here.
void VEngine::QueueEvent(VQ7Event* node, SInt32 process) {
  HostParamBlock block;
  block.handleOrPtr = node;
  block.longs[0] = process;
  CallHost(kHostSelQueueEvent, &block);
}

namespace {
// The node a framework modal loop is handling (SetLoopEventNode).
VQ7Event* gLoopEventNode = nullptr;
}  // namespace

// Returns the node it replaces, so a nested loop can put the outer one back when it ends. The
// variable belongs to the source file, not to an engine object, so all engines share it.
VQ7Event* VEngine::SetLoopEventNode(VQ7Event* node) {
  VQ7Event* previous = gLoopEventNode;
  gLoopEventNode = node;
  return previous;
}

// A node set by a framework loop wins and the host is not asked.
VQ7Event* VEngine::GetCurrentEventNode() {
  if (gLoopEventNode) return gLoopEventNode;
  HostParamBlock block;
  CallHost(kHostSelCurrentEventNode, &block);
  if (block.error != 0 || block.handleOrPtr == nullptr) return nullptr;
  // The host's untyped pointer must be the address of a VQ7EventNodeSource exactly, since a cast
  // from void* makes no adjustment to a base class.
  return static_cast<const VQ7EventNodeSource*>(block.handleOrPtr)->GetHandledEventNode();
}

// The host reads the alert's and the confirmation's text at the address in
// the first long, and answers the confirmation in the second.
void VEngine::Alert(ConstStringPtr text) {
  HostParamBlock block;
  // The block holds just the address of this copy, so the copy has to live until CallHost returns.
  Str255 shown;
  CopyPString(shown, text);
  block.longAddresses[0] = shown;
  CallHost(kHostSelAlert, &block);
}

// A null file or an empty string shows nothing, so a missing text does not bring up a blank alert.
void VEngine::AlertFromResource(VResourceFile* file, SInt16 list, SInt16 index) {
  if (!file) return;
  Str255 text;
  file->GetString(text, list, index);
  if (text[0]) Alert(text);
}

// A host failure counts as a refusal, so false does not prove that the user was asked.
bool VEngine::Confirm(ConstStringPtr text) {
  HostParamBlock block;
  Str255 shown;
  CopyPString(shown, text);
  block.longAddresses[0] = shown;
  CallHost(kHostSelConfirm, &block);
  return block.error == 0 && block.longs[1] != 0;
}

// Without a file or a text no question is shown and the answer is false.
bool VEngine::ConfirmFromResource(VResourceFile* file, SInt16 list, SInt16 index) {
  if (!file) return false;
  Str255 text;
  file->GetString(text, list, index);
  return text[0] ? Confirm(text) : false;
}

namespace {

// The block of selector 306: the name with its interprocess prefix
// recognised, long 1 whether it named an interprocess variable.
void FillVariableObjectBlock(HostParamBlock& block, ConstStringPtr name, SInt16 mode) {
  // With mode 10, "<>Total" goes out as "Total" with the first long 1, and "$x" goes out as "x"
  // with 0. In other modes the name is copied as it is and the mode itself is what gets compared.
  const SInt16 kind = ConvertInterprocessVarName(block.text, name, mode);
  block.longs[0] = kind == kInterprocessVarName ? 1 : 0;
}

}  // namespace

void VEngine::GotoVariableObject(ConstStringPtr name, SInt16 mode) {
  HostParamBlock block;
  FillVariableObjectBlock(block, name, mode);
  CallHost(kHostSelGotoVariableObject, &block);
}

// Uses the selector of GotoVariableObject and adds a value in the second long. The fixed mode 10
// makes sure that the name's prefix is recognised.
void VEngine::NotifyAreaFocus(ConstStringPtr areaVariable, SInt32 value) {
  HostParamBlock block;
  FillVariableObjectBlock(block, areaVariable, 10);
  block.longs[1] = value;
  CallHost(kHostSelGotoVariableObject, &block);
}

void VEngine::EnableStandardMenuItems(SInt32 mask) {
  HostParamBlock block;
  block.longs[0] = mask;
  CallHost(kHostSelEnableMenuItems, &block);
}

// Shares its selector with EnableStandardMenuItems but also sends the two names. A null name is
// sent as an empty text.
void VEngine::UpdateEditMenu(SInt32 bits, ConstStringPtr undoName, ConstStringPtr redoName) {
  HostParamBlock block;
  block.longs[0] = bits;
  static constexpr unsigned char kNoName[1] = {0};
  CopyPString(block.text, undoName ? undoName : kNoName);
  CopyPString(block.text2, redoName ? redoName : kNoName, 80);
  CallHost(kHostSelEnableMenuItems, &block);
}

void VEngine::SetNextWindowKind(SInt32 code) {
  HostParamBlock block;
  block.longs[0] = code;
  CallHost(kHostSelNextWindowKind, &block);
}

SInt32 VEngine::GetDefaultLook() {
  HostParamBlock block;
  CallHost(kHostSelDefaultLook, &block);
  return block.error == 0 ? block.longs[0] : -1;
}

// The previous object is deleted after the host has answered, so a failed call keeps the one
// already open. A byte8 of 1 opens, and CloseHostResFile sends 0 under the same selector.
bool VEngine::OpenHostResFile() {
  HostParamBlock block;
  block.byte8 = 1;
  CallHost(kHostSelPreferencesResFile, &block);
  if (block.error != 0) return false;
  delete fPrefsResFile;
  fPrefsResFile = new VMacResFile(SInt16(block.longs[0]));
  return true;
}

void VEngine::CloseHostResFile() {
  HostParamBlock block;
  block.byte8 = 0;
  // The object goes first: it writes its changes while the file is open.
  delete fPrefsResFile;
  // Cleared so that the destructor or a later opening does not delete the object twice.
  fPrefsResFile = nullptr;
  CallHost(kHostSelPreferencesResFile, &block);
}

void VEngine::GetStructurePath(StringPtr path) {
  HostParamBlock block;
  CallHost(kHostSelStructurePath, &block);
  if (block.error == 0)
    CopyPString(path, block.text);
  else
    path[0] = 0;
}

namespace {

// Offset (1-based) of the last ':' that is a character of its own, 0 when none.
int LastColon(ConstStringPtr path) {
  // In "HD:Base:Data" the result is 8. The scan runs forward from the start because whether a byte
  // begins a two-byte character depends on the bytes before it.
  int last = 0;
  for (int i = 1; i <= path[0]; ++i) {
    // The path counts from 1 but the script call takes an offset from 0, hence i - 1.
    const SInt16 kind = CharacterByteType(path + 1, SInt16(i - 1), smSystemScript);
    if (kind == smFirstByte) {
      ++i;  // skip the second byte of a double-byte character
      continue;
    }
    if (path[i] == ':') last = i;
  }
  return last;
}

}  // namespace

// Shortens the path in place and keeps the final colon: "HD:Base:Data" becomes "HD:Base:". A path
// without a colon, or a failed host call, gives an empty text.
void VEngine::GetStructureFolderPath(StringPtr path) {
  GetStructurePath(path);
  path[0] = UInt8(LastColon(path));
}

bool VEngine::PathHasFolder(ConstStringPtr path) { return LastColon(path) != 0; }

void VEngine::GetDatabaseFolder(StringPtr path) {
  // The host answers the structure's folder; a structure file's own path
  // is cut after its last colon, so either answer gives the folder.
  GetStructureFolderPath(path);
}

bool VEngine::IsFullPath(ConstStringPtr path) { return LastColon(path) != 0; }

bool VEngine::IsFullPath(const std::string& path) {
  // Any length: a ':' that is the second byte of a two-byte character is
  // skipped as LastColon skips it.
  for (size_t i = 0; i < path.size(); ++i) {
    const UInt8 byte = UInt8(path[i]);
    if (byte == ':') return true;
    // The byte is wrapped in a text of one character and asked about at offset 0, which frees the
    // scan from the 255-character limit of a Str255.
    Str255 one = {1, byte};
    if (CharacterByteType(one + 1, 0, smSystemScript) == smFirstByte) ++i;
  }
  return false;
}

// The host answers a handle of 32-byte slots and their count. The index starts at 1, and an index
// out of range leaves the name empty.
void VEngine::GetUserName(SInt32 index, StringPtr name) {
  name[0] = 0;
  HostParamBlock block;
  CallHost(kHostSelUserNames, &block);
  Handle names = static_cast<Handle>(block.handleOrPtr);
  // The index must pass both the host's count and the real size of the handle: index 3 needs 96
  // bytes. The product is taken in 64 bits so that a huge index cannot overflow and slip through.
  if (block.error == 0 && names && index >= 1 && index <= block.longs[0] &&
      SInt64(index) * 32 <= GetHandleSize(names)) {
    const UInt8* slot = reinterpret_cast<const UInt8*>(*names) + (index - 1) * 32;
    CopyPString(name, slot, 31);
  }
  // The list is the caller's to dispose of, also when the index was out of range or an error came
  // with it.
  if (names) DisposeHandle(names);
}

SInt16 VEngine::SelectNewLogFile(ConstStringPtr name) {
  HostParamBlock block;
  CopyPString(block.text, name);
  block.longs[0] = -1;
  CallHost(kHostSelNewLogFile, &block);
  return block.error;
}

// The value type 11 asks for a time. The result comes back as a number in the pointer field, and 0
// stands for failure as well as for a zero answer.
SInt32 VEngine::TextToTime(ConstStringPtr text) {
  HostParamBlock block;
  block.longs[0] = 11;
  CopyPString(block.text2, text, 81);
  CallHostExternal(kHostSelTextToValue, &block);
  return block.error == 0 ? SInt32(block.pointer) : 0;
}

// One selector serves both directions, with byte8 1 for compressing. The codec is a number carried
// in a pointer field, not an address. The block has no field filled with the destination's size,
// so the caller must provide enough room.
SInt32 VEngine::CompressData(const void* source, SInt32 length, void* destination, UInt8 codec) {
  HostParamBlock block;
  block.byte8 = 1;
  block.handleOrPtr = reinterpret_cast<void*>(uintptr_t(codec));
  block.longAddresses[0] = const_cast<void*>(source);
  block.longs[1] = length;
  block.longAddresses[2] = destination;
  CallHostExternal(kHostSelCompressData, &block);
  return block.error == 0 ? SInt32(block.pointer) : 0;
}

// Slots 0 and 1 describe the expanded data and slot 2 the compressed data, as in CompressData.
// That is why the destination comes first here and the source second.
SInt32 VEngine::ExpandData(const void* source, SInt32 sourceLength, void* destination,
                           SInt32 expandedLength, UInt8 codec) {
  HostParamBlock block;
  block.byte8 = 0;
  block.handleOrPtr = reinterpret_cast<void*>(uintptr_t(codec));
  block.longAddresses[0] = destination;
  block.longs[1] = expandedLength;
  block.longAddresses[2] = const_cast<void*>(source);
  block.longs[3] = sourceLength;
  CallHostExternal(kHostSelCompressData, &block);
  return block.error == 0 ? SInt32(block.pointer) : 0;
}

void VEngine::FormatReal(double value, ConstStringPtr format, StringPtr result) {
  HostParamBlock block;
  block.real.value = value;
  block.longs[0] = 1;
  // The format goes in and the text comes back in variableName (text2),
  // at most 80 characters each.
  if (format) CopyPString(block.text2, format, 80);
  CallHost(kHostSelFormatReal, &block);
  if (block.error == 0) {
    // At most 80 characters come back, whatever the host wrote.
    CopyPString(result, block.text2, 80);
  } else {
    // Without an answering host the plain default text stands.
    RealToText(&value, result, false);
  }
}

// When the host does not answer, the fixed pair 30 and 19 is given. Both pointers are written
// without a check and must be valid.
void VEngine::GetCenturyPivot(SInt32* pivot, SInt32* century) {
  HostParamBlock block;
  CallHost(kHostSelCenturyPivot, &block);
  if (block.error != 0) {
    *pivot = 30;
    *century = 19;
    return;
  }
  *pivot = block.longs[0];
  *century = block.longs[1];
}

// A null text is treated as an empty one. It goes through CallHost, where TextToTime sends the
// same selector through CallHostExternal.
SInt32 StringToTime(ConstStringPtr text) {
  HostParamBlock block;
  const UInt8 n = std::min<UInt8>(text ? text[0] : 0, 81);
  block.text2[0] = n;
  if (n) std::memcpy(block.text2 + 1, text + 1, n);
  block.longs[0] = 11;  // value type: time
  CallHost(kHostSelTextToValue, &block);
  return block.error != 0 ? 0 : SInt32(block.pointer);
}

// Sends the selector constant of GetCenturyPivot, but through CallHostExternal. On failure both
// values are 0.
void VEngine::GetMemoryLimits(SInt32* a, SInt32* b) {
  HostParamBlock block;
  CallHostExternal(kHostSelCenturyPivot, &block);
  *a = block.error == 0 ? block.longs[0] : 0;
  *b = block.error == 0 ? block.longs[1] : 0;
}

bool VEngine::IsDesignMode() {
  HostParamBlock block;
  // The same long carries the question and the answer. It goes out as -1, so a host that leaves it
  // unchanged does not read as design mode, which is the answer 2.
  block.longs[0] = -1;
  CallHostExternal(kHostSelDesignMode, &block);
  return block.error == 0 && block.longs[0] == 2;
}

void* VEngine::NewKeyboardSettings() {
  HostParamBlock block;
  CallHost(kHostSelNewKeyboardSettings, &block);
  return block.error == 0 ? block.handleOrPtr : nullptr;
}

void VEngine::SaveKeyboardSettings(void* settings) {
  HostParamBlock block;
  block.handleOrPtr = settings;
  CallHost(kHostSelSaveKeyboardSettings, &block);
}

// The error is optional, and a null result goes with a non-zero error word. A mapping obtained
// here goes back through DisposeKeyboardMapping, which leaves its disposal to the host.
void* VEngine::ReadKeyboardMapping(SInt16* error) {
  HostParamBlock block;
  CallHost(kHostSelReadKeyboardMapping, &block);
  if (error) *error = block.error;
  return block.error == 0 ? block.handleOrPtr : nullptr;
}

void VEngine::DisposeKeyboardMapping(void* mapping) {
  HostParamBlock block;
  block.handleOrPtr = mapping;
  CallHost(kHostSelDisposeKeyboardMapping, &block);
}

void VEngine::ShowTip(ConstStringPtr text, const Rect& frame, const Point* point) {
  HostParamBlock block;
  // The host takes the tip from the text area only when the pointer slot
  // says so; a caller without the tag has it read the variable name.
  CopyPString(block.text, text);
  block.pointer = kHostTipTextTag;
  // The block takes an address that is not const, so it gets a local copy of the frame, which has
  // to last until the call returns.
  Rect rect = frame;
  block.longAddresses[0] = &rect;
  // The tag marks the two coordinates after it as present. Without a point these three longs are
  // not set.
  if (point) {
    block.longs[1] = kHostTipPlaceTag;
    block.longs[2] = point->h;
    block.longs[3] = point->v;
  }
  CallHost(kHostSelShowTip, &block);
}

void VEngine::SetWindowActivatable(void* window, bool activatable) {
  HostParamBlock block;
  block.handleOrPtr = window;
  block.byte8 = activatable ? 1 : 0;
  CallHost(kHostSelWindowActivatable, &block);
}

void* VEngine::GetSpecialFolder(SInt32 kind, bool create) {
  HostParamBlock block;
  block.longs[0] = kind;
  block.longs[1] = create ? 1 : 0;
  CallHost(kHostSelSpecialFolder, &block);
  return block.error == 0 ? block.handleOrPtr : nullptr;
}

// The caller owns the returned folder. Null means that the host failed or answered an empty path.
VFolder* VEngine::NewPreferencesFolder() {
  HostParamBlock block;
  block.longs[1] = SInt32('PATH');
  block.longs[3] = 1024;
  CallHost(kHostSelPreferencesFolder, &block);
  if (block.error != 0 || block.text[0] == 0) return nullptr;
  return new VFolder(std::string(reinterpret_cast<const char*>(block.text + 1), block.text[0]));
}

// Returns the host's error word, or 100 when the copy of the data cannot be allocated, in which
// case the host is not called at all.
SInt16 VEngine::ReplayLogAction(void* action, SInt16 kind, const void* data, SInt32 length,
                                UInt8 flag) {
  HostParamBlock block;
  block.handleOrPtr = action;
  block.byte8 = flag;
  Handle copy = nullptr;
  // For these three kinds the data goes along as a handle of its own; for the others the handle is
  // null and data is not read.
  if (kind == 1 || kind == 3 || kind == 5) {
    copy = NewHandle(length < 0 ? 0 : length);
    if (!copy) return 100;
    if (length > 0) std::memcpy(*copy, data, size_t(length));
  }
  block.variable.handle = copy;
  block.variable.length = length;
  CallHost(kHostSelReplayLogAction, &block);
  // Looks at the handle in the block and not at copy, so a handle that the host cleared or
  // replaced during the call is dealt with as the block now stands.
  if (block.variable.handle) DisposeHandle(block.variable.handle);
  return block.error;
}

// The result is emptied first, so running out of memory or a host error leaves an empty text. The
// host works on a copy of the image, and the caller's bytes stay as they are.
void VEngine::ApplyRecordImage(void* record, SInt16 table, const void* image, SInt32 length,
                               StringPtr result) {
  result[0] = 0;
  HostParamBlock block;
  block.tableNumber = table;
  block.handleOrPtr = record;
  Handle copy = NewHandle(length < 0 ? 0 : length);
  if (!copy) return;
  if (length > 0) std::memcpy(*copy, image, size_t(length));
  block.variable.handle = copy;
  block.variable.length = length;
  CallHost(kHostSelApplyRecordImage, &block);
  if (block.variable.handle) DisposeHandle(block.variable.handle);
  if (block.error == 0) CopyPString(result, block.text);
}

// The longs carry the request out and the answers back, so they can be read just once the call has
// returned. Each output pointer may be null, and on failure none of them is written.
void* VEngine::GetSpellChecker(SInt32 language, SInt32* a, SInt32* b, SInt32* c) {
  HostParamBlock block;
  block.longs[0] = SInt32('USID');
  block.longs[2] = language;
  CallHost(kHostSelSpellChecker, &block);
  if (block.error != 0) return nullptr;
  if (a) *a = block.longs[0];
  if (b) *b = block.longs[1];
  if (c) *c = block.longs[2];
  return block.handleOrPtr;
}

void VEngine::CallNoEffectA() {
  HostParamBlock block;
  CallHost(kHostSelNoEffectA, &block);
}

void VEngine::CallNoEffectB() {
  HostParamBlock block;
  CallHost(kHostSelNoEffectB, &block);
}

// With a mode other than 10 the name is copied whole and the mode comes back as the result. Mode
// 10 strips a leading "<>", byte 0xD7 or "$" and returns the matching kind; a name without one of
// them counts as a process variable.
SInt16 ConvertInterprocessVarName(StringPtr out, ConstStringPtr name, SInt16 mode) {
  if (mode != 10) {
    CopyPString(out, name);
    return mode;
  }
  int skip = 0;
  SInt16 kind = kProcessVarName;
  if (name[0] >= 2 && name[1] == '<' && name[2] == '>') {
    skip = 2;
    kind = kInterprocessVarName;
  } else if (name[0] >= 1 && name[1] == 0xD7) {
    skip = 1;
    kind = kInterprocessVarName;
  } else if (name[0] >= 1 && name[1] == '$') {
    skip = 1;
    kind = kLocalVarName;
  }
  // The length tests above keep skip within the name, so this cannot go below zero: "<>Total"
  // gives 5 characters, and a lone "$" gives an empty name.
  out[0] = UInt8(name[0] - skip);
  // Source and target overlap when a prefix is stripped in place, which memmove allows.
  std::memmove(out + 1, name + 1 + skip, out[0]);
  return kind;
}
