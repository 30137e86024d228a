// The fixture of the subform tests: a People window over the real engine
// whose subform lists the subrecords of People's subtable Lines, or the
// People selection. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/SubformListContext.h"
#include "forms/entry/ui/VFormObject_Subform.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormResources.h"
#include "language/core/StructureLookups.h"
#include "language/core/TableFormRefs.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"

namespace forms::test {

constexpr SInt16 kRowsFormId = 5101;
constexpr SInt16 kPeopleListFormId = 5102;
// The entry's band markers, as the list forms read them.
constexpr SInt32 kEntryMarkers = 222;

// People's current record holds the subrecords "a", "b" and "c" in Lines,
// whose form "Rows" (bands: header 0, rows of 10, a break band of 10 and a
// footer of 10 below it) logs each row it is drawn for. People has a form
// "PList" of its own, its current output form.
class SubformFixture : public EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    for (const char* item : {"a", "b", "c"}) {
      RecordBuffer* sub = AddSubrecord(*Current(), recordtest::kLines);
      ASSERT_NE(sub, nullptr);
      SetItem(sub, item);
    }
    const SInt16 rowsMethod = language::test::StorePackMethod(
        {"If (FORM EVENT=8)", "<>vLog:=<>vLog+\"R\"+[People]Lines'Item+\";\"", "End if"});
    AddListForm(Lines().formList, "Rows", kRowsFormId, rowsMethod, {20, 0, 10, 10});
    AddListForm(Structure()->formList, "PList", kPeopleListFormId, 0, {40, 0, 10, 20});
    language::TableFormRef* output = language::TableOutputForm(*GetTableState(table_));
    output->formId = kPeopleListFormId;
    std::memcpy(output->name, "\005PList", 6);
  }

  TableStructure& Lines() { return *Structure()->Subtable(recordtest::kLines); }
  static void SetItem(RecordBuffer* sub, const std::string& text) {
    FieldValue v;
    v.alpha[0] = UInt8(text.size());
    std::memcpy(v.alpha + 1, text.data(), text.size());
    ASSERT_EQ(SetRecordFieldValue(*OpenTableStructures().Structure(1)->Subtable(recordtest::kLines),
                                  *sub, recordtest::kLineName, v),
              noErr);
  }
  std::string Items() {
    std::string out;
    RecordBuffer* first = nullptr;
    EXPECT_EQ(GetSubrecordList(*Current(), recordtest::kLines, &first), noErr);
    for (RecordBuffer* r = first; r != nullptr; r = r->NextSubrecord()) {
      FieldValue v;
      EXPECT_EQ(GetRecordFieldValue(Lines(), *r, recordtest::kLineName, &v), noErr);
      out += std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]) + ";";
    }
    return out;
  }
  SubtableState& LinesState() {
    TableState& state = *GetTableState(table_);
    if (state.subtables.size() < size_t(recordtest::kLines))
      state.subtables.resize(size_t(recordtest::kLines));
    return state.subtables[recordtest::kLines - 1];
  }

  // A compact form of one variable under `id`, entered in `list` under
  // `name` with the form method and the markers {footer, header, detail,
  // break}.
  static void AddListForm(std::vector<UInt8>& list, const char* name, SInt16 id, SInt16 method,
                          std::vector<SInt16> markers) {
    const Bytes form = FormHead(1).Append(VariableItem("vRow", 0, 12, 0, "", 0, 8, 3, 0)).Step(0);
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(form.b.data(), &h, Size(form.b.size())), noErr);
    AddPseudoResource(h, kFormResourceType, id);
    const size_t count =
        list.size() < size_t(language::kFormListHeaderSize)
            ? 0
            : (list.size() - language::kFormListHeaderSize) / size_t(language::kFormListEntrySize);
    list.resize(
        size_t(language::kFormListHeaderSize) + (count + 1) * size_t(language::kFormListEntrySize),
        0);
    platform::WriteBE16(list.data(), UInt16(count + 1));
    UInt8* entry =
        list.data() + language::kFormListHeaderSize + count * size_t(language::kFormListEntrySize);
    entry[0] = UInt8(std::strlen(name));
    std::memcpy(entry + 1, name, entry[0]);
    platform::WriteBE16(entry + 32, UInt16(id));
    platform::WriteBE16(entry + 40, UInt16(method));
    for (size_t m = 0; m < 4; ++m)
      platform::WriteBE16(entry + kEntryMarkers + 2 * m, UInt16(markers[m]));
  }

  // A People window whose page 1 holds one subform at (10, 10) - (70, 110)
  // with the source, list form name and flags given.
  saisierec* ShowSubform(SInt16 source, const char* listForm, UInt8 flags = 0x0A) {
    FormObjectFactory().makers[size_t(FormObjectClass::kSubform)] = MakeSubformObject;
    saisierec* c =
        NewFormContext(Structure(), {{}, {{"Sub", 10, 10, 70, 110, kSubformObject}}}, false, ~0u);
    Handle record = FormRecord::PageFirst(c->form, 1);
    SubformObjectRecord::source::Set(record, source);
    Str255 name;
    name[0] = UInt8(std::strlen(listForm));
    std::memcpy(name + 1, listForm, name[0]);
    SubformObjectRecord::listFormName::Set(record, name);
    SubformObjectRecord::subformFlags::Set(record, flags);
    SubformObjectRecord::selectionMode::Set(record, 1);
    ShowFormWindow(c, false, false, 200, 100);
    // The window the handler draws on its update.
    c->windowRef = c->GetOwnerFrame()->GetWindowRef();
    return c;
  }
  static VFormObject_Subform* SubformOf(saisierec* c) {
    return dynamic_cast<VFormObject_Subform*>(
        VFormObject::OfRecord(FormRecord::PageFirst(c->form, 1)));
  }
  static sousrec* ListOf(saisierec* c) { return dynamic_cast<sousrec*>(SubformOf(c)->listContext); }
  // The subform attached as its page loads, then drawn whole in its window.
  static void AttachAndDraw(saisierec* c) {
    SubformOf(c)->CallResetForRecord(false);
    SubformOf(c)->AttachInWindow(0);
    if (SubformOf(c)->listContext == nullptr) return;
    SetPortWindowPort(c->windowRef);
    SubformOf(c)->Draw(nullptr, false);
  }
};

}  // namespace forms::test
