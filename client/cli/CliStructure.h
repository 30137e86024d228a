// The served structure as q7cli's data verbs see it: the tables by number
// and name (requests 51 and 99, read once), and each table's fields
// (request 50), read the first time a name needs them. Names are matched in
// any case; a number is taken as it is, so that the server's own answer
// tells of a table or field it does not have.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/cli/CliCriteria.h"
#include "client/cli/CliRequests.h"

namespace q7cli {

// A field once its name is resolved: the table it belongs to, its
// definition, and how the verbs label it ("Name", or "[Customers]Name" for
// a field of another table than the verb's).
struct CliResolvedField {
  int16_t table = 0;
  CliFieldDefinition field;
  std::string label;
};

class CliStructure {
 public:
  // Reads a table's fields; answers an exit code (CliExit), having told the
  // user of any failure itself.
  using FieldReader = std::function<int(int16_t table, std::vector<CliFieldDefinition>* fields)>;

  // `names` holds the tables' names, table 1 first.
  CliStructure(std::vector<std::string> names, FieldReader reader);

  const std::vector<std::string>& tableNames() const { return names_; }
  // The table of that name (any case) or number (any number from -32768 to
  // 32767). False, with a message, for a name no table has.
  bool FindTable(const std::string& nameOrNumber, int16_t* table, std::string* message) const;
  // The table's name, or "" for a number the structure does not have.
  std::string TableName(int16_t table) const;

  // Resolves FIELD or [TABLE]FIELD, within `table` when no table is
  // written. Answers kCliDone; kCliServerError with *message when there is
  // no such table or field; or the reader's failure (told already, no
  // message). A field number is checked against the table's fields too:
  // its type decides how values are read and written.
  int Resolve(int16_t table, const CliFieldName& name, CliResolvedField* field,
              std::string* message);

 private:
  int Fields(int16_t table, const std::vector<CliFieldDefinition>** fields);

  std::vector<std::string> names_;
  FieldReader reader_;
  std::map<int16_t, std::vector<CliFieldDefinition>> fields_;
};

// Names match in any case (ASCII letters).
bool CliNamesEqual(const std::string& a, const std::string& b);

}  // namespace q7cli
