/*
 * Answers client requests for facts about the open database and applies a few small changes to the
 * state of the process that serves the client. The installer ties request numbers to handlers; a
 * handler reads its body, checks the table number or the lookup result, and ends with a single
 * reply whose integers are big-endian. The reading helpers send the refusal themselves when a body
 * is too short, so a handler that gets false from one must return without answering again.
 * Resource files and the structure's pseudo resources are looked up through separate calls, and
 * each has its own error call that must be read before the next lookup.
 */
#include "server/clients/InfoRequests.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/DataResources.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/records/TableState.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/PluginRoutines.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "server/clients/ClientGroups.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/RequestChecks.h"
#include "server/clients/RequestDispatcher.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessTable.h"

namespace server {

namespace {

// The system's own processes: server window, listener, cache flush.
constexpr SInt32 kInfoCoreProcesses = 3;
// 117's counter and 195's start-up values and text.
constexpr ResType kInfoCounterType = 'Q7Q7';
constexpr SInt16 kInfoCounterId = 0;
// The three start-up values sit under consecutive ids counted from here: 10, 11 and 12.
constexpr SInt16 kInfoFirstStartupValueId = 10;
constexpr ResType kInfoStartupTextType = 'STR ';
constexpr SInt16 kInfoStartupTextId = 100;
// One length byte and up to 255 characters, so any length a byte can express fits the field.
constexpr SInt32 kInfoStartupTextBytes = 256;
// The kinds fill the tail of an entry: 76 - 48 leaves room for 28 of them, one byte each.
constexpr SInt32 kInfoMaxPluginKinds = kPluginRoutineEntryBytes - kPluginEntryParameterKinds;
// The name field ends where the plug-in number begins at 38; less its length byte, that leaves 37
// characters.
constexpr UInt8 kInfoMaxPluginNameLength = kPluginEntryPlugin - 1;

void InfoReplyInt16(SInt16 value) {
  UInt8 bytes[2];
  platform::WriteBE16(bytes, UInt16(value));
  SendClientReply(bytes, 2, 0);
}

// The cast to unsigned keeps the bit pattern, so negative values and clock readings above the
// signed range both reach the client unchanged.
void InfoReplyInt32(SInt32 value) {
  UInt8 bytes[4];
  platform::WriteBE32(bytes, UInt32(value));
  SendClientReply(bytes, 4, 0);
}

// Two bytes of value with an error (63's answer for an absent resource).
void InfoReplyErrorInt16(SInt16 value, OSErr error) {
  UInt8 bytes[2];
  platform::WriteBE16(bytes, UInt16(value));
  SendClientReply(bytes, 2, error);
}

// Sends the bare characters without a length byte: the client learns the length from the reply
// itself. Anything past 255 bytes is cut off.
void InfoReplyText(const std::string& text) {
  const SInt32 length = SInt32(std::min<size_t>(text.size(), 255));
  SendClientReply(text.data(), length, 0);
}

// Reads an int16 table number; answers false (and has answered) when the
// body is too short.
bool InfoReadTable(SInt16* table) {
  // On false the refusal has already gone out; a second reply from the caller would put the
  // connection out of step with its client.
  RequestBodyReader body;
  if (body.ReadInt16(table)) return true;
  RefuseShortBody();
  return false;
}

// The flag byte of table t in the structure's table list ('PRQ7' 0); the
// copy the table took at loading when the list is not in memory.
bool InfoTableListFlag(SInt16 table) {
  Handle prefs = GetLoadedPseudoResource('PRQ7', 0);
  if (prefs == nullptr || *prefs == nullptr) {
    // The record may be null for a number outside the structure, which then counts as not flagged.
    const TableRecord* record = OpenTableStructures().Record(table);
    return record != nullptr && record->invisible != 0;
  }
  // The handle's size goes along because the list may hold fewer entries than the structure has
  // tables.
  return TableListEntryInvisible(reinterpret_cast<const UInt8*>(*prefs), GetHandleSize(prefs),
                                 table);
}

// Live processes in the process table.
SInt32 InfoLiveProcessCount() {
  // Process numbers start at 1, and a slot may belong to a process that has ended, so the table's
  // count alone would be too high.
  SInt32 live = 0;
  for (SInt16 n = 1; n <= shell::GetProcessCount(); ++n)
    if (shell::IsProcessAlive(n)) ++live;
  return live;
}

// A resource of the application's own file, null when absent.
Handle InfoApplicationResource(ResType type, SInt16 id) {
  const SInt16 application = shell::AppGlobals().applicationResFile;
  // Zero or a negative number means that no application file is open, and the lookup is skipped
  // without touching the current file.
  if (application <= 0) return nullptr;
  // The current resource file is shared state, so it is put back after the lookup. Get1Resource
  // searches only the current file, which keeps a resource of the same type and id in another open
  // file from being found instead.
  const SInt16 saved = CurResFile();
  UseResFile(application);
  Handle resource = Get1Resource(type, id);
  UseResFile(saved);
  return resource;
}

// The 38-byte record of 168 and 169 (type, id, 32-byte name), read whole.
bool InfoReadResourceRecord(UInt8 (&record)[kStructureResourceRecordBytes]) {
  RequestBodyReader body;
  if (body.ReadBytes(record, kStructureResourceRecordBytes)) {
    // A name whose length byte claims more than its field is cut to it.
    record[6] = std::min<UInt8>(record[6], 31);
    // Cutting the length to 31 keeps the name inside the 32-byte field at offset 6, so lookups
    // that trust the length byte stay within the 38 bytes.
    return true;
  }
  RefuseShortBody();
  return false;
}

// Reads the error left by the caller's pseudo-resource lookup, so no other pseudo-resource call
// may come between that lookup and this reply. On an error the record is withheld and only the
// code is sent.
void InfoReplyResourceRecord(const UInt8 (&record)[kStructureResourceRecordBytes]) {
  const OSErr err = PseudoResError();
  if (err != noErr) {
    SendClientReply(nullptr, 0, err);
    return;
  }
  SendClientReply(record, kStructureResourceRecordBytes, 0);
}

}  // namespace

// Reverses the order of the 32 bytes and leaves the bits inside each byte alone. Table 9 arrives
// as bit 1 of byte 30, and 31 - 1 = 30 puts it into byte 1, still as bit 1.
void TableSetFromWireBits(const UInt8 (&wire)[kTableBitSetBytes], TableSet* set) {
  for (SInt32 i = 0; i < kTableBitSetBytes; ++i)
    set->bits[size_t(i)] = wire[kTableBitSetBytes - 1 - i];
}

void ServeTableDefinition() {
  SInt16 table = 0;
  if (!InfoReadTable(&table)) return;
  // The range check comes first, so the structure list is never asked for a number the client made
  // up.
  const TableStructure* structure =
      RequestTableExists(table) ? OpenTableStructures().Structure(table) : nullptr;
  if (structure == nullptr) {
    SendClientReply(nullptr, 0, kErrTableOutOfRange);
    return;
  }
  // The flag is written into a copy because the structure in memory must keep its trigger method,
  // which the server goes on using.
  std::vector<UInt8> copy = structure->Bytes();
  // The client reads the table's list flag where the structure holds its
  // trigger method.
  platform::WriteBE16(copy.data() + kTsTriggerMethodId, InfoTableListFlag(table) ? 1 : 0);
  SendClientReply(copy.data(), SInt32(copy.size()), 0);
}

void ServeTableCount() { InfoReplyInt16(OpenTableStructures().Count()); }

void ServePluginRoutineTable() {
  const language::PluginRoutineState& state = language::PluginRoutineTables();
  // With no routines loaded the answer is empty and without an error, so a client must accept a
  // length of zero.
  if (state.routines.empty()) {
    SendClientReply(nullptr, 0, 0);
    return;
  }
  // The zero fill matters: unused name bytes, unused kinds and the gaps between fields go out as
  // zeros and not as leftover memory. Two routines give 2 * 76 = 152 bytes.
  std::vector<UInt8> table(state.routines.size() * kPluginRoutineEntryBytes, 0);
  UInt8* entry = table.data();
  for (const language::PluginRoutine& routine : state.routines) {
    // A longer name is cut to 37 characters, and the length byte is cut with it so that the two
    // agree.
    const UInt8 nameLength = std::min<UInt8>(routine.name[0], kInfoMaxPluginNameLength);
    entry[kPluginEntryName] = nameLength;
    std::memcpy(entry + kPluginEntryName + 1, routine.name + 1, nameLength);
    platform::WriteBE16(entry + kPluginEntryPlugin, UInt16(routine.plugin));
    platform::WriteBE16(entry + kPluginEntryKey, UInt16(routine.key));
    const SInt32 kinds =
        std::min<SInt32>(SInt32(routine.parameterKinds.size()), kInfoMaxPluginKinds);
    platform::WriteBE16(entry + kPluginEntryParameterCount, UInt16(routine.parameterKinds.size()));
    entry[kPluginEntryResultKind] = UInt8(routine.resultKind);
    for (SInt32 k = 0; k < kinds; ++k)
      entry[kPluginEntryParameterKinds + k] = UInt8(routine.parameterKinds[size_t(k)]);
    entry += kPluginRoutineEntryBytes;
  }
  SendClientReply(table.data(), SInt32(table.size()), 0);
}

void ServeResourceIdByName() {
  RequestBodyReader body;
  UInt32 type = 0;
  UInt8 length = 0;
  Str255 name{};
  // The length is a single byte, so at most 255 characters land behind the length byte of a
  // 256-byte Str255.
  if (!body.ReadUInt32(&type) || !body.ReadUInt8(&length) || !body.ReadBytes(name + 1, length)) {
    RefuseShortBody();
    return;
  }
  name[0] = length;
  // Only the id is wanted: the resource's data stays on disk.
  SetResLoad(false);
  Handle resource = GetNamedResource(ResType(type), name);
  SetResLoad(true);
  if (resource == nullptr) {
    const OSErr err = ResError();
    // A missing resource can leave ResError at noErr; resNotFound then stands in, so the client
    // never takes -1 for a real id.
    InfoReplyErrorInt16(-1, err != noErr ? err : OSErr(resNotFound));
    return;
  }
  SInt16 id = 0;
  ResType found = 0;
  Str255 foundName{};
  GetResInfo(resource, &id, &found, foundName);
  InfoReplyInt16(id);
}

void ServeTableNames() {
  const SInt32 bytes = SInt32(OpenTableStructures().Count()) * kTableNameSize;
  // The answer's size follows the table count and not the stored list. If the list is missing or
  // shorter, the remaining names stay zero, which reads as empty strings; if it is longer, the
  // surplus is left out.
  std::vector<UInt8> names(size_t(bytes), 0);
  Handle list = GetLoadedPseudoResource('WNQ7', 0);
  if (list != nullptr && *list != nullptr)
    std::memcpy(names.data(), *list, size_t(std::min<SInt64>(bytes, GetHandleSize(list))));
  SendClientReply(names.data(), bytes, 0);
}

// The group count includes the server's own group, which is no client machine and is taken off.
void ServeClientMachineCount() { InfoReplyInt16(SInt16(CountClientGroups() - 1)); }

void ServeUserProcessCount() {
  SInt32 count = InfoLiveProcessCount() - kInfoCoreProcesses;
  const SInt16 indexer = BackgroundIndexProcessNumber();
  // The stored number can outlive its process, so the indexer is taken off only while it is alive.
  // With six live processes, one of them the indexer, the answer is 6 - 3 - 1 = 2.
  if (indexer != 0 && shell::IsProcessAlive(indexer)) --count;
  // During start-up or shutdown fewer than the core processes may be alive; the floor of 0 keeps
  // the answer from going negative.
  InfoReplyInt16(SInt16(std::max<SInt32>(count, 0)));
}

void ServeDatabaseResourceCount() {
  // The structure's resource file, made current for this request.
  AUseRsrcFile structure(2);
  if (structure.RefNum() <= 0) {
    SendClientReply(nullptr, 0, resFNotFound);
    return;
  }
  Handle counter = Get1Resource(kInfoCounterType, kInfoCounterId);
  // A missing counter is created with the value 0, so the first request succeeds and later ones
  // find the resource.
  if (counter == nullptr) {
    counter = NewHandleClear(4);
    if (counter == nullptr) {
      SendClientReply(nullptr, 0, memFullErr);
      return;
    }
    static const unsigned char kNoName[] = "";
    AddResource(counter, kInfoCounterType, kInfoCounterId, kNoName);
    if (const OSErr err = ResError(); err != noErr) {
      // AddResource takes over the handle only when it succeeds; after a failure it still belongs
      // to this function and has to be released here.
      DisposeHandle(counter);
      SendClientReply(nullptr, 0, err);
      return;
    }
    // Marks the resource file as changed, because the new counter so far exists only in memory.
    DatabaseResFileChanged = 1;
  }
  // Starts at zero so that a stored counter shorter than four bytes leaves the missing ones 0.
  UInt8 value[4] = {};
  if (*counter != nullptr)
    std::memcpy(value, *counter, size_t(std::min<SInt64>(4, GetHandleSize(counter))));
  SendClientReply(value, 4, 0);
}

void ServeServerDate() {
  UInt32 now = 0;
  GetDateTime(&now);
  LastFileError() = noErr;
  DateTimeRec date{};
  SecondsToDate(now, &date);
  UInt8 bytes[6];
  // The order on the wire is day, month, year, two bytes each: 14 March 2026 goes out as 14, 3,
  // 2026.
  platform::WriteBE16(bytes, UInt16(date.day));
  platform::WriteBE16(bytes + 2, UInt16(date.month));
  platform::WriteBE16(bytes + 4, UInt16(date.year));
  SendClientReply(bytes, 6, 0);
}

void ServeServerTime() {
  UInt32 now = 0;
  GetDateTime(&now);
  // Only the presence of a body counts, not its content. With one the client gets the full clock
  // reading in seconds, without one the seconds since midnight: 13:45:30 gives 46800 + 2700 + 30 =
  // 49530.
  if (RequestBodyReader().Length() > 0) {
    InfoReplyInt32(SInt32(now));
    return;
  }
  DateTimeRec time{};
  SecondsToDate(now, &time);
  InfoReplyInt32(SInt32(time.hour) * 3600 + SInt32(time.minute) * 60 + SInt32(time.second));
}

void ServeSetTableBitSet() {
  RequestBodyReader body;
  UInt8 wire[kTableBitSetBytes];
  // The body is read into a local buffer first, so a short one leaves the process's current set as
  // it was.
  if (!body.ReadBytes(wire, kTableBitSetBytes)) {
    RefuseShortBody();
    return;
  }
  TableSetFromWireBits(wire, &GetEngineProcessGlobals().automaticRelationsOff);
  SendClientReply(nullptr, 0, 0);
}

void ServeSequenceFlags() {
  SInt16 table = 0;
  if (!InfoReadTable(&table)) return;
  // A positive number lets go of the table's reserved number; zero or a
  // negative one asks the next record buffer of table -t to start afresh.
  const SInt16 target = table > 0 ? table : SInt16(-SInt32(table));
  // For table 0 the target is 0 as well, which is no table and is refused. The widening before the
  // negation avoids overflow in the conversion.
  TableState* state = RequestTableExists(target) ? GetTableState(target) : nullptr;
  if (state == nullptr) {
    SendClientReply(nullptr, 0, kErrTableOutOfRange);
    return;
  }
  if (table > 0)
    state->sequenceReserved = 0;
  else
    state->sequenceReset = 1;
  SendClientReply(nullptr, 0, 0);
}

void ServeTransactionNewRecords() {
  SInt16 table = 0;
  if (!InfoReadTable(&table)) return;
  const TableState* state = RequestTableExists(table) ? GetTableState(table) : nullptr;
  if (state == nullptr) {
    SendClientReply(nullptr, 0, kErrTableOutOfRange);
    return;
  }
  InfoReplyInt32(state->transactionNewRecords);
}

void ServeSetQueryLimit() {
  RequestBodyReader body;
  SInt32 limit = 0;
  if (!body.ReadInt32(&limit)) {
    RefuseShortBody();
    return;
  }
  // The limit is stored as received, negative numbers included, and belongs to the process serving
  // this client alone.
  GetEngineProcessGlobals().queryLimit = limit;
  SendClientReply(nullptr, 0, 0);
}

void ServeStructureResourceId() {
  UInt8 record[kStructureResourceRecordBytes];
  if (!InfoReadResourceRecord(record)) return;
  // The lookup goes by type and name; the id the client sent is ignored and overwritten. The name
  // goes back as the client spelled it.
  const SInt16 id = GetNamedPseudoResource(ResType(platform::ReadBE32(record)), record + 6, false);
  platform::WriteBE16(record + 4, UInt16(id));
  InfoReplyResourceRecord(record);
}

void ServeStructureResourceName() {
  UInt8 record[kStructureResourceRecordBytes];
  if (!InfoReadResourceRecord(record)) return;
  Str31 name{};
  GetPseudoResourceName(ResType(platform::ReadBE32(record)), SInt16(platform::ReadBE16(record + 4)),
                        name);
  // Clears the whole field first, so that nothing of the client's own name remains behind a
  // shorter one. The copy then takes the length byte and at most 31 characters, 32 bytes in all.
  std::memset(record + 6, 0, 32);
  std::memcpy(record + 6, name, size_t(std::min<UInt8>(name[0], 31)) + 1);
  InfoReplyResourceRecord(record);
}

void ServeDataFileName() {
  const DataFileState& data = DataFile();
  // No open data file is an ordinary state here: the client gets an empty answer and no error.
  if (!data.open || data.segments.empty()) {
    SendClientReply(nullptr, 0, 0);
    return;
  }
  // The first segment stands for the whole data file; only its file name is sent, not its folder.
  InfoReplyText(FSRefGetName(data.segments.front().file));
}

void ServeSegmentErrorMark() {
  UInt8 marked = 0;
  // One marked segment is enough for a 1; without segments the answer stays 0.
  for (const DataSegmentDescriptor& segment : DataFile().segments)
    if (segment.errorMark) marked = 1;
  SendClientReply(&marked, 1, 0);
}

// Compiled code never runs on this platform: the structure always runs
// without it.
void ServeCompiledCodeState() { InfoReplyInt32(1); }

void ServeStartupValues() {
  Handle text = InfoApplicationResource(kInfoStartupTextType, kInfoStartupTextId);
  const SInt64 textSize = text != nullptr && *text != nullptr ? GetHandleSize(text) : 0;
  // The text decides whether there is an answer at all: if it is missing or empty, the three
  // values are not sent either. The size test must come first, since it allows the length byte to
  // be read.
  if (textSize < 1 || UInt8((*text)[0]) == 0) {
    SendClientReply(nullptr, 0, 0);
    return;
  }
  UInt8 answer[kStartupValuesAnswerBytes] = {};
  for (SInt16 i = 0; i < 3; ++i) {
    Handle value = InfoApplicationResource(kInfoCounterType, SInt16(kInfoFirstStartupValueId + i));
    // The bytes are copied as stored, so the resources must already hold big-endian values. A
    // missing or too short one leaves its place at 0.
    if (value != nullptr && *value != nullptr && GetHandleSize(value) >= 4)
      std::memcpy(answer + 4 * i, *value, 4);
  }
  // A text resource shorter than its length byte gives what it holds.
  const UInt8 length = UInt8(std::min<SInt64>(UInt8((*text)[0]), textSize - 1));
  // The text follows the three values of four bytes each, at offset 12; 12 + 256 makes up the 268
  // bytes of the answer.
  UInt8* field = answer + 12;
  field[0] = length;
  std::memcpy(field + 1, *text + 1, length);
  static_assert(12 + kInfoStartupTextBytes == kStartupValuesAnswerBytes);
  SendClientReply(answer, kStartupValuesAnswerBytes, 0);
}

void ServeLogFileName() {
  FSRef log;
  if (!GetLogFileRef(&log)) {
    SendClientReply(nullptr, 0, 0);
    return;
  }
  InfoReplyText(FSRefGetName(log));
}

// The numbers are the protocol's request codes, so changing one breaks clients that send it. They
// must match the numbers beside the declarations in the header.
void InstallInfoRequests() {
  SetClientRequestHandler(50, ServeTableDefinition);
  SetClientRequestHandler(51, ServeTableCount);
  SetClientRequestHandler(61, ServePluginRoutineTable);
  SetClientRequestHandler(63, ServeResourceIdByName);
  SetClientRequestHandler(99, ServeTableNames);
  SetClientRequestHandler(101, ServeClientMachineCount);
  SetClientRequestHandler(102, ServeUserProcessCount);
  SetClientRequestHandler(117, ServeDatabaseResourceCount);
  SetClientRequestHandler(126, ServeServerDate);
  SetClientRequestHandler(127, ServeServerTime);
  SetClientRequestHandler(130, ServeSetTableBitSet);
  SetClientRequestHandler(134, ServeSequenceFlags);
  SetClientRequestHandler(142, ServeTransactionNewRecords);
  SetClientRequestHandler(150, ServeSetQueryLimit);
  SetClientRequestHandler(168, ServeStructureResourceId);
  SetClientRequestHandler(169, ServeStructureResourceName);
  SetClientRequestHandler(185, ServeDataFileName);
  SetClientRequestHandler(190, ServeSegmentErrorMark);
  SetClientRequestHandler(193, ServeCompiledCodeState);
  SetClientRequestHandler(195, ServeStartupValues);
  SetClientRequestHandler(199, ServeLogFileName);
}

}  // namespace server
