/*
 * Turns the markers of a statement into parameters. ParseStatementMarkers cuts the text at its
 * single quotes, puts a "?" for each complete marker outside them and has AddMarkerNode append
 * what the marker names, so the list follows the order of the inserted "?". Field names are
 * resolved at once against the open structure, while variable names are just recorded with their
 * scope.
 */
#include "server/services/odbc/SqlStatementParse.h"

#include <algorithm>
#include <cstring>

#include "engine/structure/TableStructureList.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/VariableAccess.h"
#include "server/services/odbc/OdbcText.h"

namespace server::odbc {

namespace {

// Writes a length byte and the characters, cutting what exceeds the limit. The caller provides
// limit + 1 bytes, and the limit may be at most 255 to fit the length byte.
void ToPString(const std::string& text, size_t limit, UInt8* out) {
  const size_t n = std::min(text.size(), limit);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

// "[Table]Field": the numbers, 0 for a part that names nothing.
void FindMarkerField(const std::string& name, SInt16* table, SInt16* field) {
  *table = 0;
  *field = 0;
  const size_t close = name.find(']');
  if (close == std::string::npos) return;
  Str255 tableName, fieldName;
  // For "[T]F" the bracket closes at 2: the table name is the one character at 1, the field name
  // starts at 3.
  ToPString(name.substr(1, close - 1), 255, tableName);
  ToPString(name.substr(close + 1), 255, fieldName);
  *table = language::FindTableNamed(tableName, language::NameMatch::kLast);
  if (*table == 0) return;
  *field = language::FindStructureField(OpenTableStructures().Structure(*table), fieldName,
                                        language::NameMatch::kLast);
}

}  // namespace

std::vector<std::string> SplitAtDelimiter(const std::string& text, char delimiter) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < text.size()) {
    const size_t at = text.find(delimiter, start);
    if (at == std::string::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    if (at > start) pieces.push_back(text.substr(start, at - start));
    pieces.emplace_back(1, delimiter);
    // A delimiter at the very end puts start at the text's size, and the loop ends without an
    // empty piece.
    start = at + 1;
  }
  return pieces;
}

std::string JoinPieces(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces) out += piece;
  return out;
}

bool AddMarkerNode(SqlStatementParse* parse, const std::string& name, SInt32 localKey) {
  SqlMarker marker;
  if (!name.empty() && name[0] == '[') {
    marker.kind = SqlMarker::kField;
    FindMarkerField(name, &marker.table, &marker.field);
    if (marker.table == 0 || marker.field == 0) return false;
  } else {
    marker.kind = SqlMarker::kVariable;
    std::string bare = name;
    if (!bare.empty() && bare[0] == '$') {
      marker.variable.scope = kLocalScope;
      marker.variable.callNumber = localKey;
      bare.erase(0, 1);
    } else if (bare.compare(0, 2, "<>") == 0) {
      marker.variable.scope = kInterprocessScope;
      bare.erase(0, 2);
    } else {
      marker.variable.scope = kProcessScope;
    }
    ToPString(bare, 31, marker.variable.name);
  }
  parse->markers.push_back(marker);
  return true;
}

bool ParseStatementMarkers(SqlStatementParse* parse, SInt32 localKey) {
  parse->markers.clear();
  parse->markersUsed = 0;
  if (parse->inputText.find("<<") == std::string::npos) {
    parse->outputText = parse->inputText;
    return true;
  }
  std::vector<std::string> pieces = SplitAtDelimiter(parse->inputText, '\'');
  bool insideQuotes = false;
  for (std::string& piece : pieces) {
    // No piece is empty, so its first character can be read, and one that starts with a quote is
    // that quote alone.
    if (piece[0] == '\'') {
      insideQuotes = !insideQuotes;
      continue;
    }
    if (insideQuotes) continue;
    for (;;) {
      const size_t open = piece.find("<<");
      if (open == std::string::npos) break;
      // In "<<<>ab>>" the search starts at 2 and passes the single ">" at 3; it stops at 6, which
      // leaves "<>ab" as the name.
      const size_t close = piece.find(">>", open + 2);
      if (close == std::string::npos) break;
      if (!AddMarkerNode(parse, piece.substr(open + 2, close - open - 2), localKey)) return false;
      piece = piece.substr(0, open) + "?" + piece.substr(close + 2);
    }
  }
  parse->outputText = JoinPieces(pieces);
  return true;
}

std::string GetParsedStatementText(const SqlStatementParse& parse) {
  return OdbcMacRomanToUtf8(parse.outputText);
}

}  // namespace server::odbc
