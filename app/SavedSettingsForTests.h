// Test support: the saved settings of an export, written by hand in the
// settings' saved form, for the tests that run EXPORT DATA in the real
// server. Header only: linked into tests alone.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace apptest {

// One saved column: a field of the table, its kind and width.
struct SavedColumn {
  int field;
  int kind;
  int width;
};

// The saved settings of an export of a table written by hand in the
// settings' saved form: the format, every record, the columns in order,
// space pads, the field delimiter and CR, no document path.
inline std::string SavedExport(UInt8 format, int table, const std::vector<SavedColumn>& columns,
                               int fieldDelimiter = 9, int platform = 1,
                               const std::string& xmlEncoding = "UTF-8") {
  std::string out;
  auto byte = [&](int v) { out += char(v); };
  auto word = [&](int v) {
    byte((v >> 8) & 0xFF);
    byte(v & 0xFF);
  };
  auto longword = [&](long v) {
    word(int((v >> 16) & 0xFFFF));
    word(int(v & 0xFFFF));
  };
  auto text = [&](const std::string& t) {
    longword(long(t.size()));
    if (t.empty()) return;
    longword(0);  // Mac Roman
    out += t;
    byte(0);
  };
  longword(0xF0010805L);
  word(2);
  byte(1);
  word(table);
  byte(format);
  word(0);
  word(1);
  byte(2);
  for (const int first : {32, 32, 32, fieldDelimiter, 13, 0}) {
    byte(first);
    byte(0);
    byte(0);
    byte(0);
  }
  // extra 1, platform, convert, use form, extra 2, extra 3, all records,
  // advanced, create table, title text, column titles, line numbers.
  for (const int flag : {0, platform, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0}) byte(flag);
  longword(1);
  text("");
  byte(0);
  word(0);
  text("");
  longword(0);  // the document path (a Unicode string value), empty
  byte(format == 6 ? 1 : 0);
  if (format == 6) {
    text(xmlEncoding);
    for (const int flag : {1, 1, 0, 0, 0}) byte(flag);
    text("");
    for (const int flag : {0, 0, 0}) byte(flag);
    text("");
    byte(0);
    byte(0);
    text("");
  }
  word(int(columns.size()));
  for (const SavedColumn& c : columns) {
    word(table);
    word(c.field);
    byte(c.kind);
    word(c.width);
    text("");
    word(0);
  }
  return out;
}

// [Products] (table 3): its four fields, the numbers without a width.
inline std::string SavedProductsExport(UInt8 format) {
  return SavedExport(format, 3, {{1, 0, 10}, {2, 0, 40}, {3, 1, 0}, {4, 8, 0}});
}

}  // namespace apptest
