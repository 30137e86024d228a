// The markers of an SQL statement a method runs. A method may name a
// variable or a field between "<<" and ">>" in its statement text; each such
// marker is cut out of the text, replaced by the "?" of an input parameter
// and bound to the driver as a parameter, so a value never becomes part of
// the SQL (a quote inside it changes nothing). Markers inside a quoted SQL
// literal are left as they stand: their "<<" and ">>" reach the driver.
//
// What a marker names:
//   <<[Table]Field>>  a field of the open structure, looked up by name;
//   <<$name>>         a local variable of the method that runs the statement;
//   <<<>name>>        an interprocess variable;
//   <<name>>          a process variable.
// The parse works on the method's own (Mac Roman) text; the driver receives
// the output text as UTF-8.
#pragma once

#include <string>
#include <vector>

#include "language/core/VariableRef.h"
#include "platform/MacTypes.h"

namespace server::odbc {

struct SqlMarker {
  enum Kind : SInt16 { kField = 0, kVariable = 1 };
  SInt16 kind = kVariable;
  // kField: the table and field numbers.
  SInt16 table = 0;
  SInt16 field = 0;
  // kVariable: the whole variable (both indexes -1), its scope, and for a
  // local the call-chain key of the run whose locals it means.
  VariableRef variable;
};

// One statement's parse, made for one execution.
struct SqlStatementParse {
  std::string inputText;           // the statement as the method passed it
  std::string outputText;          // each marker replaced by "?"
  std::vector<SqlMarker> markers;  // in text order
  size_t markersUsed = 0;          // markers already turned into parameter bindings

  SInt16 MarkerCount() const { return SInt16(markers.size()); }
};

// Cuts `parse->inputText` into pieces at its quotes and replaces every marker
// outside quoted literals; `localKey` is the call-chain key that "$" markers
// keep. False when a field marker names a table or field that does not
// exist (the statement then fails with 9912); the parse is then incomplete.
[[nodiscard]] bool ParseStatementMarkers(SqlStatementParse* parse, SInt32 localKey);

// Cuts `text` at every occurrence of the delimiter: the delimiters are
// pieces of their own, empty pieces are dropped.
std::vector<std::string> SplitAtDelimiter(const std::string& text, char delimiter);
// The pieces joined without a separator.
std::string JoinPieces(const std::vector<std::string>& pieces);
// Records a marker's name at the end of the chain; false for a field
// reference that names no field.
[[nodiscard]] bool AddMarkerNode(SqlStatementParse* parse, const std::string& name,
                                 SInt32 localKey);

// The output text as the driver receives it: UTF-8, zero-terminated.
std::string GetParsedStatementText(const SqlStatementParse& parse);

}  // namespace server::odbc
