// Requests that tell a client about the server and its database (tables,
// names, dates, start-up values, files) and set a few values of the
// client's own process (the table bit set of automatic relations, the query
// limit, a table's sequence-number flags). Each reads its body in place and
// answers once through SendClientReply.
//
// A table number outside 1 to the open structure's table count answers
// kErrTableOutOfRange with no data, so a client never reads or changes the
// state of a table that does not exist.
#pragma once

#include "platform/MacTypes.h"

struct TableSet;

namespace server {

void ServeTableDefinition();        // 50
void ServeTableCount();             // 51
void ServePluginRoutineTable();     // 61
void ServeResourceIdByName();       // 63
void ServeTableNames();             // 99
void ServeClientMachineCount();     // 101
void ServeUserProcessCount();       // 102
void ServeDatabaseResourceCount();  // 117
void ServeServerDate();             // 126
void ServeServerTime();             // 127
void ServeSetTableBitSet();         // 130
void ServeSequenceFlags();          // 134
void ServeTransactionNewRecords();  // 142
void ServeSetQueryLimit();          // 150
void ServeStructureResourceId();    // 168
void ServeStructureResourceName();  // 169
void ServeDataFileName();           // 185
void ServeSegmentErrorMark();       // 190
void ServeCompiledCodeState();      // 193
void ServeStartupValues();          // 195
void ServeLogFileName();            // 199

void InstallInfoRequests();

// Sizes of the fixed answers and bodies.
inline constexpr SInt32 kPluginRoutineEntryBytes = 76;
inline constexpr SInt32 kStructureResourceRecordBytes = 38;  // 168, 169: type, id, name
inline constexpr SInt32 kStartupValuesAnswerBytes = 268;     // 195
inline constexpr SInt32 kTableBitSetBytes = 32;              // 130

// Offsets in a 76-byte plug-in routine entry.
enum : SInt32 {
  kPluginEntryName = 0,  // length-prefixed, at most 37 characters
  kPluginEntryPlugin = 38,
  kPluginEntryKey = 40,
  kPluginEntryParameterCount = 42,
  kPluginEntryResultKind = 44,
  kPluginEntryParameterKinds = 48,  // one signed byte each, at most 28
};

// Request 130's bit set numbers table n as bit n mod 8 of byte 31 - n / 8
// (bits counted from the last byte); a TableSet keeps it in byte n / 8.
void TableSetFromWireBits(const UInt8 (&wire)[kTableBitSetBytes], TableSet* set);

}  // namespace server
