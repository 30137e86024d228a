// The bodies q7cli's verbs send and the answers they print, kept apart from
// the connection so that each is checked byte for byte on its own. Every
// number is big-endian; a "name" is length-prefixed in a fixed field. An
// answer reader takes the reply's data and answers false, with a message,
// when the bytes do not hold what their counts announce.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/ClientSession.h"
#include "client/cli/CliOutput.h"
#include "client/cli/CliValues.h"

namespace q7cli {

// The request codes of the verbs.
enum : int16_t {
  kCliFlushRequest = 38,
  kCliTableDefinitionRequest = 50,
  kCliTableCountRequest = 51,
  kCliProcessListRequest = 69,
  kCliPasswordsInUseRequest = 72,
  kCliUsersAndGroupsRequest = 74,
  kCliUsersChangeCountRequest = 78,
  kCliTableNamesRequest = 99,
  kCliMachineCountRequest = 101,
  kCliUserProcessCountRequest = 102,
  kCliLogFileRequest = 111,
  kCliBackupRequest = 112,
  kCliServerDateRequest = 126,
  kCliServerTimeRequest = 127,
  kCliRunMethodRequest = 146,
  kCliSetVariablesRequest = 148,
  kCliGetVariablesRequest = 149,
  kCliDatabaseParameterRequest = 172,
  kCliDataFileNameRequest = 185,
  kCliCompiledStateRequest = 193,
  kCliStartupValuesRequest = 195,
  kCliLogFileNameRequest = 199,
};

// The request codes of the data verbs.
enum : int16_t {
  kCliSelectAllRequest = 17,
  kCliRecordCountRequest = 18,
  kCliTableStateRequest = 23,
  kCliQueryRequest = 35,
  kCliSortRequest = 36,
  kCliApiColumnsRequest = 91,
  kCliTypedRowsRequest = 189,
};
// The record requests of the record verbs.
enum : int16_t {
  kCliLoadRecordRequest = 2,
  kCliLoadAndSelectRecordRequest = 3,
  kCliDeleteRecordRequest = 8,
  kCliReleaseRecordRequest = 10,
  kCliSaveFieldValuesRequest = 54,
  kCliSaveNewFieldValuesRequest = 55,
};
// The answers that tell a record number names no record: past the table's
// records (a load), deleted (a load), no such number (a delete).
inline constexpr int16_t kCliRecordPastEnd = -39;
inline constexpr int16_t kCliRecordDeleted = -10011;
inline constexpr int16_t kCliNoSuchRecord = -9963;
// Request 23's table that asks for every table's state at once.
inline constexpr int16_t kCliAllTablesState = -1;

// The parameter selector of the debug log's level.
inline constexpr int32_t kCliDebugLogSelector = 34;
// The users-and-groups selector that answers both lists with the change count.
inline constexpr int16_t kCliBothListsSelector = 2;
// The kind of the notice entry that tells a started method's end; its
// second id is the method's language error.
inline constexpr uint8_t kCliMethodEndEntryKind = 5;

// 172: the set flag, a zero byte, the table at 2, the selector at 4, the
// value at 8.
CliBytes DatabaseParameterBody(bool set, int16_t table, int32_t selector, int32_t value);
// Whether 172's answer to a set of the selector to value is the value the
// parameter had before; for the others (answers of 0, of the value stored,
// of another value in force) it must be read first to be known.
bool CliSetAnswersPrevious(int32_t selector, int32_t value);
// 111: the file name, length-prefixed; an empty name closes the log file.
CliBytes LogFileBody(const std::string& name);
// 146: a 76-byte header (method name at 0, process name at 32, the stack at
// 64 with -1 for the server's default, the time slice at 68, the argument
// count at 72, the unique flag at 74), then each argument as a descriptor
// (which the server discards) and its value.
CliBytes RunMethodBody(const std::string& method, const std::string& processName, bool unique,
                       const std::vector<CliTypedValue>& arguments);
// 149: the process, a count of 1, the variable's descriptor.
CliBytes GetVariableBody(int16_t process, const CliVariableName& variable);
// 148: the process, a count of 1, the descriptor and the value.
CliBytes SetVariableBody(int16_t process, const CliVariableName& variable,
                         const CliTypedValue& value);

// 69: int16 count, then 102 bytes a process (user name at 0, client name at
// 32, process name at 64, CPU ticks at 96, state at 100).
bool ProcessListValue(const CliBytes& data, CliValue* value, std::string* message);
// 74 with selector 2: the change count, then the main and the second
// users-and-groups blocks (tag A0A0, user count, group count, 112-byte
// users, then per group its member count and its 36 + 2n bytes).
bool UsersAndGroupsValue(const CliBytes& data, CliValue* value, std::string* message);
// 50: the table definition, a 30-byte header then 66 bytes a field.
bool TableFieldsValue(const CliBytes& data, CliValue* value, std::string* message);
// One field of a table definition: its name at 0, its type byte at 32, an
// alpha field's length at 34, the index flag in byte 48 (0x80).
struct CliFieldDefinition {
  int16_t number = 0;
  std::string name;
  uint8_t type = 0;
  int16_t length = 0;
  bool indexed = false;
};
bool TableFieldDefinitions(const CliBytes& data, std::vector<CliFieldDefinition>* fields,
                           std::string* message);
// The name of a field type as q7cli prints it ("alpha", "longint"...).
const char* CliFieldTypeName(uint8_t type);
// 23 for one table: 20 bytes (record numbers, selection count, position,
// record at the position or -1, change counter). The position shows as null
// outside the selection, and so does the record then.
bool TableStateValue(const CliBytes& data, CliValue* value, std::string* message);
// 23 for every table: three arrays of one int32 per table (record numbers,
// selection counts, change counters); `names` are the tables' names.
bool AllTableStatesValue(const CliBytes& data, const std::vector<std::string>& names,
                         CliValue* value, std::string* message);
// 99: 32 bytes a table, each a name.
bool TableNamesValue(const CliBytes& data, int16_t count, CliValue* value, std::string* message);
// 195: three int32 and a 256-byte text, or no data (null).
bool StartupValuesValue(const CliBytes& data, CliValue* value, std::string* message);
// 149: int16 count, then each descriptor and its value.
bool VariablesValue(const CliBytes& data, CliValue* value, std::string* message);

// The end of a method that 146 started, among the notices that came with a
// reply: the first kind-5 entry of a kind-3 message. Its object id is 0, so
// it does not tell which started method ended.
bool FindMethodEnd(const std::vector<q7client::Notice>& notices, int16_t* languageError);

// What a server error of these requests means, or "" for one without a
// text of its own.
std::string DescribeCliServerError(int16_t error);

}  // namespace q7cli
