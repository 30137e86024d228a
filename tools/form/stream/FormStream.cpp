#include "tools/form/stream/FormStream.h"

#include <algorithm>

#include "forms/layout/EditableObject.h"
#include "forms/layout/IFFFile.h"
#include "forms/layout/LayoutChunkBody.h"
#include "forms/layout/LayoutEditor.h"
#include "forms/layout/LayoutObject.h"
#include "forms/layout/LayoutStream.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace toolsform {

namespace {

using forms::ChunkBodyWriter;

// The compact reader's form record (NewFormRecord): every form event but
// 14 and 15 on.
constexpr SInt32 kCompactFormEventMask = 0x1EBD3FFF;
// FLAG item 4's sizing mode that leaves the auto flags as they are (off).
constexpr UInt8 kKeepSizingFlags = 3;

SInt32 PutChunk(forms::IFFGroupContext* context, OSType id, const ChunkBodyWriter& body) {
  return forms::IFFWriteChunk(context, SInt32(id), SInt32(body.Data().size()),
                              body.Data().empty() ? nullptr : body.Data().data());
}

// Vers, FLAG and PAG# in the stream's order.
SInt32 PutFormChunks(forms::IFFGroupContext* layo, platform::ByteOrder order, SInt16 pages) {
  ChunkBodyWriter version(order);
  version.Word(kWrittenStreamVersion);
  if (SInt32 err = PutChunk(layo, MakeOSType("Vers"), version); err != 0) return err;
  // Items 1 to 4: option A, the mask, the six sizes, the sizing mode and
  // the fixed flags. The form's name, look and full mask are left out, as
  // the compact format has no place for them.
  ChunkBodyWriter flags(order);
  flags.Byte(0);
  flags.Long(kCompactFormEventMask);
  for (SInt16 size : {SInt16(0), SInt16(32767), SInt16(0), SInt16(32767), SInt16(-1), SInt16(-1)})
    flags.Word(size);
  flags.Bytes({kKeepSizingFlags, 0, 0});
  if (SInt32 err = PutChunk(layo, MakeOSType("FLAG"), flags); err != 0) return err;
  ChunkBodyWriter count(order);
  count.Word(pages);
  return PutChunk(layo, MakeOSType("PAG#"), count);
}

SInt32 PutPages(forms::IFFGroupContext* layo, forms::LayoutEditor& editor, SInt16 pages) {
  const ChunkBodyWriter none(platform::kBigEndianOrder);
  // Page 0, the objects every page shows: a compact form has none.
  if (SInt32 err = PutChunk(layo, MakeOSType("PAGE"), none); err != 0) return err;
  forms::LayoutWriteState state;
  for (SInt16 page = 1; page <= pages; ++page) {
    for (forms::LayoutObject* o = editor.GetPageObjects(page); o != nullptr; o = o->GetNext())
      if (SInt32 err = o->WriteToIFF(state, layo); err != 0) return err;
    if (SInt32 err = PutChunk(layo, MakeOSType("PAGE"), none); err != 0) return err;
  }
  return 0;
}

SInt32 CountObjects(const forms::LayoutObject* o) {
  SInt32 n = 0;
  for (; o != nullptr; o = o->GetNext()) {
    ++n;
    if (o->IsGroup()) n += CountObjects(o->GetFirstChild());
  }
  return n;
}

SInt32 CountObjects(const std::vector<FormObjectText>& list) {
  SInt32 n = 0;
  for (const FormObjectText& o : list) n += 1 + CountObjects(o.members);
  return n;
}

// What the compact bytes have no place for, given to the objects read back
// from them (in the text's order, group members after their group). Each
// variable takes its whole name (the compact item cut it at 11
// characters), and its object is named after it, as the dialogs find
// objects by name (an object's rectangle, say). Each object takes its
// border style as its look option, which its chunk stores and its run-time
// record keeps as its border style.
void TakeStreamProperties(forms::LayoutObject* o, const std::vector<FormObjectText>& list) {
  for (const FormObjectText& text : list) {
    if (o == nullptr) return;
    if (text.borderStyle != 0) o->SetLookOption(text.borderStyle);
    if (auto* editable = dynamic_cast<forms::EditableObject*>(o)) {
      editable->draggable = text.draggable ? 1 : 0;
      editable->droppable = text.droppable ? 1 : 0;
      if (text.hasEvents) editable->SetEventMask(text.events[0], text.events[1]);
    }
    if (text.kind == kItemVariable)
      if (auto* variable = dynamic_cast<forms::VarObject*>(o)) {
        Str255 name;
        name[0] = UInt8(std::min(text.name.size(), kStreamVariableNameLimit));
        std::copy_n(text.name.begin(), name[0], name + 1);
        if (text.name.size() > kCompactVariableNameLimit) variable->SetVariableName(name);
        variable->SetName(name);
      }
    if (o->IsGroup()) TakeStreamProperties(o->GetFirstChild(), text.members);
    o = o->GetNext();
  }
}

// The first object of a kind in a list, or null.
const FormObjectText* FirstOfKind(const std::vector<FormObjectText>& list, UInt8 kind) {
  for (const FormObjectText& o : list) {
    if (o.kind == kind) return &o;
    if (const FormObjectText* inner = FirstOfKind(o.members, kind)) return inner;
  }
  return nullptr;
}

}  // namespace

bool WriteStreamForm(const FormText& form, std::vector<UInt8>* out, std::string* error) {
  out->clear();
  // The layout object reads a compact subform item at other offsets than
  // the form reader: it would lose the subform's settings.
  for (const auto& page : form.pages) {
    if (const FormObjectText* subform = FirstOfKind(page, kItemSubform)) {
      *error = "line " + std::to_string(subform->line) +
               ": a subform cannot be stored in a stream form yet (format compact keeps it)";
      return false;
    }
    // A list box's chunks are written by its layout object (VLayoutGrid,
    // through its grid view), which only a program that starts the
    // framework and installs the list box makers has (q7sample); without
    // them the compact reader keeps a placeholder that writes nothing.
    if (const FormObjectText* listBox = FirstOfKind(page, kItemListBox);
        listBox != nullptr && forms::GetLayoutListBoxMakers().newListBox == nullptr) {
      *error = "line " + std::to_string(listBox->line) +
               ": a list box is stored in a stream form only by a program that installs the "
               "list box layout objects (format compact keeps it)";
      return false;
    }
  }
  const std::vector<UInt8> compact = WriteCompactForm(form);
  Handle compactData = nullptr;
  if (PtrToHand(compact.data(), &compactData, Size(compact.size())) != noErr) {
    *error = "out of memory";
    return false;
  }
  forms::LayoutEditor editor(1);
  (void)editor.LoadFormData(compactData);
  DisposeHandle(compactData);
  const SInt16 pages = SInt16(form.pages.size());
  // The editor leaves an empty page for compact bytes it cannot read: every
  // object of the text must have come back.
  bool complete = editor.GetPageCount() == pages;
  for (SInt16 page = 1; complete && page <= pages; ++page)
    complete =
        CountObjects(editor.GetPageObjects(page)) == CountObjects(form.pages[size_t(page - 1)]);
  if (!complete) {
    *error = "form " + form.name + ": its objects do not read back from the compact bytes";
    return false;
  }

  for (SInt16 page = 1; page <= pages; ++page)
    TakeStreamProperties(editor.GetPageObjects(page), form.pages[size_t(page - 1)]);

  Handle data = NewHandle(0);
  if (data == nullptr) {
    *error = "out of memory";
    return false;
  }
  forms::IFFFile* file = forms::IFFOpenFile(data, 0);
  SInt32 err = file == nullptr ? SInt32(memFullErr) : 0;
  if (err == 0) {
    forms::IFFGroupContext top, layo;
    forms::IFFOpenWriter(file, &top);
    top.swap = form.swapped ? 1 : 0;
    const platform::ByteOrder order =
        form.swapped ? platform::kLittleEndianOrder : platform::kBigEndianOrder;
    err = forms::IFFStartWriteGroup(&top, forms::kIFFFormId, forms::kIFFPendingSize,
                                    SInt32(forms::kLayoutStreamType), &layo);
    if (err == 0) err = PutFormChunks(&layo, order, pages);
    if (err == 0) err = PutPages(&layo, editor, pages);
    if (err == 0) err = forms::IFFEndWriteGroup(&layo);
    (void)forms::IFFCloseFile(file);
  }
  if (err == 0)
    out->assign(reinterpret_cast<const UInt8*>(*data),
                reinterpret_cast<const UInt8*>(*data) + GetHandleSize(data));
  DisposeHandle(data);
  if (err != 0) {
    *error = "form " + form.name + ": not written as a stream (error " + std::to_string(err) + ")";
    return false;
  }
  return true;
}

}  // namespace toolsform
