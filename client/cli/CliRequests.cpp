/*
 * Lays out the bodies of q7cli's requests and turns the server's answers into CliValue trees. The
 * builders append fields in a fixed order or write them at fixed offsets. The readers go the other
 * way: they work out from the counts how many bytes must be there, check that, and only then read.
 * They hand over their result after the last check, so a failure sets a message and leaves the
 * caller's value untouched. The lookups at the end find a method's end among the notices and put
 * words to error codes.
 */
#include "client/cli/CliRequests.h"

#include <algorithm>
#include <variant>

#include "platform/TextEncoding.h"

namespace q7cli {

using q7client::GetFieldString;
using q7client::PutFieldString;

namespace {

// A name or text of the server's (kept in Mac Roman) in a fixed slot, in
// UTF-8.
std::string CliServerText(const uint8_t* slot, size_t size) {
  return MacRomanToUtf8(GetFieldString(slot, size));
}

}  // namespace

// The order is the layout: the set flag, a zero byte, the table, the selector and the value. A
// read sends the value too, so both forms have the same length.
CliBytes DatabaseParameterBody(bool set, int16_t table, int32_t selector, int32_t value) {
  CliBytes body = {uint8_t(set ? 1 : 0), 0};
  AppendCliInt16(&body, table);
  AppendCliInt32(&body, selector);
  AppendCliInt32(&body, value);
  return body;
}

// Tells whether the answer to a set may be shown as the previous value. Selectors not listed count
// as answering it. For 14 the value decides: 60 gives true and -5 gives false, while 666 gives
// false for any value.
bool CliSetAnswersPrevious(int32_t selector, int32_t value) {
  switch (selector) {
    // The client/server time-out: a negative value sets the next read's
    // time-out only, and answers 0.
    case 13:
    case 14: return value >= 0;
    // The value stored or set, 0, or the value in force besides the stored
    // one.
    case 21:
    case 22:
    case 24:
    case 25:
    case 27:
    case 29:
    case 30:
    case 31:
    case 32:
    case 34:
    case 35:
    case 36:
    case 37:
    case 666: return false;
    default: return true;
  }
}

CliBytes LogFileBody(const std::string& name) {
  // One byte more than the name, and at most 256 in all: "abc" makes 4 bytes, an empty name 1, and
  // a name of 300 bytes is held to 256. PutFieldString gets the same size as its bound.
  CliBytes body(1 + std::min<size_t>(name.size(), 255), 0);
  PutFieldString(body.data(), body.size(), name);
  return body;
}

namespace {

// The run header's fields.
constexpr size_t kCliRunHeaderLength = 76;
constexpr int32_t kCliDefaultStack = -1;
constexpr int32_t kCliRunSlice = 0;

// The common start of the get and set bodies, which differ only in the value that a set appends
// after it.
void AppendCliVariableHead(CliBytes* body, int16_t process, const CliVariableName& variable) {
  AppendCliInt16(body, process);
  AppendCliInt16(body, 1);
  AppendCliDescriptor(body, variable);
}

}  // namespace

CliBytes RunMethodBody(const std::string& method, const std::string& processName, bool unique,
                       const std::vector<CliTypedValue>& arguments) {
  // The header starts as zeros and is filled in place: the method at 0, the process name at 32,
  // the numbers from 64. The arguments are then appended behind it, so the header must have its
  // full length first.
  CliBytes body(kCliRunHeaderLength, 0);
  PutFieldString(body.data(), 32, method);
  PutFieldString(body.data() + 32, 32, processName);
  CliBytes numbers;
  AppendCliInt32(&numbers, kCliDefaultStack);
  AppendCliInt32(&numbers, kCliRunSlice);
  AppendCliInt16(&numbers, int32_t(arguments.size()));
  numbers.push_back(unique ? 1 : 0);
  // The numbers take 4 + 4 + 2 + 1 = 11 bytes, 64 to 74, and byte 75 stays zero. std::copy does
  // not grow body, so anything beyond 12 bytes here would write past the header.
  std::copy(numbers.begin(), numbers.end(), body.begin() + 64);
  for (const CliTypedValue& argument : arguments) {
    // Each argument has the form of a variable, a descriptor and then a value; it has no name to
    // give, so the descriptor is made from an empty one.
    AppendCliDescriptor(&body, CliVariableName{});
    AppendCliValue(&body, argument);
  }
  return body;
}

CliBytes GetVariableBody(int16_t process, const CliVariableName& variable) {
  CliBytes body;
  AppendCliVariableHead(&body, process, variable);
  return body;
}

CliBytes SetVariableBody(int16_t process, const CliVariableName& variable,
                         const CliTypedValue& value) {
  CliBytes body;
  AppendCliVariableHead(&body, process, variable);
  AppendCliValue(&body, value);
  return body;
}

namespace {

// Three slots of 32 bytes, the ticks in 4 and the state in 2 make 102.
constexpr size_t kCliProcessEntryLength = 102;

// Answers false every time, so that a reader can report and leave in one return statement. Both
// sizes count from the start of the whole answer, so a reader in the middle of it adds its
// position to what it still needs.
bool CliAnswerShort(std::string* message, const char* what, size_t have, size_t need) {
  *message = std::string(what) + ": " + std::to_string(have) + " bytes, where " +
             std::to_string(need) + " are announced";
  return false;
}

const char* CliProcessStateName(int16_t state) {
  switch (state) {
    case -100: return "none";
    case -1: return "ended";
    case 0: return "running";
    case 1: return "delayed";
    case 2: return "waiting for an event";
    case 3: return "waiting on a counter";
    // Any state above 3 is some kind of waiting, so 7 gives "waiting"; negative ones without a
    // case, such as -2, are unknown.
    default: return state > 3 ? "waiting" : "unknown";
  }
}

// One users-and-groups block at *at; `second` numbers it as the second
// table.
bool AppendCliUsersBlock(const CliBytes& data, size_t* at, bool second, CliValue* users,
                         CliValue* groups, std::string* message) {
  constexpr size_t kUserLength = 112, kGroupHead = 36;
  const size_t start = *at;
  // The subtraction cannot wrap, because *at is never past the end: the caller has checked the
  // first 4 bytes, and a block moves *at only over bytes it has checked.
  if (data.size() - start < 6)
    return CliAnswerShort(message, "users and groups", data.size(), start + 6);
  const uint8_t* p = data.data() + start;
  // CliInt16At answers a signed number, and A0A0 would be negative; without the cast the
  // comparison could never hold.
  if (uint16_t(CliInt16At(p)) != 0xA0A0) {
    *message = "users and groups: no block tag at byte " + std::to_string(start);
    return false;
  }
  const int16_t userCount = CliInt16At(p + 2), groupCount = CliInt16At(p + 4);
  // Checked before the counts are turned into size_t, where a negative one would become huge.
  if (userCount < 0 || groupCount < 0) {
    *message = "users and groups: a negative count";
    return false;
  }
  size_t pos = start + 6;
  // Users have a fixed length, so one check covers the whole loop. With 2 users in a block at byte
  // 4, they start at 10 and the answer must have 10 + 224 = 234 bytes.
  if (data.size() - pos < size_t(userCount) * kUserLength)
    return CliAnswerShort(message, "users", data.size(), pos + size_t(userCount) * kUserLength);
  for (int i = 1; i <= userCount; ++i, pos += kUserLength) {
    const uint8_t* u = data.data() + pos;
    CliValue user = CliValue::Object();
    // Both tables go into the same lists, and the sign keeps their numbers apart: the first user
    // is 1 in the first table and -11 in the second, the first group 15001 and -15001.
    user.Set("number", CliValue::Integer(second ? -(10 + i) : i));
    user.Set("name", CliValue::String(CliServerText(u + 4, 32)));
    // Deleted users stay in the list: the number comes from the position, so leaving one out
    // without counting it would shift all that follow.
    user.Set("state", CliValue::String(CliInt32At(u) == -4444 ? "deleted" : "live"));
    users->Append(std::move(user));
  }
  for (int i = 1; i <= groupCount; ++i) {
    // Groups vary in length with their members, so unlike the users each is checked on its own,
    // first the count and the head, then the member list.
    if (data.size() - pos < 2 + kGroupHead)
      return CliAnswerShort(message, "groups", data.size(), pos + 2 + kGroupHead);
    const int16_t members = CliInt16At(data.data() + pos);
    const uint8_t* g = data.data() + pos + 2;
    // The member count stands before the group and again at offset 32 of its head. If the two
    // differ, the position is out of step with the data and nothing after it could be read
    // rightly.
    if (members < 0 || CliInt16At(g + 32) != members) {
      *message = "groups: group " + std::to_string(i) + "'s member counts differ";
      return false;
    }
    // Each member takes 2 bytes: a group of 3 has 36 + 6 = 42, and with the count before it pos
    // moves on by 44.
    const size_t length = kGroupHead + 2 * size_t(members);
    if (data.size() - pos - 2 < length)
      return CliAnswerShort(message, "groups", data.size(), pos + 2 + length);
    // Joined into one string such as "1,3,7", because the text output shows an array inside a list
    // item only as three dots.
    std::string list;
    for (int m = 0; m < members; ++m) {
      if (m > 0) list += ",";
      list += std::to_string(CliInt16At(g + kGroupHead + 2 * size_t(m)));
    }
    CliValue group = CliValue::Object();
    group.Set("number", CliValue::Integer(second ? -(15000 + i) : 15000 + i));
    group.Set("name", CliValue::String(CliServerText(g, 32)));
    group.Set("members", CliValue::String(list));
    groups->Append(std::move(group));
    pos += 2 + length;
  }
  *at = pos;
  return true;
}

}  // namespace

bool ProcessListValue(const CliBytes& data, CliValue* value, std::string* message) {
  if (data.size() < 2) return CliAnswerShort(message, "processes", data.size(), 2);
  const int16_t count = CliInt16At(data.data());
  // For 3 processes this is 2 + 3 * 102 = 308. A negative count is taken as 0 here only to keep
  // the product sane; the next line still rejects it. Bytes beyond the need are accepted.
  const size_t need = 2 + size_t(count < 0 ? 0 : count) * kCliProcessEntryLength;
  if (count < 0 || data.size() < need)
    return CliAnswerShort(message, "processes", data.size(), need);
  CliValue list = CliValue::Array();
  for (int i = 1; i <= count; ++i) {
    // The number shown is the position in the answer, counted from 1, hence i - 1 for the offset.
    const uint8_t* e = data.data() + 2 + size_t(i - 1) * kCliProcessEntryLength;
    CliValue process = CliValue::Object();
    process.Set("number", CliValue::Integer(i));
    process.Set("name", CliValue::String(CliServerText(e + 64, 32)));
    process.Set("user", CliValue::String(CliServerText(e, 32)));
    process.Set("client", CliValue::String(CliServerText(e + 32, 32)));
    process.Set("ticks", CliValue::Integer(CliInt32At(e + 96)));
    process.Set("state", CliValue::String(CliProcessStateName(CliInt16At(e + 100))));
    list.Append(std::move(process));
  }
  *value = CliValue::Object();
  value->Set("processes", std::move(list));
  return true;
}

bool UsersAndGroupsValue(const CliBytes& data, CliValue* value, std::string* message) {
  if (data.size() < 4) return CliAnswerShort(message, "users and groups", data.size(), 4);
  CliValue users = CliValue::Array(), groups = CliValue::Array();
  size_t at = 4;
  // The order matters: the second block begins where the first one leaves at, and the || stops
  // after a failure, so the message of the first failure is kept.
  if (!AppendCliUsersBlock(data, &at, false, &users, &groups, message) ||
      !AppendCliUsersBlock(data, &at, true, &users, &groups, message))
    return false;
  *value = CliValue::Object();
  value->Set("changes", CliValue::Integer(CliInt32At(data.data())));
  value->Set("users", std::move(users));
  value->Set("groups", std::move(groups));
  return true;
}

// For printing only: 3 and 10 share the name "picture", so a name does not lead back to one code.
const char* CliFieldTypeName(uint8_t type) {
  switch (type) {
    case 0: return "alpha";
    case 1: return "real";
    case 2: return "text";
    case 3: return "picture";
    case 4: return "date";
    case 6: return "boolean";
    case 7: return "subtable";
    case 8: return "integer";
    case 9: return "longint";
    case 10: return "picture";
    case 11: return "time";
    case 25: return "integer 64";
    case 30: return "blob";
    default: return "unknown";
  }
}

bool TableFieldDefinitions(const CliBytes& data, std::vector<CliFieldDefinition>* fields,
                           std::string* message) {
  constexpr size_t kHeader = 30, kField = 66;
  if (data.size() < kHeader)
    return CliAnswerShort(message, "table definition", data.size(), kHeader);
  const int16_t count = CliInt16At(data.data());
  // For 2 fields this is 30 + 2 * 66 = 162 bytes. As with the processes, a negative count is
  // rejected just below.
  const size_t need = kHeader + size_t(count < 0 ? 0 : count) * kField;
  if (count < 0 || data.size() < need)
    return CliAnswerShort(message, "table definition", data.size(), need);
  // Cleared only after the checks, so a failure leaves the caller's list as it was.
  fields->clear();
  for (int i = 1; i <= count; ++i) {
    const uint8_t* f = data.data() + kHeader + size_t(i - 1) * kField;
    CliFieldDefinition field;
    field.number = int16_t(i);
    field.name = CliServerText(f, 32);
    field.type = f[32];
    // Stored for every type; TableFieldsValue shows it only for type 0.
    field.length = CliInt16At(f + 34);
    // Only the top bit of this byte is read, so 0x80 and 0xC1 both mean indexed.
    field.indexed = (f[48] & 0x80) != 0;
    fields->push_back(std::move(field));
  }
  return true;
}

bool TableFieldsValue(const CliBytes& data, CliValue* value, std::string* message) {
  std::vector<CliFieldDefinition> definitions;
  if (!TableFieldDefinitions(data, &definitions, message)) return false;
  CliValue fields = CliValue::Array();
  for (const CliFieldDefinition& d : definitions) {
    CliValue field = CliValue::Object();
    field.Set("number", CliValue::Integer(d.number));
    field.Set("name", CliValue::String(d.name));
    field.Set("type", CliValue::String(CliFieldTypeName(d.type)));
    if (d.type == 0) field.Set("length", CliValue::Integer(d.length));
    // A subtable field holds its own structure's id where the others
    // keep their index flags.
    if (d.type != 7) field.Set("indexed", CliValue::Bool(d.indexed));
    fields.Append(std::move(field));
  }
  *value = CliValue::Object();
  value->Set("fields", std::move(fields));
  return true;
}

bool TableStateValue(const CliBytes& data, CliValue* value, std::string* message) {
  constexpr size_t kLength = 20;
  // The length must match exactly here; a longer answer fails as well as a shorter one.
  if (data.size() != kLength) return CliAnswerShort(message, "table state", data.size(), kLength);
  const uint8_t* p = data.data();
  const int32_t selected = CliInt32At(p + 4), position = CliInt32At(p + 8),
                record = CliInt32At(p + 12);
  // Positions count from 0, so with 3 records selected 0 to 2 are inside and 3 is not. Outside,
  // position and record become null, which text prints as "-".
  const bool inside = position >= 0 && position < selected;
  *value = CliValue::Object();
  value->Set("records", CliValue::Integer(CliInt32At(p)));
  value->Set("selected", CliValue::Integer(selected));
  value->Set("position", inside ? CliValue::Integer(position) : CliValue());
  // Even at a valid position a negative record number is shown as null.
  value->Set("record", inside && record >= 0 ? CliValue::Integer(record) : CliValue());
  value->Set("changes", CliValue::Integer(CliInt32At(p + 16)));
  return true;
}

bool AllTableStatesValue(const CliBytes& data, const std::vector<std::string>& names,
                         CliValue* value, std::string* message) {
  const size_t count = names.size();
  // The answer carries no count of its own, so the names decide how many tables there must be, and
  // the length has to fit them exactly.
  if (data.size() != 12 * count)
    return CliAnswerShort(message, "table states", data.size(), 12 * count);
  CliValue tables = CliValue::Array();
  for (size_t t = 0; t < count; ++t) {
    CliValue table = CliValue::Object();
    table.Set("number", CliValue::Integer(int64_t(t) + 1));
    table.Set("name", CliValue::String(names[t]));
    // The answer holds three runs of numbers, not one row per table: first all the records, then
    // all the selected, then all the changes. With 3 tables, the second one (t = 1) reads at 4, 16
    // and 28.
    table.Set("records", CliValue::Integer(CliInt32At(data.data() + 4 * t)));
    table.Set("selected", CliValue::Integer(CliInt32At(data.data() + 4 * (count + t))));
    table.Set("changes", CliValue::Integer(CliInt32At(data.data() + 4 * (2 * count + t))));
    tables.Append(std::move(table));
  }
  *value = CliValue::Object();
  value->Set("tables", std::move(tables));
  return true;
}

bool TableNamesValue(const CliBytes& data, int16_t count, CliValue* value, std::string* message) {
  // The count comes from the caller because the answer has none. The result is a bare array, not
  // an object with a field "tables".
  const size_t need = 32 * size_t(count < 0 ? 0 : count);
  if (count < 0 || data.size() < need)
    return CliAnswerShort(message, "table names", data.size(), need);
  CliValue tables = CliValue::Array();
  for (int t = 1; t <= count; ++t) {
    CliValue table = CliValue::Object();
    table.Set("number", CliValue::Integer(t));
    table.Set("name", CliValue::String(CliServerText(data.data() + 32 * size_t(t - 1), 32)));
    tables.Append(std::move(table));
  }
  *value = std::move(tables);
  return true;
}

bool StartupValuesValue(const CliBytes& data, CliValue* value, std::string* message) {
  constexpr size_t kLength = 268;
  // An empty answer is a success that yields null, so a caller can tell the absence of values from
  // a broken answer.
  if (data.empty()) {
    *value = CliValue();
    return true;
  }
  if (data.size() != kLength)
    return CliAnswerShort(message, "start-up values", data.size(), kLength);
  CliValue numbers = CliValue::Array();
  // Three numbers of 4 bytes fill the first 12, and the text slot of 256 makes up the 268.
  for (size_t at = 0; at < 12; at += 4)
    numbers.Append(CliValue::Integer(CliInt32At(data.data() + at)));
  *value = CliValue::Object();
  value->Set("values", std::move(numbers));
  value->Set("text", CliValue::String(CliServerText(data.data() + 12, 256)));
  return true;
}

bool VariablesValue(const CliBytes& data, CliValue* value, std::string* message) {
  if (data.size() < 2) return CliAnswerShort(message, "variables", data.size(), 2);
  const int16_t count = CliInt16At(data.data());
  if (count < 0) {
    *message = "variables: a negative count";
    return false;
  }
  CliValue list = CliValue::Array();
  size_t at = 2;
  for (int i = 0; i < count; ++i) {
    // The values vary in length, so the room is checked again for each variable. The subtraction
    // relies on ReadCliValue leaving at no further than the end of the data.
    if (data.size() - at < kCliDescriptorLength)
      return CliAnswerShort(message, "variables", data.size(), at + kCliDescriptorLength);
    const std::string name = CliVariableNameOfDescriptor(data.data() + at);
    at += kCliDescriptorLength;
    CliValue read;
    if (!ReadCliValue(data, &at, &read)) {
      *message = "variables: the value of " + name + " does not fit the answer";
      return false;
    }
    CliValue variable = CliValue::Object();
    variable.Set("name", CliValue::String(name));
    // The fields of the value are set beside the name instead of nested under it, so that a
    // variable prints as one flat line in a list.
    for (const auto& [field, v] : read.fields()) variable.Set(field, v);
    list.Append(std::move(variable));
  }
  *value = std::move(list);
  return true;
}

// Answers the first matching entry in the order the notices came. When there is none,
// languageError is not written, so it may be read only after a true.
bool FindMethodEnd(const std::vector<q7client::Notice>& notices, int16_t* languageError) {
  for (const q7client::Notice& notice : notices) {
    const auto* changes = std::get_if<q7client::ChangeNotices>(&notice);
    // Notices of other kinds hold no entries to search, so they are passed over.
    if (changes == nullptr) continue;
    for (const q7client::NoticeEntry& entry : changes->entries) {
      if (entry.kind == kCliMethodEndEntryKind && entry.objectId == 0) {
        *languageError = entry.secondId;
        return true;
      }
    }
  }
  return false;
}

// An empty text means the code is not known here, and the caller has only the number to show. The
// codes -9967 and -9986 share one text.
std::string DescribeCliServerError(int16_t error) {
  switch (error) {
    case -4: return "this server has no such service";
    case -37: return "the name is not a plain file name";
    case -9962: return "the server is shutting down";
    case -9951: return "no relation leads from the table to that field";
    case -9965: return "too many criteria";
    case -9966: return "a field of a type that cannot be compared or sorted";
    case -9971: return "no field of that number";
    case -9972: return "no table of that number";
    case -9976: return "a backup holds the database";
    case -9991: return "not allowed for this user";
    case -9967:
    case -9986: return "the record is locked by another process";
    case -9963: return "no record of that number";
    case -10011: return "the record was deleted";
    case -9954: return "no record at the selection's position";
    default: return "";
  }
}

}  // namespace q7cli
