// The data verbs: count, select-all, state, query, sort and rows, and the
// record verbs save, update and delete. The
// selection they work on belongs to the connection's process on the
// server and lasts as long as the connection, so the data verbs of one run
// share one connection and chain with "+":
//   q7cli query Customers 'Credit > 100' + sort Customers Name + rows Customers ID Name
// Every step's arguments are checked before the connection is made; the
// steps then run in order, each printing its result, and the first that
// fails ends the run with its exit code.
//
// A full client gets no answer to a sort that ran, so it could not tell a
// refused sort from one still running (the refusal would come as the
// answer to its next request). A run that sorts therefore connects as a
// programming-interface client, which gets an answer to every sort; its
// rows then come through request 91 instead of 189.
//
// The record verbs write through the record requests: save sends a new
// record's field values (55); update makes the record the table's selection
// with its lock (3), saves the values into it (54) and releases it (10);
// delete looks whether the record is there (2, read-only), deletes it (8)
// and looks again, since the server leaves a record that another process
// holds in place without an error. Every value is checked against its field's type and length
// before anything is written.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "client/ClientSession.h"
#include "client/DataRequests.h"
#include "client/cli/CliCriteria.h"
#include "client/cli/CliRequests.h"
#include "client/cli/CliStructure.h"
#include "client/cli/CliValues.h"
#include "client/cli/CliVerbSupport.h"
#include "client/cli/CliVerbs.h"

namespace q7cli {

using q7client::ClientSession;
using q7client::FieldValue;
using q7client::Reply;

namespace {

// The argument that separates two chained verbs.
constexpr const char* kCliChainSeparator = "+";

struct CliDataContext {
  CliRun& run;
  ClientSession& session;
  CliStructure& structure;
  bool printed = false;  // a step printed its result
};

// A step's result; in text, a blank line parts it from the one before.
void PrintCliDataResult(CliDataContext& c, const CliValue& result) {
  if (c.printed && !c.run.options.json) *c.run.out << '\n';
  c.printed = true;
  PrintCliResult(c.run, result);
}

// ---- the arguments of each verb ----

int CliDataUsage(CliRun& run, const std::string& verb, const std::string& message) {
  return CliUsageError(run, verb + ": " + message);
}

int CheckCliTableOnly(CliRun& run, const std::string& verb, const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty())
    return CliDataUsage(run, verb, "takes TABLE, a table's number or name");
  return kCliDone;
}

int CheckCliState(CliRun& run, const std::vector<std::string>& args) {
  if (args.size() > 1 || (args.size() == 1 && args[0].empty()))
    return CliDataUsage(run, "state", "takes TABLE, or nothing for every table");
  return kCliDone;
}

int CheckCliQuery(CliRun& run, const std::vector<std::string>& args,
                  std::vector<CliCriterionText>* lines) {
  if (args.size() != 2 || args[0].empty())
    return CliDataUsage(run, "query",
                        "takes TABLE 'CRITERIA', the criteria in one argument: "
                        "'Name = \"A@\" & Credit > 100'");
  std::string message;
  if (!ParseCliCriteria(args[1], lines, &message)) return CliDataUsage(run, "query", message);
  return kCliDone;
}

int CheckCliSort(CliRun& run, const std::vector<std::string>& args,
                 std::vector<CliSortText>* levels) {
  if (args.size() < 2 || args[0].empty())
    return CliDataUsage(run, "sort", "takes TABLE FIELD [>|<]..., > ascending, < descending");
  std::string message;
  if (!ParseCliSortOrder(std::vector<std::string>(args.begin() + 1, args.end()), levels, &message))
    return CliDataUsage(run, "sort", message);
  return kCliDone;
}

struct CliRowsArguments {
  std::vector<CliFieldName> fields;
  long from = 0;
  long count = -1;  // -1: to the end of the selection
  bool ranged = false;
};

int CheckCliRows(CliRun& run, const std::vector<std::string>& args, CliRowsArguments* rows) {
  *rows = CliRowsArguments();
  const char* usage = "takes TABLE FIELD... [--from N] [--count N]";
  if (args.empty() || args[0].empty()) return CliDataUsage(run, "rows", usage);
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--from" || a == "--count") {
      long* target = a == "--from" ? &rows->from : &rows->count;
      if (i + 1 >= args.size() || !ParseCliInteger(args[i + 1], 0, INT32_MAX, target))
        return CliDataUsage(run, "rows", a + " needs a number from 0 on");
      rows->ranged = true;
      ++i;
      continue;
    }
    if (a.starts_with("--")) return CliDataUsage(run, "rows", std::string(usage) + ", not " + a);
    CliFieldName name;
    std::string message;
    if (!ParseCliFieldName(a, &name, &message)) return CliDataUsage(run, "rows", message);
    rows->fields.push_back(std::move(name));
  }
  if (rows->fields.empty()) return CliDataUsage(run, "rows", "needs at least one FIELD");
  // A row also carries the record number: the columns stay below what a
  // request's int16 count holds.
  if (rows->fields.size() > 32000) return CliDataUsage(run, "rows", "too many fields");
  return kCliDone;
}

// FIELD=VALUE of the record verbs, the value written as run's are.
struct CliAssignment {
  CliFieldName field;
  std::string value;
  std::string text;  // as written, for the messages
};

struct CliRecordArguments {
  std::string table;
  int32_t record = -1;  // update and delete
  std::vector<CliAssignment> values;
};

int CheckCliRecordArguments(CliRun& run, const std::string& verb,
                            const std::vector<std::string>& args, CliRecordArguments* out) {
  *out = CliRecordArguments();
  const bool numbered = verb != "save";
  const char* usage = verb == "save"     ? "takes TABLE FIELD=VALUE..."
                      : verb == "update" ? "takes TABLE RECORD FIELD=VALUE..."
                                         : "takes TABLE RECORD";
  const size_t first = numbered ? 2 : 1;
  if (args.size() < first || args[0].empty()) return CliDataUsage(run, verb, usage);
  out->table = args[0];
  long record = 0;
  if (numbered && !ParseCliInteger(args[1], 0, INT32_MAX, &record))
    return CliDataUsage(run, verb,
                        std::string(usage) + ", RECORD a record number from 0 on, not " + args[1]);
  out->record = int32_t(record);
  if (verb == "delete") {
    if (args.size() != 2) return CliDataUsage(run, verb, usage);
    return kCliDone;
  }
  if (args.size() == first) return CliDataUsage(run, verb, std::string(usage) + ": no FIELD=VALUE");
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    const size_t equal = a.find('=');
    if (equal == std::string::npos)
      return CliDataUsage(run, verb, a + " is no FIELD=VALUE (as in Name='\"Ann\"' or Credit=250)");
    CliAssignment assignment;
    std::string message;
    if (!ParseCliFieldName(a.substr(0, equal), &assignment.field, &message))
      return CliDataUsage(run, verb, message + " in " + a);
    if (!assignment.field.table.empty())
      return CliDataUsage(run, verb,
                          a + ": a record of " + out->table + " takes its own fields only");
    assignment.value = a.substr(equal + 1);
    assignment.text = a;
    // The syntax now; the field's type once the structure is read.
    CliTypedValue typed;
    if (!ParseCliTypedValue(assignment.value, &typed, &message))
      return CliDataUsage(run, verb, assignment.field.field + ": " + message);
    out->values.push_back(std::move(assignment));
  }
  return kCliDone;
}

// ---- what the verbs share once connected ----

// The verb's table by name or number, into the head of its result.
int CliDataTable(CliDataContext& c, const char* verb, const std::string& text, int16_t* table,
                 CliValue* result) {
  std::string message;
  if (!c.structure.FindTable(text, table, &message)) {
    *c.run.err << "q7cli: " << verb << ": " << message << "\n";
    return kCliServerError;
  }
  *result = CliValue::Object();
  result->Set("table", CliValue::Integer(*table));
  const std::string name = c.structure.TableName(*table);
  result->Set("name", name.empty() ? CliValue() : CliValue::String(name));
  return kCliDone;
}

int CliDataResolve(CliDataContext& c, const char* verb, int16_t table, const CliFieldName& name,
                   CliResolvedField* field) {
  std::string message;
  const int exit = c.structure.Resolve(table, name, field, &message);
  if (exit != kCliDone && !message.empty())
    *c.run.err << "q7cli: " << verb << ": " << message << "\n";
  return exit;
}

CliBytes CliTableBody(int16_t table) {
  CliBytes body;
  AppendCliInt16(&body, table);
  return body;
}

// A value of a row as printed: in the form q7cli's input takes, pictures
// and BLOBs by their size.
CliValue CliRowValue(const FieldValue& v) {
  using namespace q7client;
  switch (v.type) {
    case kFieldAlpha:
    case kFieldText: return CliTextOfWire(v.text);
    case kFieldReal: return CliValue::Real(v.real);
    case kFieldDate: return CliValue::DateValue(CliDateText(v.date.day, v.date.month, v.date.year));
    case kFieldTime: return CliValue::TimeValue(CliTimeText(int32_t(v.integer)));
    case kFieldBoolean: return CliValue::BooleanValue(v.integer != 0);
    case kFieldPicture:
    case kFieldPictureColumn:
    case kFieldBlob:
      return CliValue::String(std::string("(") + CliFieldTypeName(v.type) + ", " +
                              std::to_string(v.text.size()) + " bytes)");
    default: return CliValue::Integer(v.integer);
  }
}

// ---- the verbs ----

// A request on the table answered by one int32, shown under `name`.
int RunCliTableNumber(CliDataContext& c, const std::string& table, const char* verb, int16_t code,
                      const char* name) {
  int16_t number = 0;
  CliValue result;
  if (const int exit = CliDataTable(c, verb, table, &number, &result); exit != kCliDone)
    return exit;
  int64_t value = 0;
  if (const int exit = AskCliNumber(c.run, c.session, code, CliTableBody(number), verb, 4, &value);
      exit != kCliDone)
    return exit;
  result.Set(name, CliValue::Integer(value));
  PrintCliDataResult(c, result);
  return kCliDone;
}

int RunCliCount(CliDataContext& c, const std::vector<std::string>& args) {
  return RunCliTableNumber(c, args[0], "count", kCliRecordCountRequest, "records");
}

int RunCliSelectAll(CliDataContext& c, const std::vector<std::string>& args) {
  return RunCliTableNumber(c, args[0], "select-all", kCliSelectAllRequest, "selected");
}

int RunCliState(CliDataContext& c, const std::vector<std::string>& args) {
  int16_t table = kCliAllTablesState;
  CliValue result = CliValue::Object();
  if (!args.empty())
    if (const int exit = CliDataTable(c, "state", args[0], &table, &result); exit != kCliDone)
      return exit;
  Reply reply;
  if (const int exit = AskCliServer(c.run, c.session, kCliTableStateRequest, CliTableBody(table),
                                    "state", &reply);
      exit != kCliDone)
    return exit;
  CliValue state;
  std::string message;
  const bool read =
      table == kCliAllTablesState
          ? AllTableStatesValue(reply.data, c.structure.tableNames(), &state, &message)
          : TableStateValue(reply.data, &state, &message);
  if (!read) return CliAnswerMisfit(c.run, "state", message);
  for (const auto& [name, value] : state.fields()) result.Set(name, value);
  PrintCliDataResult(c, result);
  return kCliDone;
}

int RunCliQuery(CliDataContext& c, const std::vector<std::string>& args) {
  std::vector<CliCriterionText> texts;
  if (const int exit = CheckCliQuery(c.run, args, &texts); exit != kCliDone) return exit;
  int16_t table = 0;
  CliValue result;
  if (const int exit = CliDataTable(c, "query", args[0], &table, &result); exit != kCliDone)
    return exit;
  std::vector<q7client::CriterionLine> lines;
  for (const CliCriterionText& text : texts) {
    CliResolvedField field;
    if (const int exit = CliDataResolve(c, "query", table, text.field, &field); exit != kCliDone)
      return exit;
    q7client::CriterionLine line;
    line.field = field.field.number;
    line.table = field.table == table ? 0 : field.table;
    line.comparison = text.comparison;
    line.conjunction = text.conjunction;
    std::string message;
    if (!CliCriterionValue(text.value, field.field, &line.value, &message))
      return CliDataUsage(c.run, "query", message);
    lines.push_back(std::move(line));
  }
  Reply reply;
  if (const int exit = AskCliServer(c.run, c.session, kCliQueryRequest,
                                    q7client::QueryBody(table, lines), "query", &reply);
      exit != kCliDone)
    return exit;
  q7client::QueryCounts counts;
  if (!q7client::ParseQueryCounts(reply.data, &counts))
    return CliAnswerMisfit(c.run, "query",
                           "an answer of " + std::to_string(reply.data.size()) + " bytes, not 16");
  result.Set("found", CliValue::Integer(counts.found));
  result.Set("records", CliValue::Integer(counts.records));
  result.Set("selected", CliValue::Integer(counts.selected));
  result.Set("changes", CliValue::Integer(counts.changes));
  PrintCliDataResult(c, result);
  return kCliDone;
}

int RunCliSort(CliDataContext& c, const std::vector<std::string>& args) {
  std::vector<CliSortText> texts;
  if (const int exit = CheckCliSort(c.run, args, &texts); exit != kCliDone) return exit;
  int16_t table = 0;
  CliValue result;
  if (const int exit = CliDataTable(c, "sort", args[0], &table, &result); exit != kCliDone)
    return exit;
  std::vector<q7client::SortLevel> levels;
  CliValue order = CliValue::Array();
  for (const CliSortText& text : texts) {
    CliResolvedField field;
    if (const int exit = CliDataResolve(c, "sort", table, text.field, &field); exit != kCliDone)
      return exit;
    levels.push_back(
        {field.field.number, int16_t(field.table == table ? 0 : field.table), text.descending});
    CliValue level = CliValue::Object();
    level.Set("field", CliValue::String(field.label));
    level.Set("direction", CliValue::String(text.descending ? "descending" : "ascending"));
    order.Append(std::move(level));
  }
  // On a programming-interface connection (see the top of this file) every
  // sort is answered, with its error or 0.
  Reply reply;
  if (const int exit = AskCliServer(c.run, c.session, kCliSortRequest,
                                    q7client::SortBody(table, levels), "sort", &reply);
      exit != kCliDone)
    return exit;
  result.Set("order", std::move(order));
  PrintCliDataResult(c, result);
  return kCliDone;
}

// The selection count of the table, from its state (23).
int AskCliSelectionCount(CliDataContext& c, int16_t table, int32_t* selected) {
  Reply reply;
  if (const int exit = AskCliServer(c.run, c.session, kCliTableStateRequest, CliTableBody(table),
                                    "rows", &reply);
      exit != kCliDone)
    return exit;
  if (reply.data.size() != 20)
    return CliAnswerMisfit(c.run, "rows",
                           "a state of " + std::to_string(reply.data.size()) + " bytes, not 20");
  *selected = CliInt32At(reply.data.data() + 4);
  return kCliDone;
}

// 189: typed rows, from a full connection. Its answer does not say how many
// rows it holds: that follows from the selection count, asked first. No
// request goes when no row is due: an answer with no rows can read as the
// range of a progress report (error 0, 4 bytes).
int AskCliTypedRows(CliDataContext& c, int16_t table, const std::vector<CliResolvedField>& fields,
                    const CliRowsArguments& rows, CliValue* list) {
  int32_t selected = 0;
  if (const int exit = AskCliSelectionCount(c, table, &selected); exit != kCliDone) return exit;
  const int64_t left = int64_t(selected) - rows.from;
  const int64_t due =
      std::max<int64_t>(0, rows.count < 0 ? left : std::min<int64_t>(left, rows.count));
  if (due == 0) return kCliDone;

  std::vector<q7client::ColumnRef> columns;
  std::vector<int16_t> tables{table};
  for (const CliResolvedField& f : fields) {
    columns.push_back({f.table, f.field.number});
    if (std::find(tables.begin(), tables.end(), f.table) == tables.end()) tables.push_back(f.table);
  }
  Reply reply;
  if (const int exit =
          AskCliServer(c.run, c.session, kCliTypedRowsRequest,
                       q7client::TypedRowsBody(table, int32_t(rows.from), int32_t(due), columns),
                       "rows", &reply);
      exit != kCliDone)
    return exit;
  if (reply.data.empty())
    return CliAnswerMisfit(c.run, "rows",
                           "the server sent no rows (a field's type changed meanwhile, or it "
                           "does not have the table or a field)");
  q7client::TypedRows typed;
  if (!q7client::ParseTypedRows(reply.data, columns.size(), tables.size(), size_t(due), &typed))
    return CliAnswerMisfit(c.run, "rows",
                           "an answer of " + std::to_string(reply.data.size()) +
                               " bytes that does not hold " + std::to_string(due) + " rows");
  for (const q7client::TypedRow& row : typed.rows) {
    CliValue item = CliValue::Object();
    item.Set("record", CliValue::Integer(row.records[0]));
    for (size_t i = 0; i < fields.size(); ++i)
      item.Set(fields[i].label, CliRowValue(row.values[i]));
    list->Append(std::move(item));
  }
  return kCliDone;
}

// 91: the columns of a programming-interface connection; a last column of
// field 0 brings each row's record number.
int AskCliApiRows(CliDataContext& c, int16_t table, const std::vector<CliResolvedField>& fields,
                  const CliRowsArguments& rows, CliValue* list) {
  std::vector<q7client::ColumnRef> columns;
  std::vector<UInt8> types;
  for (const CliResolvedField& f : fields) {
    columns.push_back({f.table, f.field.number});
    types.push_back(f.field.type);
  }
  columns.push_back({table, 0});
  types.push_back(q7client::kFieldLongint);
  int32_t first = -1, last = -1;
  if (rows.ranged) {
    if (rows.count == 0) return kCliDone;
    first = int32_t(rows.from);
    last =
        int32_t(rows.count < 0 ? INT32_MAX
                               : std::min<int64_t>(INT32_MAX, int64_t(rows.from) + rows.count - 1));
  }
  Reply reply;
  if (const int exit =
          AskCliServer(c.run, c.session, kCliApiColumnsRequest,
                       q7client::ApiColumnsBody(table, columns, first, last), "rows", &reply);
      exit != kCliDone)
    return exit;
  q7client::ApiRows read;
  if (!q7client::ParseApiRows(reply.data, types, &read))
    return CliAnswerMisfit(c.run, "rows",
                           "an answer of " + std::to_string(reply.data.size()) +
                               " bytes that does not hold the rows it counts");
  for (const std::vector<FieldValue>& row : read.rows) {
    CliValue item = CliValue::Object();
    item.Set("record", CliValue::Integer(row.back().integer));
    for (size_t i = 0; i < fields.size(); ++i) item.Set(fields[i].label, CliRowValue(row[i]));
    list->Append(std::move(item));
  }
  return kCliDone;
}

int RunCliRows(CliDataContext& c, const std::vector<std::string>& args) {
  CliRowsArguments rows;
  if (const int exit = CheckCliRows(c.run, args, &rows); exit != kCliDone) return exit;
  int16_t table = 0;
  CliValue result;
  if (const int exit = CliDataTable(c, "rows", args[0], &table, &result); exit != kCliDone)
    return exit;
  std::vector<CliResolvedField> fields;
  for (const CliFieldName& name : rows.fields) {
    CliResolvedField field;
    if (const int exit = CliDataResolve(c, "rows", table, name, &field); exit != kCliDone)
      return exit;
    fields.push_back(std::move(field));
  }
  CliValue list = CliValue::Array();
  const int exit = c.session.api() ? AskCliApiRows(c, table, fields, rows, &list)
                                   : AskCliTypedRows(c, table, fields, rows, &list);
  if (exit != kCliDone) return exit;
  result.Set("from", CliValue::Integer(rows.from));
  result.Set("rows", std::move(list));
  PrintCliDataResult(c, result);
  return kCliDone;
}

// The record verbs' table and values, resolved and typed: the body of a
// save from field values (54 or 55) after the table, each item its field's
// number and value. The table goes negated so that the answer brings the
// record's number.
int CliRecordValues(CliDataContext& c, const char* verb, const CliRecordArguments& args,
                    int16_t* table, CliValue* result, CliBytes* body) {
  if (const int exit = CliDataTable(c, verb, args.table, table, result); exit != kCliDone)
    return exit;
  body->clear();
  AppendCliInt16(body, -*table);
  std::vector<int16_t> given;
  for (const CliAssignment& a : args.values) {
    CliResolvedField field;
    std::string message;
    const int exit = c.structure.Resolve(*table, a.field, &field, &message);
    if (exit != kCliDone) {
      if (!message.empty())
        *c.run.err << "q7cli: " << verb << ": " << message << " (" << a.text << ")\n";
      return exit;
    }
    if (std::find(given.begin(), given.end(), field.field.number) != given.end())
      return CliDataUsage(c.run, verb, field.field.name + " is given twice");
    given.push_back(field.field.number);
    FieldValue value;
    if (!CliSavedFieldValue(a.value, field.field, &value, &message))
      return CliDataUsage(c.run, verb, message);
    AppendCliInt16(body, field.field.number);
    q7client::AppendFieldValueItem(body, value);
  }
  return kCliDone;
}

// The record number a save answers with.
int CliSavedRecord(CliDataContext& c, const char* verb, const Reply& reply, CliValue* result) {
  if (reply.data.size() != 4)
    return CliAnswerMisfit(c.run, verb,
                           "an answer of " + std::to_string(reply.data.size()) + " bytes, not 4");
  result->Set("record", CliValue::Integer(CliInt32At(reply.data.data())));
  return kCliDone;
}

// A number that names no record of the table, told as such.
bool CliRecordMissing(CliDataContext& c, const char* verb, int16_t table, int32_t record,
                      const Reply& reply) {
  if (reply.refused() || (reply.error != kCliRecordPastEnd && reply.error != kCliRecordDeleted &&
                          reply.error != kCliNoSuchRecord))
    return false;
  *c.run.err << "q7cli: " << verb << ": " << c.structure.TableName(table) << " has no record "
             << record << " (error " << reply.error << ")\n";
  return true;
}

// 3: the record becomes the table's selection, at its position, with the
// lock of this connection's process.
int CliSelectRecord(CliDataContext& c, const char* verb, int16_t table, int32_t record) {
  Reply reply;
  if (!c.session.Request(kCliLoadAndSelectRecordRequest, q7client::LoadRecordBody(record, table),
                         &reply))
    return CliSessionLost(c.run, c.session);
  if (CliRecordMissing(c, verb, table, record, reply)) return kCliServerError;
  if (const int exit = CheckCliReply(c.run, kCliLoadAndSelectRecordRequest, verb, reply);
      exit != kCliDone)
    return exit;
  if (reply.data.size() < 2)
    return CliAnswerMisfit(c.run, verb,
                           "a loaded record of " + std::to_string(reply.data.size()) + " bytes");
  if (CliInt16At(reply.data.data()) != 0) {
    *c.run.err << "q7cli: " << verb << ": record " << record << " of "
               << c.structure.TableName(table)
               << " is locked by another process: nothing was written\n";
    return kCliServerError;
  }
  return kCliDone;
}

int RunCliSave(CliDataContext& c, const std::vector<std::string>& args) {
  CliRecordArguments record;
  if (const int exit = CheckCliRecordArguments(c.run, "save", args, &record); exit != kCliDone)
    return exit;
  int16_t table = 0;
  CliValue result;
  CliBytes body;
  if (const int exit = CliRecordValues(c, "save", record, &table, &result, &body); exit != kCliDone)
    return exit;
  Reply reply;
  if (const int exit =
          AskCliServer(c.run, c.session, kCliSaveNewFieldValuesRequest, body, "save", &reply);
      exit != kCliDone)
    return exit;
  if (const int exit = CliSavedRecord(c, "save", reply, &result); exit != kCliDone) return exit;
  PrintCliDataResult(c, result);
  return kCliDone;
}

int RunCliUpdate(CliDataContext& c, const std::vector<std::string>& args) {
  CliRecordArguments record;
  if (const int exit = CheckCliRecordArguments(c.run, "update", args, &record); exit != kCliDone)
    return exit;
  int16_t table = 0;
  CliValue result;
  CliBytes body;
  if (const int exit = CliRecordValues(c, "update", record, &table, &result, &body);
      exit != kCliDone)
    return exit;
  if (const int exit = CliSelectRecord(c, "update", table, record.record); exit != kCliDone)
    return exit;
  Reply reply;
  int exit = AskCliServer(c.run, c.session, kCliSaveFieldValuesRequest, body, "update", &reply);
  if (exit == kCliDone) exit = CliSavedRecord(c, "update", reply, &result);
  // The lock goes whatever the save answered.
  Reply released;
  if (const int lost =
          AskCliServer(c.run, c.session, kCliReleaseRecordRequest,
                       q7client::LoadRecordBody(record.record, table), "update", &released);
      lost != kCliDone && exit == kCliDone)
    exit = lost;
  if (exit != kCliDone) return exit;
  PrintCliDataResult(c, result);
  return kCliDone;
}

int RunCliDelete(CliDataContext& c, const std::vector<std::string>& args) {
  CliRecordArguments record;
  if (const int exit = CheckCliRecordArguments(c.run, "delete", args, &record); exit != kCliDone)
    return exit;
  int16_t table = 0;
  CliValue result;
  if (const int exit = CliDataTable(c, "delete", record.table, &table, &result); exit != kCliDone)
    return exit;
  // A programming-interface connection deletes only a record of the
  // selection, at its position. Elsewhere a read-only load tells a deleted
  // record from a live one first: the server answers a delete of a number
  // whose record is gone as done.
  if (c.session.api()) {
    if (const int exit = CliSelectRecord(c, "delete", table, record.record); exit != kCliDone)
      return exit;
  } else {
    Reply load;
    if (!c.session.Request(kCliLoadRecordRequest,
                           q7client::LoadRecordBody(record.record, int16_t(-table)), &load))
      return CliSessionLost(c.run, c.session);
    if (CliRecordMissing(c, "delete", table, record.record, load)) return kCliServerError;
  }
  // The table negated keeps the selection.
  Reply reply;
  if (!c.session.Request(kCliDeleteRecordRequest,
                         q7client::LoadRecordBody(record.record, int16_t(-table)), &reply))
    return CliSessionLost(c.run, c.session);
  Reply released;
  if (c.session.api() &&
      !c.session.Request(kCliReleaseRecordRequest, q7client::LoadRecordBody(record.record, table),
                         &released))
    return CliSessionLost(c.run, c.session);
  if (CliRecordMissing(c, "delete", table, record.record, reply)) return kCliServerError;
  if (const int exit = CheckCliReply(c.run, kCliDeleteRecordRequest, "delete", reply);
      exit != kCliDone)
    return exit;
  // A record that another process holds is left in place with no error:
  // a read-only load tells whether it is gone.
  Reply load;
  if (!c.session.Request(kCliLoadRecordRequest,
                         q7client::LoadRecordBody(record.record, int16_t(-table)), &load))
    return CliSessionLost(c.run, c.session);
  if (load.error == 0 && !load.refused()) {
    *c.run.err << "q7cli: delete: record " << record.record << " of "
               << c.structure.TableName(table)
               << " is still there: another process holds it, and it was not deleted\n";
    return kCliServerError;
  }
  result.Set("record", CliValue::Integer(record.record));
  result.Set("deleted", CliValue::Bool(true));
  PrintCliDataResult(c, result);
  return kCliDone;
}

// ---- the chain ----

struct CliDataVerb {
  const char* verb;
  int (*run)(CliDataContext& c, const std::vector<std::string>& args);
};

const CliDataVerb kCliDataVerbs[] = {
    {"count", RunCliCount},   {"select-all", RunCliSelectAll},
    {"state", RunCliState},   {"query", RunCliQuery},
    {"sort", RunCliSort},     {"rows", RunCliRows},
    {"save", RunCliSave},     {"update", RunCliUpdate},
    {"delete", RunCliDelete},
};

const CliDataVerb* FindCliDataVerb(const std::string& verb) {
  for (const CliDataVerb& v : kCliDataVerbs)
    if (verb == v.verb) return &v;
  return nullptr;
}

int CheckCliDataStep(CliRun& run, const std::string& verb, const std::vector<std::string>& args) {
  if (verb == "count" || verb == "select-all") return CheckCliTableOnly(run, verb, args);
  if (verb == "state") return CheckCliState(run, args);
  if (verb == "query") {
    std::vector<CliCriterionText> lines;
    return CheckCliQuery(run, args, &lines);
  }
  if (verb == "sort") {
    std::vector<CliSortText> levels;
    return CheckCliSort(run, args, &levels);
  }
  if (verb == "save" || verb == "update" || verb == "delete") {
    CliRecordArguments record;
    return CheckCliRecordArguments(run, verb, args, &record);
  }
  CliRowsArguments rows;
  return CheckCliRows(run, args, &rows);
}

struct CliDataStep {
  const CliDataVerb* verb = nullptr;
  std::vector<std::string> args;
};

// Splits the command line at each "+" and checks every step.
int ParseCliDataSteps(CliRun& run, std::vector<CliDataStep>* steps) {
  std::vector<std::vector<std::string>> parts(1, {run.options.verb});
  for (const std::string& a : run.options.verbArguments) {
    if (a == kCliChainSeparator)
      parts.emplace_back();
    else
      parts.back().push_back(a);
  }
  for (const std::vector<std::string>& part : parts) {
    if (part.empty()) return CliUsageError(run, "a verb is missing after +");
    CliDataStep step;
    step.verb = FindCliDataVerb(part[0]);
    if (step.verb == nullptr)
      return CliUsageError(run, FindCliCommand(part[0]) != nullptr
                                    ? "only the data verbs (count, select-all, state, query, "
                                      "sort, rows, save, update, delete) chain with +, not " +
                                          part[0]
                                    : "unknown verb " + part[0] + " after +");
    step.args.assign(part.begin() + 1, part.end());
    if (const int exit = CheckCliDataStep(run, part[0], step.args); exit != kCliDone) return exit;
    steps->push_back(std::move(step));
  }
  return kCliDone;
}

}  // namespace

int RunDataVerbs(CliRun& run) {
  std::vector<CliDataStep> steps;
  if (const int exit = ParseCliDataSteps(run, &steps); exit != kCliDone) return exit;
  q7client::SessionOptions options = CliSessionOptions(run.options);
  for (const CliDataStep& step : steps) options.api |= step.verb->run == RunCliSort;
  bool connected = false;
  const int exit = WithCliServer(run, options, [&](ClientSession& session) {
    connected = true;
    CliValue tables;
    if (const int exit = AskCliTables(run, session, &tables); exit != kCliDone) return exit;
    std::vector<std::string> names;
    for (const CliValue& t : tables.items()) names.push_back(t.Find("name")->string());
    CliStructure structure(
        std::move(names), [&](int16_t table, std::vector<CliFieldDefinition>* fields) {
          Reply reply;
          if (const int exit = AskCliServer(run, session, kCliTableDefinitionRequest,
                                            CliTableBody(table), "fields", &reply);
              exit != kCliDone)
            return exit;
          std::string message;
          if (!TableFieldDefinitions(reply.data, fields, &message))
            return CliAnswerMisfit(run, "fields", message);
          return int(kCliDone);
        });
    CliDataContext context{run, session, structure};
    for (const CliDataStep& step : steps)
      if (const int exit = step.verb->run(context, step.args); exit != kCliDone) return exit;
    return int(kCliDone);
  });
  // A user may be refused the programming interface while a full client is
  // let in: say why this run asked for it.
  if (!connected && exit == kCliServerError && options.api && !run.options.api)
    *run.err << "q7cli: (a run that sorts connects through the programming interface)\n";
  return exit;
}

}  // namespace q7cli
