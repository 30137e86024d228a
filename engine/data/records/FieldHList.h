// Field lists for structure choosers: the fields of one table appended to a
// hierarchical list, one item each, optionally only those of some field types
// and, for a table registered under display names, in the registered order and
// numbering. The list itself belongs to the interface layer; this module sees
// it only through FieldHListTarget, so it builds and is tested without it.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

class TableStructure;

// One field item as the list receives it.
struct FieldHListItem {
  std::string text;      // the field's (display) name, at most 31 characters
  SInt32 reference = 0;  // field number, or position in the registered field list
  SInt16 key = 0;        // the reference's low 16 bits, as the list keeps it
  SInt32 data = 0;       // the field's type code (for the list's type icons)
};

// The hierarchical list being filled.
class FieldHListTarget {
 public:
  virtual ~FieldHListTarget() = default;
  // Appends a top-level item after the last one; false when memory is short.
  virtual bool AppendItem(const FieldHListItem& item) = 0;
};

struct FieldHListOptions {
  // Field type codes to list; empty lists every field.
  std::vector<UInt8> types;
  // Display-name registration list (0 or 1) whose field list and names the
  // items follow; -1 uses the structure's own numbers and names.
  SInt16 registrationList = -1;
};

// Appends the table's fields that pass the options, in field order (or the
// registered display order). *appended (when given) counts the items added;
// memFullErr when the list could not take one (the items before it stay).
[[nodiscard]] OSErr FillFieldHList(const TableStructure& table, FieldHListTarget& list,
                                   const FieldHListOptions& options, SInt32* appended = nullptr);
