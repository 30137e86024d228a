/*
 * Turns the table and field names typed by a user into numbers and definitions. Resolve finds the
 * table with FindTable, gets its fields through Fields, then searches them by number or name.
 * Field lists are kept per table, so the reader is called again for a table only if its earlier
 * read failed.
 */
#include "client/cli/CliStructure.h"

#include <cctype>
#include <utility>

#include "client/cli/CliVerbSupport.h"

namespace q7cli {

// Bytes are compared one by one; the cast to unsigned char is needed because std::tolower is
// undefined for negative char values.
bool CliNamesEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

CliStructure::CliStructure(std::vector<std::string> names, FieldReader reader)
    : names_(std::move(names)), reader_(std::move(reader)) {}

bool CliStructure::FindTable(const std::string& nameOrNumber, int16_t* table,
                             std::string* message) const {
  long number = 0;
  // Numbers are tried first, so a table whose name is all digits can't be reached by that name. A
  // number passes even when names_ has no such entry.
  if (ParseCliInteger(nameOrNumber, -32768, 32767, &number)) {
    *table = int16_t(number);
    return true;
  }
  for (size_t t = 0; t < names_.size(); ++t) {
    if (CliNamesEqual(names_[t], nameOrNumber)) {
      *table = int16_t(t + 1);
      return true;
    }
  }
  *message = "no table named " + nameOrNumber;
  return false;
}

std::string CliStructure::TableName(int16_t table) const {
  return table >= 1 && size_t(table) <= names_.size() ? names_[size_t(table) - 1] : std::string();
}

int CliStructure::Fields(int16_t table, const std::vector<CliFieldDefinition>** fields) {
  auto it = fields_.find(table);
  if (it == fields_.end()) {
    std::vector<CliFieldDefinition> read;
    // A failed read leaves nothing in the map, so the next call asks the reader again.
    if (const int exit = reader_(table, &read); exit != kCliDone) return exit;
    it = fields_.emplace(table, std::move(read)).first;
  }
  *fields = &it->second;
  return kCliDone;
}

int CliStructure::Resolve(int16_t table, const CliFieldName& name, CliResolvedField* field,
                          std::string* message) {
  message->clear();
  int16_t fieldTable = table;
  if (!name.table.empty() && !FindTable(name.table, &fieldTable, message)) return kCliServerError;
  const std::vector<CliFieldDefinition>* fields = nullptr;
  if (const int exit = Fields(fieldTable, &fields); exit != kCliDone) return exit;
  long number = 0;
  const bool byNumber = ParseCliInteger(name.field, -32768, 32767, &number);
  for (const CliFieldDefinition& d : *fields) {
    if (byNumber ? d.number == number : CliNamesEqual(d.name, name.field)) {
      field->table = fieldTable;
      field->field = d;
      // With verb table 1, field Name of table 2 called Customers is labelled "[Customers]Name";
      // in table 1 it is just "Name".
      field->label = fieldTable == table ? d.name : "[" + TableName(fieldTable) + "]" + d.name;
      return kCliDone;
    }
  }
  const std::string tableName = TableName(fieldTable);
  *message = (byNumber ? "no field " : "no field named ") + name.field + " in " +
             (tableName.empty() ? "table " + std::to_string(fieldTable) : tableName);
  return kCliServerError;
}

}  // namespace q7cli
