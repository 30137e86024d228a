// A form text written as a layout chunk stream in both byte orders loads,
// through the run-time stream reader, into the records the compact reader
// makes from the same text: every object of every kind the text allows,
// compared field by field (the record's own handles by their contents).
#include "tools/form/stream/FormStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "forms/layout/LayoutObject.h"
#include "forms/layout/LayoutStream.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "framework/core/VObject.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/TaskUser.h"
#include "tools/form/stream/FormStreamTestSupport.h"

namespace toolsform {
namespace {

using namespace forms;
using test::HandleBytes;

void TestPalette(SInt16 fore, SInt16 back, SInt32* f, SInt32* b) {
  *f = fore == 1000 ? -1 : 0x100000 + fore;
  *b = back == 1000 ? -1 : 0x200000 + back;
}

// Two pages with one object of every kind but the subform (whose compact
// item the layout object reads at other offsets than the form reader), a
// group of two scrollable areas and the entry options that make an extra
// record.
const char kForm[] =
    "table T\n"
    "form F\n"
    "page\n"
    "  text rect=10,10,26,60 font=3,12,1 justify=1 colours=4,5 text=\"Name:\"\n"
    "  field rect=10,70,26,230 source=[T]F format=\"###,##0.00\" method=M.txt max=99.5 "
    "filter=\"&9\"\n"
    "  field rect=30,70,46,230 source=[T]F mandatory=1 mask=1\n"
    "  variable rect=90,10,110,70 name=bMark display=2 action=1 format=\"Mark\" method=B.txt\n"
    "  variable rect=90,160,110,230 name=bOK display=28 action=2 format=\"OK\" min=1\n"
    "page\n"
    "  rectangle rect=1,2,30,40 pen=2,3 colours=7,1000\n"
    "  roundrect rect=5,5,20,20\n"
    "  oval rect=0,0,10,10\n"
    "  line rect=40,10,40,300 pen=1,2\n"
    "  group rect=50,0,150,200\n"
    "    variable rect=50,0,150,100 name=a1 display=6\n"
    "    variable rect=50,100,150,200 name=a2 display=6\n"
    "  end\n"
    "  picture rect=0,0,8,8 data=00010203\n"
    "  matrix rect=0,0,30,40\n"
    "  groupbox rect=60,60,90,90 text=\"Box\"\n";

FormText ParsedForm() {
  FormText form = test::ParseTestForm(kForm);
  for (auto& page : form.pages)
    for (FormObjectText& o : page)
      if (o.kind == kItemField) o.table = 2, o.field = 3;
  return form;
}

// The handles a record of `kind` holds: they differ between two loads, so
// the images compare with them cleared and their contents apart.
std::vector<Size> HandleSlots(UInt8 kind) {
  switch (kind) {
    case kFieldObject: return {88, 102, 106, 132};
    case kVariableObject: return {100, 108, 112, 128, 188, 192, 204, 208};
    case kTextObject:
    case kGroupBoxObject: return {90, 94};
    case kMatrixObject: return {96};
    case kPictureObject: return {62};
    case kSubformObject: return {136};
    case kGroupObject: return {62, 66};
    default: return {92};
  }
}

std::vector<Size> OwnedHandleSlots(UInt8 kind) {
  switch (kind) {
    case kFieldObject: return {FieldObjectRecord::extraRecord::offset};
    case kVariableObject: return {VariableObjectRecord::extraRecord::offset};
    case kTextObject:
    case kGroupBoxObject: return {TextObjectRecord::text::offset};
    case kPictureObject: return {PictureObjectRecord::picture::offset};
    default: return {};
  }
}

// The handle a record's slot (a 32-bit registry id) names.
Handle SlotHandle(Handle record, Size at) {
  if (GetHandleSize(record) < at + 4) return nullptr;
  return static_cast<Handle>(
      FormSlotObject(SInt32(platform::ReadBE32(reinterpret_cast<UInt8*>(*record) + at))));
}

// The bytes where the two records differ by their own rules, which nothing
// reads at run time: a field's display option (the stream writer sets it
// for fields other than text and pictures), a variable's display flag (set
// for display kinds above 1 by the object), a picture's unique number (the
// object's own); and what only the compact reader keeps of its item: a
// field's mask choice byte (both records hold the event mask it chose) and
// the first four bytes of a variable's item name at 62.
std::vector<Size> OwnRuleBytes(UInt8 kind) {
  switch (kind) {
    case kFieldObject:
      return {FieldObjectRecord::fieldOption74::offset, FieldObjectRecord::maskChoice::offset};
    case kVariableObject: return {VariableObjectRecord::varOption92::offset, 62, 63, 64, 65};
    case kPictureObject:
      return {PictureObjectRecord::uniqueNumber::offset,
              PictureObjectRecord::uniqueNumber::offset + 1,
              PictureObjectRecord::uniqueNumber::offset + 2,
              PictureObjectRecord::uniqueNumber::offset + 3};
    default: return {};
  }
}

// The record's bytes with its links, handles and name cleared: objects read
// from a stream are named by kind, the compact format's are not.
std::vector<UInt8> Image(Handle record, const std::vector<Size>& slots) {
  std::vector<UInt8> b = HandleBytes(record);
  auto clear = [&](Size at, Size n) {
    for (Size i = at; i < at + n && i < Size(b.size()); ++i) b[size_t(i)] = 0;
  };
  clear(FormObjectRecord::next::offset, 4);
  clear(FormObjectRecord::runtimeObject::offset, 4);
  clear(FormObjectRecord::name::offset, FormObjectRecord::name::width);
  for (Size at : slots) clear(at, 4);
  for (Size at : OwnRuleBytes(FormObjectRecord::kind::Get(record))) clear(at, 1);
  return b;
}

// The offsets where two images differ, with both bytes; empty when equal.
std::string Differences(const std::vector<UInt8>& mine, const std::vector<UInt8>& expected) {
  std::string out;
  if (mine.size() != expected.size())
    out += "sizes " + std::to_string(mine.size()) + "/" + std::to_string(expected.size()) + " ";
  for (size_t i = 0; i < std::min(mine.size(), expected.size()); ++i)
    if (mine[i] != expected[i])
      out += std::to_string(i) + ":" + std::to_string(mine[i]) + "/" + std::to_string(expected[i]) +
             " ";
  return out;
}

void ExpectSameRecords(Handle mine, Handle expected) {
  // The form record: mask, sizes, fixed and resizable flags, page count.
  // sizeFollowsWindow has no stream mode of its own with resizable off, and
  // is read only for a positive width or height setting.
  std::vector<UInt8> a = HandleBytes(mine), b = HandleBytes(expected);
  ASSERT_GE(a.size(), size_t(kFormRecordBytes));
  ASSERT_EQ(a.size(), b.size());
  for (std::vector<UInt8>* image : {&a, &b}) {
    image->resize(size_t(kFormRecordBytes) - 8);
    for (Size at : {Size(0), Size(4), Size(FormRecord::formLook::offset)})
      std::memset(image->data() + at, 0, 4);
    (*image)[size_t(FormRecord::sizeFollowsWindow::offset)] = 0;
  }
  EXPECT_EQ(a, b);
  const SInt16 pages = FormRecord::pageCount::Get(expected);
  ASSERT_EQ(FormRecord::pageCount::Get(mine), pages);
  for (SInt16 page = 1; page <= pages; ++page) {
    Handle m = FormRecord::PageFirst(mine, page);
    Handle e = FormRecord::PageFirst(expected, page);
    SInt32 n = 0;
    for (; m != nullptr && e != nullptr;
         m = FormObjectRecord::next::GetHandle(m), e = FormObjectRecord::next::GetHandle(e), ++n) {
      const UInt8 kind = FormObjectRecord::kind::Get(e);
      SCOPED_TRACE("page " + std::to_string(page) + " object " + std::to_string(n) + " kind " +
                   std::to_string(kind));
      ASSERT_EQ(FormObjectRecord::kind::Get(m), kind);
      const std::vector<Size> slots = HandleSlots(kind);
      std::vector<UInt8> mineImage = Image(m, slots);
      const std::vector<UInt8> expectedImage = Image(e, slots);
      if (kind == kFieldObject || kind == kVariableObject) {
        // Made from an object, a field or variable record is one byte longer
        // than the compact reader's, after the format.
        EXPECT_EQ(mineImage.size(), expectedImage.size() + 1);
        mineImage.resize(std::min(mineImage.size(), expectedImage.size()));
      }
      EXPECT_EQ(Differences(mineImage, expectedImage), "");
      // The handles the record owns, by their contents (look handlers are
      // shared objects, not contents). The compact reader's extra record
      // keeps one byte more after the filter.
      for (Size at : OwnedHandleSlots(kind)) {
        std::vector<UInt8> mineContents = HandleBytes(SlotHandle(m, at));
        std::vector<UInt8> expectedContents = HandleBytes(SlotHandle(e, at));
        if ((kind == kFieldObject || kind == kVariableObject) && !expectedContents.empty()) {
          EXPECT_EQ(mineContents.size() + 1, expectedContents.size()) << "slot " << at;
          expectedContents.resize(std::min(mineContents.size(), expectedContents.size()));
        }
        EXPECT_EQ(Differences(mineContents, expectedContents), "") << "slot " << at;
      }
    }
    EXPECT_EQ(m, nullptr) << "more objects from the stream on page " << page;
    EXPECT_EQ(e, nullptr) << "fewer objects from the stream on page " << page;
  }
}

class FormStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gProcessGlobals.processContext = &process_;
    ResetFormsRuntime();
    GetFormLoadingHooks() = FormLoadingHooks{};
    GetFormLoadingHooks().paletteColor = TestPalette;
  }
  void TearDown() override {
    GetFormLoadingHooks() = FormLoadingHooks{};
    platform::gProcessGlobals.processContext = nullptr;
  }
  shell::taskuser process_;
};

TEST_F(FormStreamTest, BothOrdersLoadIntoTheCompactReadersRecords) {
  FormText form = ParsedForm();
  Handle expected = nullptr;
  ASSERT_NO_FATAL_FAILURE(test::ReadAsCompactForm(form, &expected));
  std::vector<UInt8> standard;
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "MROF" : "FORM");
    form.swapped = swapped;
    std::vector<UInt8> bytes;
    Handle mine = nullptr;
    ASSERT_NO_FATAL_FAILURE(test::WriteStreamAndReadBack(form, &bytes, &mine));
    if (!swapped)
      standard = bytes;
    else
      EXPECT_EQ(bytes.size(), standard.size()) << "the orders hold the same chunks";
    ExpectSameRecords(mine, expected);
    DisposeObjectList(mine);
  }
  DisposeObjectList(expected);
}

// The stamp and the form-level chunks the readers take: the newest
// version (so no older-version fix-up runs), the three pages' table.
TEST_F(FormStreamTest, TheStreamCarriesTheNewestVersionAndEveryPage) {
  FormText form = ParsedForm();
  form.pages.emplace_back();
  std::vector<UInt8> bytes;
  std::string error;
  ASSERT_TRUE(WriteStreamForm(form, &bytes, &error)) << error;
  Handle h = nullptr;
  ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
  EXPECT_EQ(GetFormStreamVersion(h), 0) << "no 32-bit value is written after the version";
  OSErr err = noErr;
  Handle mine = ReadLayoutStream(h, &err);
  DisposeHandle(h);
  ASSERT_NE(mine, nullptr) << err;
  EXPECT_EQ(FormRecord::pageCount::Get(mine), 3);
  EXPECT_EQ(FormRecord::PageFirst(mine, 3), nullptr);
  EXPECT_EQ(FormRecord::eventMask1::Get(mine), 0x1EBD3FFFu);
  DisposeObjectList(mine);
}

// A subform, at the top or inside a group, is refused by its line rather
// than stored without its settings; so is a list box while the list box
// makers are not installed (FormStreamListBox_test.cpp writes them).
TEST_F(FormStreamTest, SubformsAndListBoxesAreRefusedByTheirLine) {
  const struct {
    const char* objects;
    const char* fault;
  } cases[] = {
      {"page\nsubform rect=1,2,3,4 source=-2 form=Lines\n", "line 4: a subform"},
      {"page\ntext rect=1,2,3,4 text=x\ngroup rect=0,0,9,9\nsubform rect=1,2,3,4\nend\n",
       "line 6: a subform"},
      {"page\ntext rect=1,2,3,4 text=x\nlistbox rect=5,5,50,50 variable=lbOther\nend\n",
       "line 5: a list box"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.objects);
    FormText form;
    std::string error;
    ASSERT_TRUE(
        ParseFormText(std::string("table T\nform F\n") + c.objects, "t.form", &form, &error))
        << error;
    std::vector<UInt8> bytes{1};
    EXPECT_FALSE(WriteStreamForm(form, &bytes, &error));
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());
  }
}

// Names of up to 31 characters, which a compact item cuts at 11, reach
// the run-time records whole, also inside a group, and name their objects;
// a compact form of the same text is refused by the name's line.
TEST_F(FormStreamTest, VariableNamesLongerThanACompactItemKeepsReachTheRecordsWhole) {
  const std::string objects =
      "page\n"
      "variable rect=1,2,3,4 name=bDeleteAllBreak display=2\n"
      "group rect=0,0,90,90\n"
      "variable rect=5,6,7,8 name=ar_ProcessName display=5\n"
      "end\n"
      "variable rect=9,9,19,19 name=vShort display=0\n"
      "variable rect=9,9,19,19 name=abcdefghijklmnopqrstuvwxyz01234 display=0\n";
  FormText compact;
  std::string error;
  EXPECT_FALSE(ParseFormText("table T\nform F\n" + objects, "t.form", &compact, &error));
  EXPECT_NE(error.find("t.form:4: a variable's name is 1 to 11"), std::string::npos) << error;
  EXPECT_FALSE(
      ParseFormText("table T\nform F\nformat stream\npage\nvariable rect=1,2,3,4 "
                    "name=abcdefghijklmnopqrstuvwxyz012345\n",
                    "t.form", &compact, &error))
      << "32 characters";

  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "MROF" : "FORM");
    FormText form;
    ASSERT_TRUE(ParseFormText(std::string("table T\nform F\nformat stream\n") +
                                  (swapped ? "order swapped\n" : "") + objects,
                              "t.form", &form, &error))
        << error;
    std::vector<UInt8> bytes;
    Handle records = nullptr;
    ASSERT_NO_FATAL_FAILURE(test::WriteStreamAndReadBack(form, &bytes, &records));
    std::vector<std::string> names;
    for (Handle r = FormRecord::PageFirst(records, 1); r != nullptr;
         r = FormObjectRecord::next::GetHandle(r)) {
      if (FormObjectRecord::kind::Get(r) != kVariableObject) continue;
      Str255 name;
      VariableObjectRecord::variableName::Get(r, name);
      names.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
      // The object is named after its variable: the dialogs find objects
      // (their rectangles) by that name.
      Str255 own;
      FormObjectRecord::name::Get(r, own);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(own + 1), own[0]), names.back());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"bDeleteAllBreak", "ar_ProcessName", "vShort",
                                               "abcdefghijklmnopqrstuvwxyz01234"}));
    DisposeObjectList(records);
  }
}

// The border style each record keeps (a shape's line style), by its kind.
SInt32 BorderStyleOf(Handle r) {
  switch (FormObjectRecord::kind::Get(r)) {
    case kFieldObject: return FieldObjectRecord::lookNumber::Get(r);
    case kVariableObject: return VariableObjectRecord::lookNumber::Get(r);
    case kTextObject:
    case kGroupBoxObject: return TextObjectRecord::lookNumber::Get(r);
    case kGroupObject: return GroupObjectRecord::lookNumber::Get(r);
    case kMatrixObject: return ShapeObjectRecord::matrixLookNumber::Get(r);
    default: return ShapeObjectRecord::lookNumber::Get(r);
  }
}

// A border style, which a compact form has no place for, reaches the
// run-time record of every kind that keeps one, in both orders, inside a
// group too; an object without one keeps 0. The style is no look: the
// record names no handler of its own, so the form's look draws it. A
// compact form with a border is refused by the object's line, and a style
// out of range by its own.
TEST_F(FormStreamTest, BorderStylesReachTheRecordsOfAStreamForm) {
  const std::string objects =
      "page\n"
      "field rect=10,10,26,80 source=[T]F border=4\n"
      "variable rect=30,10,34,80 name=vSplit display=29 border=1\n"
      "variable rect=40,10,56,80 name=vPlain\n"
      "text rect=60,10,76,80 text=x border=5\n"
      "rectangle rect=80,10,96,80 border=3\n"
      "line rect=100,10,100,80 border=2\n"
      "group rect=110,0,150,90\n"
      "field rect=120,10,136,80 source=[T]F border=6\n"
      "end\n"
      "matrix rect=0,0,30,40 border=7\n"
      "groupbox rect=60,60,90,90 text=\"Box\" border=2\n";
  const std::vector<SInt32> expected = {4, 1, 0, 5, 3, 2, 6, 7, 2};
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "MROF" : "FORM");
    FormText form;
    std::string error;
    ASSERT_TRUE(ParseFormText(std::string("table T\nform F\nformat stream\n") +
                                  (swapped ? "order swapped\n" : "") + objects,
                              "t.form", &form, &error))
        << error;
    for (auto& page : form.pages)
      for (FormObjectText& o : page) {
        if (o.kind == kItemField) o.table = 2, o.field = 3;
        for (FormObjectText& m : o.members)
          if (m.kind == kItemField) m.table = 2, m.field = 3;
      }
    std::vector<UInt8> bytes;
    Handle records = nullptr;
    ASSERT_NO_FATAL_FAILURE(test::WriteStreamAndReadBack(form, &bytes, &records));
    std::vector<SInt32> styles;
    for (Handle r = FormRecord::PageFirst(records, 1); r != nullptr;
         r = FormObjectRecord::next::GetHandle(r)) {
      styles.push_back(BorderStyleOf(r));
      if (FormObjectRecord::kind::Get(r) == kFieldObject) {
        EXPECT_EQ(FieldObjectRecord::lookHandler::Get(r), nullptr) << "no handler of its own";
      }
    }
    EXPECT_EQ(styles, expected);
    DisposeObjectList(records);
  }

  const struct {
    const char* text;
    const char* fault;
  } refused[] = {
      {"table T\nform F\npage\ntext rect=1,2,3,4 text=x\nfield rect=1,2,3,4 source=[T]F "
       "border=4\n",
       "t.form:5: border needs format stream"},
      {"table T\nform F\npage\ngroup rect=0,0,9,9\noval rect=1,2,3,4 border=1\nend\n",
       "t.form:5: border needs format stream"},
      {"table T\nform F\nformat stream\npage\nline rect=1,2,3,4 border=8\n",
       "t.form:5: border=0 to 7 expected"},
      {"table T\nform F\nformat stream\npage\nline rect=1,2,3,4 border=-1\n",
       "t.form:5: border=0 to 7 expected"},
      {"table T\nform F\nformat stream\npage\npicture rect=1,2,3,4 border=1\n", "t.form:5:"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    FormText form;
    std::string error;
    EXPECT_FALSE(ParseFormText(c.text, "t.form", &form, &error));
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
  }
}

// A stand-in for the screen's drag-and-drop properties: what it was made
// with, and how many are alive (the records own them).
struct MadeDragProperties : VObject {
  MadeDragProperties(bool drag, bool drop) : draggable(drag), droppable(drop) { ++alive; }
  ~MadeDragProperties() override { --alive; }
  bool draggable, droppable;
  static inline int alive = 0;
};

TEST_F(FormStreamTest, DragSettingsAndEventListsReachTheRecordsOfAStreamForm) {
  GetLayoutObjectHooks().makeDragProperties = [](bool drag, bool drop) -> void* {
    return static_cast<VObject*>(new MadeDragProperties(drag, drop));
  };
  FormText form;
  std::string error;
  ASSERT_TRUE(
      ParseFormText("table T\nform F\nformat stream\npage\n"
                    "field rect=10,10,26,80 source=[T]F drag=1,0\n"
                    "field rect=30,10,46,80 source=[T]F drag=0,1 events=21,4\n"
                    "variable rect=50,10,66,80 name=vBoth drag=1,1\n"
                    "field rect=70,10,86,80 source=[T]F\n",
                    "t.form", &form, &error))
      << error;
  for (FormObjectText& o : form.pages.back())
    if (o.kind == kItemField) o.table = 2, o.field = 3;
  std::vector<UInt8> bytes;
  ASSERT_TRUE(WriteStreamForm(form, &bytes, &error)) << error;
  OSErr err = noErr;
  Handle records = ReadLayoutStreamBytes(bytes.data(), Size(bytes.size()), &err);
  ASSERT_NE(records, nullptr) << err;
  const struct {
    bool made, draggable, droppable;
  } expected[] = {
      {true, true, false}, {true, false, true}, {true, true, true}, {false, false, false}};
  size_t n = 0;
  for (Handle r = FormRecord::PageFirst(records, 1); r != nullptr && n < std::size(expected);
       r = FormObjectRecord::next::GetHandle(r), ++n) {
    SCOPED_TRACE(n);
    const bool field = FormObjectRecord::kind::Get(r) == kFieldObject;
    auto* made = static_cast<MadeDragProperties*>(
        static_cast<VObject*>(field ? FieldObjectRecord::dragProperties::Get(r)
                                    : VariableObjectRecord::dragProperties::Get(r)));
    ASSERT_EQ(made != nullptr, expected[n].made);
    if (made == nullptr) continue;
    EXPECT_EQ(made->draggable, expected[n].draggable);
    EXPECT_EQ(made->droppable, expected[n].droppable);
  }
  EXPECT_EQ(n, std::size(expected));
  // The event list replaces the mask the default choice gives.
  Handle second = FormObjectRecord::next::GetHandle(FormRecord::PageFirst(records, 1));
  EXPECT_EQ(FieldObjectRecord::eventMask1::Get(second), (1u << 21) | (1u << 4));
  EXPECT_EQ(FieldObjectRecord::eventMask2::Get(second), 0u);
  EXPECT_EQ(MadeDragProperties::alive, 3);
  DisposeObjectList(records);
  EXPECT_EQ(MadeDragProperties::alive, 0) << "the records free their properties";
  GetLayoutObjectHooks().makeDragProperties = nullptr;

  const struct {
    const char* text;
    const char* fault;
  } refused[] = {
      {"table T\nform F\npage\nfield rect=1,2,3,4 source=[T]F drag=1,1\n",
       "t.form:4: drag and events need format stream"},
      {"table T\nform F\npage\nvariable rect=1,2,3,4 name=v events=21\n",
       "t.form:4: drag and events need format stream"},
      {"table T\nform F\nformat stream\npage\nfield rect=1,2,3,4 source=[T]F drag=2,0\n",
       "t.form:5: drag=DRAGGABLE,DROPPABLE expected"},
      {"table T\nform F\nformat stream\npage\nfield rect=1,2,3,4 source=[T]F drag=1\n",
       "t.form:5: drag=DRAGGABLE,DROPPABLE expected"},
      {"table T\nform F\nformat stream\npage\noval rect=1,2,3,4 drag=1,1\n", "t.form:5:"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    FormText parsed;
    EXPECT_FALSE(ParseFormText(c.text, "t.form", &parsed, &error));
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace toolsform
