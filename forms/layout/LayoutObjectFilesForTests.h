// Test support for the layout objects' chunks (tests and
// fuzz/fuzz_iff_chunks.cpp): objects of every kind generated from a seed,
// written as a FORM LAYO chunk file in either order, and read back as the
// stream reader reads them (state chunks, groups of children), optionally
// with every object chunk read by one chosen class. Header only.
#pragma once

#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "forms/layout/IFFChunkFilesForTests.h"
#include "forms/layout/IFFChunkFormat.h"
#include "forms/layout/IFFFile.h"
#include "forms/layout/LayoutObjectClasses.h"
#include "forms/layout/LayoutTestSupport.h"
#include "forms/layout/ObjectExtraChunks.h"
#include "framework/system/StructureHelpers.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace forms::test {

// The number of kinds GeneratedLayoutObject makes (0 rectangle ... 10
// subform, 11 field, 12 variable).
inline constexpr int kGeneratedKinds = 13;

// A 'STR#' list of default strings as a variable keeps it.
inline Handle DefaultStringsList(const std::vector<std::string>& items) {
  // The list starts with the four type letters and a count word, high byte first: three strings
  // give 00 03. Each string follows as a length byte and its characters, so an item must stay
  // within 255 bytes.
  std::vector<UInt8> b = {'S', 'T', 'R', '#', UInt8(items.size() >> 8), UInt8(items.size())};
  for (const auto& item : items) {
    b.push_back(UInt8(item.size()));
    b.insert(b.end(), item.begin(), item.end());
  }
  // The handle starts as null because the result of the copy is ignored; the caller gets whatever
  // PtrToHand left in it.
  Handle h = nullptr;
  (void)PtrToHand(b.data(), &h, Size(b.size()));
  return h;
}

// An extra-attributes record that holds more than its defaults: an id,
// values, a real minimum, a date maximum, a text and an entry filter.
inline Handle GeneratedExtraRecord(std::mt19937& rng) {
  // Every field is written at a fixed byte offset, with words and the real in big-endian order
  // whatever the machine's own order is.
  Handle extra = NewObjectExtraRecord();
  UInt8* p = reinterpret_cast<UInt8*>(*extra);
  platform::WriteBE16(p, UInt16(rng() % 300));
  p[2] = 1;
  p[3] = UInt8(rng());
  platform::WriteBE16(p + 4, UInt16(rng()));
  p[6] = UInt8(rng());
  p[7] = UInt8(rng() % 2);
  platform::WriteBE16(p + 8, UInt16(rng()));
  p[10] = 1;
  // Dividing by 64 keeps the value exact in binary, so a written and reread real can be compared
  // for equality; the draws run from -781.25 to 781.234375.
  platform::WriteBEDouble(p + 12, double(SInt32(rng() % 100000) - 50000) / 64.0);
  p[22] = 4;
  // Days stop at 28 so that any month and year drawn below form a valid date.
  platform::WriteBE16(p + 24, UInt16(1 + rng() % 28));
  platform::WriteBE16(p + 26, UInt16(1 + rng() % 12));
  platform::WriteBE16(p + 28, UInt16(1990 + rng() % 40));
  p[34] = UInt8(rng() % 2);
  p[35] = UInt8(rng());
  const std::string text = "t" + std::to_string(rng() % 1000);
  // The text is a length byte at 36 and at most four characters from 37, well short of the next
  // field written at 69.
  p[36] = UInt8(text.size());
  std::memcpy(p + 37, text.data(), text.size());
  p[69] = UInt8(rng());
  const std::string filter = "&9##" + std::to_string(rng() % 100);
  // The filter is the variable tail of the record: a length byte at 70 and the characters from 71.
  // A filter such as &9##57 has six characters and makes the record 77 bytes.
  SetHandleSize(extra, Size(71 + filter.size()));
  // Resizing a handle may move its block, so the pointer taken above can't be used any more.
  p = reinterpret_cast<UInt8*>(*extra);
  p[70] = UInt8(filter.size());
  std::memcpy(p + 71, filter.data(), filter.size());
  return extra;
}

// The fields of an editable object that travel in its chunks, drawn so
// that no read fix-up changes them (no style, no scroll bar with a
// background, option words B and C that only a form-compatible process
// reads).
inline void GenerateEditable(EditableObject* e, std::mt19937& rng) {
  // Words run from -1000 to 999, so negative values also pass through the 16-bit fields.
  auto word = [&] { return SInt16(SInt32(rng() % 2000) - 1000); };
  auto byte = [&] { return UInt8(rng() % 256); };
  e->font = SInt16(rng() % 5);
  e->size = SInt16(9 + rng() % 10);
  e->face = SInt16(rng() % 8);
  e->justification = SInt16(rng() % 3);
  e->entryOption = byte();
  e->displayOption = UInt8(1 + rng() % 200);
  e->auxValue = word();
  e->optionWordA = word();
  e->methodId = word();
  // One draw in three leaves the format empty, so both the empty and the filled string are
  // covered.
  const std::string format = rng() % 3 ? "###,##0.00" + std::to_string(rng() % 10) : "";
  e->SetFormat(layout_test::P(format).bytes);
  e->flagA = UInt8(rng() % 2);
  e->flagB = UInt8(rng() % 2);
  e->draggable = UInt8(rng() % 2);
  e->droppable = UInt8(rng() % 2);
  e->verticalScrollBar = UInt8(rng() % 2);
  e->horizontalScrollBar = UInt8(rng() % 2);
  // A scroll bar of either direction forces the background option to 0; this line must therefore
  // come after the two scroll bar draws.
  e->backgroundOption = e->verticalScrollBar || e->horizontalScrollBar ? 0 : UInt8(rng() % 2);
  e->formatValue = SInt32(rng());
  e->SetEventMask(UInt32(rng()), UInt32(rng()));
  e->optionC = byte();
  e->optionD = byte();
  // Only the top byte of this long is drawn; the lower 24 bits stay zero.
  e->lastOption = UInt32(byte()) << 24;
  // About half of the objects go without an extra record, which covers the chunk order both with
  // and without it.
  if (rng() % 2) e->SetExtraRecord(GeneratedExtraRecord(rng));
}

// Objects of every kind with fields drawn from a seeded generator.
inline std::unique_ptr<LayoutObject> GeneratedLayoutObject(int kind, std::mt19937& rng) {
  // The generator is shared by reference with the helpers and the children, so adding, removing or
  // moving one draw changes every later value of the same seed.
  auto word = [&] { return SInt16(SInt32(rng() % 2000) - 1000); };
  auto byte = [&] { return UInt8(rng() % 256); };
  std::unique_ptr<LayoutObject> o;
  switch (kind) {
    case 0: o = std::make_unique<RectObject>(); break;
    case 1: o = std::make_unique<RoundRectObject>(); break;
    case 2: o = std::make_unique<OvalObject>(); break;
    case 3: o = std::make_unique<LineObject>(); break;
    case 4: {
      auto m = std::make_unique<MatrixObject>();
      m->countA = word();
      m->countB = word();
      o = std::move(m);
      break;
    }
    case 5: {
      auto image = std::make_unique<ImageObject>();
      // A picture of no bytes ends its chunk early (the name is not read).
      Handle pict = NewHandle(Size(1 + rng() % 40));
      // The bytes are arbitrary: the picture only has to come back unchanged and is not meant to
      // be drawn.
      for (Size i = 0; i < GetHandleSize(pict); ++i) (*pict)[i] = char(byte());
      image->SetPicture(pict);
      image->drawMode = byte();
      image->pictureOptionA = byte();
      image->pictureOptionB = byte();
      o = std::move(image);
      break;
    }
    case 6: {
      auto library = std::make_unique<LibraryImageObject>();
      library->SetLibraryPictureId(word());
      library->SetLibraryPictureName(layout_test::P("lib" + std::to_string(rng() % 100)).bytes);
      library->drawMode = byte();
      o = std::move(library);
      break;
    }
    case 7:
    case 8: {
      std::unique_ptr<TextObject> text;
      if (kind == 7)
        text = std::make_unique<TextObject>();
      else
        text = std::make_unique<GroupBoxObj>();
      // Lengths run from 0 to 29, so an empty text is among the cases.
      text->SetTextFromPString(layout_test::P(std::string(rng() % 30, 'x')).bytes);
      text->font = word();
      text->size = word();
      text->face = word();
      text->justification = word();
      text->filled = byte();
      std::memset(text->fillPattern, byte(), 8);
      o = std::move(text);
      break;
    }
    case 9: {
      auto group = std::make_unique<GroupObject>();
      // Children are drawn from kinds 0 to 8, which leaves out groups (9). The recursion therefore
      // ends after one level, and a child is never a subform, field or variable. The release gives
      // the child up to the group.
      group->AppendChild(GeneratedLayoutObject(int(rng() % 9), rng).release());
      group->AppendChild(GeneratedLayoutObject(int(rng() % 9), rng).release());
      o = std::move(group);
      break;
    }
    case 11: {
      auto field = std::make_unique<FieldObject>();
      GenerateEditable(field.get(), rng);
      field->fieldNumber = SInt16(1 + rng() % 20);
      field->tableNumber = SInt16(1 + rng() % 5);
      field->fieldOption = byte();
      o = std::move(field);
      break;
    }
    case 12: {
      auto variable = std::make_unique<VarObject>();
      GenerateEditable(variable.get(), rng);
      // The kinds are picked from a table because the values have gaps: 15, 18 to 20 and 26 are
      // not generated.
      static constexpr SInt32 kKinds[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                          13, 14, 16, 17, 21, 22, 23, 24, 25, 27, 28, 29, 30};
      variable->displayKind = kKinds[rng() % std::size(kKinds)];
      variable->displayOption2 = SInt32(rng() % 40);
      variable->optionPair[0] = byte();
      variable->optionPair[1] = byte();
      variable->auxValue2 = word();
      variable->varOptionB = byte();
      variable->interprocess = UInt8(rng() % 2);
      variable->kindOption = byte();
      variable->varOptionD = byte();
      variable->varOptionE = byte();
      variable->SetVariableName(layout_test::P("v" + std::to_string(rng() % 10000)).bytes);
      // Half of the variables carry default strings, which the reader below expects in a chunk of
      // their own after the variable.
      if (rng() % 2)
        variable->SetDefaultStrings(DefaultStringsList({"one", "two", std::to_string(rng() % 99)}));
      o = std::move(variable);
      break;
    }
    // Kind 10 and any number without a case of its own end here, so the function always has an
    // object to fill below.
    default: {
      auto subform = std::make_unique<SubFormObject>();
      // Bit 0x0200 is set in every generated subform; the other flag bits are random.
      subform->subformFlags = UInt16(rng() | 0x0200);
      subform->subformTable = word();
      subform->SetDetailFormName(layout_test::P("Detail").bytes);
      subform->SetListFormName(layout_test::P("List").bytes);
      subform->autoOption = byte();
      // The draw gives 0, 6 or 12 before the test, so one time in three the option is 0 and
      // otherwise 12.
      subform->scrollOptionA = UInt8((rng() % 3) * 6 % 18 == 0 ? 0 : 12);
      subform->scrollOptionB = rng() % 2 ? 14 : 0;
      subform->pagingFlag = UInt8(rng() % 2);
      o = std::move(subform);
      break;
    }
  }
  // The fields shared by all kinds are drawn last. The braces evaluate the four words from left to
  // right, so a seed fixes which edge gets which value; the edges need not be in order.
  o->SetRect(Rect{word(), word(), word(), word()});
  o->SetName(layout_test::P("obj" + std::to_string(rng() % 1000)).bytes);
  o->SetStoredLook(SInt16(rng() % 8));
  o->SetLookOption(word());
  o->recordOptionA = byte();
  o->recordOptionB = byte();
  o->layer = UInt8(rng() % 10);
  o->hidden = UInt8(rng() % 2);
  o->designOptionC = byte();
  // The mask keeps colours within 24 bits.
  o->SetColors(SInt32(rng() & 0xFFFFFF), SInt32(rng() & 0xFFFFFF));
  // Only drawing objects have these fields, so other kinds make fewer draws from the generator.
  if (auto* shape = dynamic_cast<DrawingObject*>(o.get())) {
    std::memset(shape->fillPattern, byte(), 8);
    std::memset(shape->borderPattern, byte(), 8);
    shape->penWidth = SInt16(rng() % 9);
    shape->penHeight = SInt16(rng() % 9);
    shape->filled = UInt8(rng() % 2);
    shape->framed = UInt8(rng() % 2);
    shape->hairline = UInt8(rng() % 2);
  }
  return o;
}

// A new object of the chunk's class.
inline std::unique_ptr<LayoutObject> LayoutObjectForChunk(SInt32 id) {
  // The id alone selects the class. Null stands for a chunk that is no object, which
  // ReadLayoutObjects passes over.
  if (id == ChunkId("RECT")) return std::make_unique<RectObject>();
  if (id == ChunkId("RRCT")) return std::make_unique<RoundRectObject>();
  if (id == ChunkId("OVAL")) return std::make_unique<OvalObject>();
  if (id == ChunkId("LINE")) return std::make_unique<LineObject>();
  if (id == ChunkId("GRID")) return std::make_unique<MatrixObject>();
  if (id == ChunkId("PICT")) return std::make_unique<ImageObject>();
  if (id == ChunkId("SPIC")) return std::make_unique<LibraryImageObject>();
  if (id == ChunkId("TEXT")) return std::make_unique<TextObject>();
  if (id == ChunkId("GRPB")) return std::make_unique<GroupBoxObj>();
  if (id == ChunkId("GRUP")) return std::make_unique<GroupObject>();
  if (id == ChunkId("MULT")) return std::make_unique<SubFormObject>();
  if (id == ChunkId("FILD")) return std::make_unique<FieldObject>();
  if (id == ChunkId("VAR ")) return std::make_unique<VarObject>();
  return nullptr;
}

// Reads the objects of one context as the stream reader does: the state
// chunks change the reader's state, an OBJG group fills the last group.
inline SInt32 ReadLayoutObjects(IFFGroupContext* context, LayoutReadState& state,
                                std::vector<std::unique_ptr<LayoutObject>>* out, GroupObject* into,
                                int forcedKind) {
  // Objects go either to out, at the top level, or to into, inside a group, where out is null. The
  // last group is remembered because its children come in a separate FORM after it.
  GroupObject* lastGroup = nullptr;
  for (;;) {
    const SInt32 id = IFFNextChunk(context);
    // The end marker is tested before the negative codes, since it means success while the others
    // are handed back as errors.
    if (id == kIFFEndOfContext) return kIFFOk;
    if (id < 0) return id;
    std::vector<UInt8> data(size_t(IFFChunkBytesLeft(context)));
    if (id == ChunkId("DRAW") || id == ChunkId("FONT") || id == ChunkId("SATT") ||
        id == ChunkId("DfSt")) {
      if (SInt32 err = IFFReadChunkBytes(context, data.data(), SInt32(data.size())); err != 0)
        return err;
      // The body reader takes the byte order of the context, so one routine reads files written in
      // either order.
      ChunkBodyReader in(data.data(), Size(data.size()),
                         context->swap ? platform::kLittleEndianOrder : platform::kBigEndianOrder);
      if (id == ChunkId("DRAW")) {
        (void)ReadDrawChunkBody(in, &state.draw);
      } else if (id == ChunkId("FONT")) {
        (void)ReadFontChunkBody(in, &state.font);
      } else if (id == ChunkId("SATT")) {
        // The extra record is kept in the state until an object takes it up; ReadLayoutObjectsFile
        // disposes of one still waiting at the end.
        if (SInt32 err = ReadExtraChunk(state, in); err != 0) return err;
      } else {
        // Default strings follow their variable.
        Handle list = nullptr;
        if (SInt32 err = ReadDefaultStringsChunk(in, &list); err != 0) return err;
        VarObject* last = nullptr;
        // The test of into comes first because out is null inside a group. There, or when the last
        // object is no variable, the list has no taker and is disposed.
        if (into == nullptr && !out->empty()) last = dynamic_cast<VarObject*>(out->back().get());
        if (last != nullptr)
          last->SetDefaultStrings(list);
        else
          DisposeHandle(list);
      }
      continue;
    }
    if (id == ChunkId("FORM")) {
      // A FORM is accepted only when the latest object was a group; at the start of a context or
      // after a rectangle it has no parent to fill.
      if (lastGroup == nullptr) return kIFFDamaged;
      IFFGroupContext nested;
      if (SInt32 err = IFFOpenGroupReader(context, &nested); err != 0) return err;
      // The nested call shares the state, so a font or drawing change inside the group still holds
      // for the objects after it. The nested context is closed before the error is looked at, on
      // success and failure alike.
      const SInt32 err = ReadLayoutObjects(&nested, state, nullptr, lastGroup, forcedKind);
      (void)IFFCloseGroupReader(&nested);
      if (err != 0) return err;
      continue;
    }
    std::unique_ptr<LayoutObject> object = LayoutObjectForChunk(id);
    if (object == nullptr) continue;
    // The forced kind counts from 1, as 0 means no forcing: 1 selects kind 0, 13 selects kind 12
    // and 14 wraps round to kind 0.
    if (forcedKind > 0) {
      // Every object chunk read by the chosen class.
      std::mt19937 none(0);
      object = GeneratedLayoutObject((forcedKind - 1) % kGeneratedKinds, none);
      // A generated group already has two children; they are taken out so that only children from
      // the file remain.
      if (GroupObject* g = dynamic_cast<GroupObject*>(object.get()))
        while (g->GetFirstChild() != nullptr) g->RemoveChild(g->GetFirstChild());
    }
    if (SInt32 err = object->ReadFromIFF(state, context); err != 0) return err;
    // The plain pointer is taken before ownership moves on; the object keeps its address in the
    // vector or the parent group, so the pointer stays good for a following FORM. Any other object
    // clears it.
    lastGroup = object->IsGroup() ? static_cast<GroupObject*>(object.get()) : nullptr;
    if (into != nullptr)
      into->AppendChild(object.release());
    else
      out->push_back(std::move(object));
  }
}

// Writes all objects into one LAYO group in memory and returns the bytes. The bytes are returned
// after a failure as well, so the caller has to look at err first.
inline std::vector<UInt8> WriteLayoutObjectsFile(
    const std::vector<std::unique_ptr<LayoutObject>>& objects, bool swapped, SInt32* err) {
  Handle h = NewHandle(0);
  IFFFile* file = IFFOpenFile(h, 0);
  IFFGroupContext top;
  IFFOpenWriter(file, &top);
  // The order is chosen on the top context before the group is started, so the group's own header
  // is covered too.
  top.swap = swapped ? 1 : 0;
  IFFGroupContext layo;
  *err = IFFStartWriteGroup(&top, kIFFFormId, kIFFPendingSize, ChunkId("LAYO"), &layo);
  // One state serves all objects, matching the single state kept through reading.
  LayoutWriteState state;
  for (const auto& o : objects)
    if (*err == 0) *err = o->WriteToIFF(state, &layo);
  if (*err == 0) *err = IFFEndWriteGroup(&layo);
  (void)IFFCloseFile(file);
  // The bytes are copied between closing the file and disposing of the handle: the handle outlives
  // the file but not this function.
  std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*h),
                           reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
  DisposeHandle(h);
  return bytes;
}

// Reads back what WriteLayoutObjectsFile made. Objects read before an error stay in out, so a
// failed read can leave a partial list there.
inline SInt32 ReadLayoutObjectsFile(const std::vector<UInt8>& bytes,
                                    std::vector<std::unique_ptr<LayoutObject>>* out,
                                    int forcedKind = 0) {
  Handle h = nullptr;
  // Failure to copy the bytes is answered before anything is opened, so there is nothing to close.
  if (PtrToHand(bytes.data(), &h, Size(bytes.size())) != noErr) return -108;
  IFFFile* file = IFFOpenFile(h, 0);
  IFFGroupContext top;
  IFFClientFrame frame;
  SInt32 err = IFFOpenReader(file, &top, &frame);
  if (err == 0) {
    err = IFFNextChunk(&top);
    // The first chunk must be a FORM. A negative code passes through as it is, while any other
    // chunk id becomes kIFFNotIFF.
    if (err == kIFFFormId) {
      IFFGroupContext layo;
      err = IFFOpenGroupReader(&top, &layo);
      LayoutReadState state;
      if (err == 0) err = ReadLayoutObjects(&layo, state, out, nullptr, forcedKind);
      // This runs after failed reads too, as an extra record may have been read without an object
      // to receive it.
      DisposeWaitingExtraRecord(&state);
      (void)IFFCloseGroupReader(&layo);
    } else if (err >= 0) {
      err = kIFFNotIFF;
    }
  }
  (void)IFFCloseFile(file);
  DisposeHandle(h);
  return err;
}

}  // namespace forms::test
