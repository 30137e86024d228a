// The field references, query criteria and sort orders of q7cli's data
// verbs, read from the command line before anything is sent.
//
// A field is written by its name (any case) or its number, a field of the
// verb's table; `[TABLE]FIELD` names a field of another table (TABLE too by
// name or number), which the server reaches through the relations.
//
// The criteria of `query` are one argument in a small syntax of q7cli's own:
//   FIELD OP VALUE [JOIN FIELD OP VALUE]...
//   OP    = equal, # not equal, > >= < <=
//   JOIN  & and, | or, # except
// The lines combine strictly from left to right, as the server reads them:
// a | b & c is (a | b) & c. Spaces around the parts are free; a field name
// runs up to its comparison, so it may hold spaces (a field whose name holds
// = # < > & or | is written by its number). VALUE is written as q7cli's
// values are (CliValues.h) and must suit the field's type: "text" in quotes
// for alpha and text fields (at most 80 bytes; @ is the wildcard, a final @
// "begins with"), a number for real and integer fields, !YYYY-MM-DD! for
// dates, ?H:MM:SS? for times, true or false for booleans. Pictures, BLOBs
// and subtables are not compared.
//
// The syntax is checked first (ParseCliCriteria), without the structure;
// the names and the values are checked against the fields once the verb
// has read them from the server (CliCriterionValue).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/DataRequests.h"
#include "client/cli/CliRequests.h"

namespace q7cli {

// A field as written: `table` empty for a field of the verb's table.
struct CliFieldName {
  std::string table;
  std::string field;
  bool operator==(const CliFieldName&) const = default;
};
// "FIELD" or "[TABLE]FIELD", spaces around the parts ignored. False, with
// a message, for an empty name or a bracket left open.
bool ParseCliFieldName(std::string_view text, CliFieldName* name, std::string* message);

// One line of the criteria as written; `comparison` and `conjunction` hold
// the wire's codes (q7client::kCompare..., q7client::kJoin...; the first
// line's conjunction is kJoinAnd). `value` is the value's text as written,
// quotes included.
struct CliCriterionText {
  CliFieldName field;
  uint8_t comparison = q7client::kCompareEqual;
  std::string value;
  uint8_t conjunction = q7client::kJoinAnd;
  bool operator==(const CliCriterionText&) const = default;
};
// False, with a message that shows where the text goes wrong, for criteria
// that do not follow the syntax or hold more lines than a query may
// (q7client::kMaxCriterionLines).
bool ParseCliCriteria(std::string_view text, std::vector<CliCriterionText>* lines,
                      std::string* message);

// The value of a criterion for `field`, typed by the field. False, with a
// message naming the field, when the text is no value of the field's type
// or the field's type is not compared.
bool CliCriterionValue(std::string_view text, const CliFieldDefinition& field,
                       q7client::FieldValue* value, std::string* message);

// The value a save gives `field`, typed by the field as a query's is. False,
// with a message naming the field and the value, when the text is no value
// of the field's type, is longer than the field holds (an alpha field's
// length, 32767 bytes for a text), or the field is a picture, a BLOB or a
// subtable, which q7cli does not write.
bool CliSavedFieldValue(std::string_view text, const CliFieldDefinition& field,
                        q7client::FieldValue* value, std::string* message);

// One level of a sort as written.
struct CliSortText {
  CliFieldName field;
  bool descending = false;
  bool operator==(const CliSortText&) const = default;
};
// The sort order of `sort`: FIELD [>|<]..., each field followed by > for
// ascending (the default) or < for descending, as an argument of its own or
// at the end of the field's ("Name<"). False, with a message, for no field,
// a direction with no field before it, or more levels than a sort takes.
bool ParseCliSortOrder(const std::vector<std::string>& args, std::vector<CliSortText>* levels,
                       std::string* message);

}  // namespace q7cli
