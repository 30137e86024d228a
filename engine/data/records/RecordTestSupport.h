// Table structures for the record tests: one field of every type, a subtable
// with a nested subtable, built through the structure's own calls.
#pragma once

#include <memory>
#include <string>

#include "engine/structure/TableStructure.h"

namespace recordtest {

// Fields 1-12: alpha(20) real text picture date boolean integer longint time
// int64 BLOB, subtable "Lines" (alpha(10), longint, subtable "Notes" (text)).
enum : SInt16 {
  kAlpha = 1,
  kReal,
  kText,
  kPicture,
  kDate,
  kBoolean,
  kInteger,
  kLongint,
  kTime,
  kWide,
  kBlob,
  kLines,
};
enum : SInt16 { kLineName = 1, kLineCount, kLineNotes };
enum : SInt16 { kNoteText = 1 };

inline std::unique_ptr<TableStructure> EveryTypeTable(SInt16 tableNumber) {
  auto t = std::make_unique<TableStructure>();
  t->AddField("Name", kFieldAlpha);
  t->Field(kAlpha).SetAlphaLength(20);
  t->AddField("Amount", kFieldReal);
  t->AddField("Notes", kFieldText);
  t->AddField("Photo", kFieldPicture);
  t->AddField("Born", kFieldDate);
  t->AddField("Active", kFieldBoolean);
  t->AddField("Small", kFieldInteger);
  t->AddField("Count", kFieldLongint);
  t->AddField("At", kFieldTime);
  t->AddField("Big", kFieldInteger64);
  t->AddField("Data", kFieldBlob);
  t->AddField("Lines", kFieldSubtable);
  auto lines = std::make_unique<TableStructure>();
  lines->AddField("Item", kFieldAlpha);
  lines->Field(kLineName).SetAlphaLength(10);
  lines->AddField("Qty", kFieldLongint);
  lines->AddField("Sub", kFieldSubtable);
  auto notes = std::make_unique<TableStructure>();
  notes->AddField("Remark", kFieldText);
  lines->SetSubtable(kLineNotes, std::move(notes));
  t->SetSubtable(kLines, std::move(lines));
  t->SetTableNumber(tableNumber);
  return t;
}

// Six fields: alpha(30), longint, real, date, boolean, text.
inline std::unique_ptr<TableStructure> SixFieldTable(SInt16 tableNumber) {
  auto t = std::make_unique<TableStructure>();
  t->AddField("Name", kFieldAlpha);
  t->Field(1).SetAlphaLength(30);
  t->AddField("Id", kFieldLongint);
  t->AddField("Price", kFieldReal);
  t->AddField("Day", kFieldDate);
  t->AddField("Flag", kFieldBoolean);
  t->AddField("Memo", kFieldText);
  t->SetTableNumber(tableNumber);
  return t;
}

}  // namespace recordtest
