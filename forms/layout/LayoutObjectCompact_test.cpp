// An object read from a compact block builds the record the compact form
// reader of forms/runtime builds from the same bytes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/layout/LayoutObjectClasses.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/TaskUser.h"

namespace forms {
namespace {

// The record's bytes with its slots cleared (ids differ between copies).
std::vector<UInt8> Image(Handle record, std::initializer_list<Size> slots) {
  // The bytes are copied out, so clearing slots below leaves the record itself intact and still
  // disposable.
  std::vector<UInt8> b(reinterpret_cast<UInt8*>(*record),
                       reinterpret_cast<UInt8*>(*record) + GetHandleSize(record));
  // The two 4-byte spans at offsets 0 and 4 are cleared for each kind of record; the caller names
  // only the further slots of its kind.
  for (Size at : {Size(0), Size(4)})
    for (Size i = at; i < at + 4; ++i) b[size_t(i)] = 0;
  // The second bound keeps a slot offset near the end of a short record from writing outside the
  // copy.
  for (Size at : slots)
    for (Size i = at; i < at + 4 && i < Size(b.size()); ++i) b[size_t(i)] = 0;
  return b;
}

// Different bases for the two colours make an exchange visible: indexes 2 and 3 give 0x10002 and
// 0x20003, which can't be taken for each other.
void Palette(SInt16 f, SInt16 b, SInt32* fo, SInt32* bo) {
  *fo = 0x10000 + f;
  *bo = 0x20000 + b;
}

// Each item takes two routes, through ReadCompactForm as part of a whole form and through
// ReadFromBlock alone, and the two records must then agree byte for byte outside the slots.
TEST(LayoutCompactTest, BlocksBuildTheRecordsOfTheCompactReader) {
  shell::taskuser process;
  platform::gProcessGlobals.processContext = &process;
  GetFormLoadingHooks() = FormLoadingHooks{};
  GetFormLoadingHooks().paletteColor = Palette;
  const struct {
    const char* what;
    test::Bytes item;
    std::function<std::unique_ptr<LayoutObject>()> make;
    std::initializer_list<Size> slots;
  } cases[] = {
      {"rectangle",
       test::ShapeItem(2, 5, 6, 50, 60, 2, 3),
       [] { return std::make_unique<RectObject>(); },
       {92}},
      {"rounded rectangle, sides out of order",
       test::ShapeItem(3, 50, 60, 5, 6),
       [] { return std::make_unique<RoundRectObject>(); },
       {92}},
      {"oval",
       test::ShapeItem(4, 0, 0, 10, 10),
       [] { return std::make_unique<OvalObject>(); },
       {92}},
      {"horizontal line",
       test::ShapeItem(6, 10, 5, 10, 50, 2, 3),
       [] { return std::make_unique<LineObject>(); },
       {92}},
      {"rising line",
       test::ShapeItem(6, 40, 5, 10, 50),
       [] { return std::make_unique<LineObject>(); },
       {92}},
      {"matrix",
       test::Bytes().Append(test::ShapeItem(19, 0, 0, 30, 40)).W(3).W(4),
       [] { return std::make_unique<MatrixObject>(); },
       {96}},
      {"text", test::TextItem(5, "Label"), [] { return std::make_unique<TextObject>(); }, {90}},
      {"group box",
       test::TextItem(20, "Box"),
       [] { return std::make_unique<GroupBoxObj>(); },
       {90}},
  };
  for (const auto& c : cases) {
    // The form reader needs a complete form, so the single item is put between a head and a
    // closing step.
    test::Bytes form = test::FormHead(1).Append(c.item).Step(0);
    OSErr err = noErr;
    Handle read = ReadCompactForm(form.b.data(), Size(form.b.size()), 500, &err);
    ASSERT_NE(read, nullptr) << c.what << ": " << err;
    Handle compact = GetFormPageObjects(read, 1);
    ASSERT_NE(compact, nullptr) << c.what;
    std::unique_ptr<LayoutObject> object = c.make();
    // The item's first two bytes stay outside the block: ReadFromBlock starts after them, and its
    // answer must be the length of all that follows, or the objects after it would be read out of
    // step.
    const SInt32 blockBytes = SInt32(c.item.b.size()) - 2;
    EXPECT_EQ(object->ReadFromBlock(c.item.b.data() + 2, blockBytes), blockBytes) << c.what;
    Handle mine = object->MakeObjectRecord();
    ASSERT_NE(mine, nullptr) << c.what;
    EXPECT_EQ(Image(mine, c.slots), Image(compact, c.slots)) << c.what;
    // Image clears the slot that refers to the text, so equal images say nothing about the
    // characters; these are compared through their own handles.
    if (FormObjectRecord::kind::Get(mine) == kTextObject ||
        FormObjectRecord::kind::Get(mine) == kGroupBoxObject) {
      Handle a = TextObjectRecord::text::GetHandle(mine);
      Handle b = TextObjectRecord::text::GetHandle(compact);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(std::string(*a, size_t(GetHandleSize(a))),
                std::string(*b, size_t(GetHandleSize(b))))
          << c.what;
    }
    // The compact record is not disposed by itself, since it was obtained from the list that is
    // disposed next.
    DisposeObjectRecord(mine);
    DisposeObjectList(read);
  }
  // The hooks and the process context are global, so they are put back for the tests that run
  // afterwards.
  GetFormLoadingHooks() = FormLoadingHooks{};
  platform::gProcessGlobals.processContext = nullptr;
}

}  // namespace
}  // namespace forms
