// Hand-built forms for the tests of the form run time: records linked into
// pages without the compact reader. Header only: linked into tests alone.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "forms/runtime/FormRecords.h"
#include "platform/Memory.h"

namespace forms::test {

inline void SetName(Handle record, const std::string& name) {
  Str255 p;
  p[0] = UInt8(name.size());
  std::memcpy(p + 1, name.data(), name.size());
  FormObjectRecord::name::Set(record, p);
}
inline std::string NameOf(Handle record) {
  Str255 name;
  FormObjectRecord::name::Get(record, name);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// One object of a hand-built form.
struct Obj {
  std::string name;
  SInt16 top = 0, left = 0, bottom = 10, right = 10;
  UInt8 kind = kRectObject;
  UInt8 displayKind = 0;
  // A field's or variable's method and event mask words.
  SInt16 methodId = 0;
  UInt32 mask1 = 0, mask2 = 0;
};

// Builds a form record whose page i (0 first) holds pages[i], linked in
// order, with the page table set; page 0 is the shared page.
inline Handle BuildForm(const std::vector<std::vector<Obj>>& pages) {
  Handle form = NewFormRecord();
  SetHandleSize(form, Size(FormRecord::kPageTableOffset + kFormPageEntryBytes * pages.size()));
  std::memset(*form + FormRecord::kPageTableOffset, 0, kFormPageEntryBytes * pages.size());
  FormRecord::pageCount::Set(form, SInt16(pages.size() - 1));
  for (size_t p = 0; p < pages.size(); ++p) {
    Handle previous = nullptr;
    for (const Obj& o : pages[p]) {
      Handle r = o.kind == kVariableObject  ? NewVariableObjectRecord()
                 : o.kind == kFieldObject   ? NewFieldObjectRecord()
                 : o.kind == kSubformObject ? NewSubformObjectRecord()
                                            : NewRectObjectRecord();
      FormObjectRecord::kind::Set(r, o.kind);
      SetName(r, o.name);
      FormObjectRecord::SetRect(r, Rect{o.top, o.left, o.bottom, o.right});
      if (o.kind == kVariableObject) {
        VariableObjectRecord::displayKind::Set(r, o.displayKind);
        VariableObjectRecord::methodId::Set(r, o.methodId);
        VariableObjectRecord::eventMask1::Set(r, o.mask1);
        VariableObjectRecord::eventMask2::Set(r, o.mask2);
      } else if (o.kind == kFieldObject) {
        FieldObjectRecord::methodId::Set(r, o.methodId);
        FieldObjectRecord::eventMask1::Set(r, o.mask1);
        FieldObjectRecord::eventMask2::Set(r, o.mask2);
      }
      if (previous == nullptr)
        FormRecord::SetPageFirst(form, SInt32(p), r);
      else
        FormObjectRecord::next::Set(previous, r);
      FormRecord::SetPageLast(form, SInt32(p), r);
      previous = r;
    }
  }
  return form;
}

}  // namespace forms::test
