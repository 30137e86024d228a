// The area, document and printing commands through the module's entry
// point, as the host calls them: hidden areas made and disposed, pictures
// with their documents, documents stored in fields, copies between areas,
// and the settings commands.
#include "chart/area/ChartAreaCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "chart/area/ChartAreaTestSupport.h"
#include "chart/area/ChartAreas.h"
#include "chart/area/ChartCommands.h"
#include "chart/area/ChartDocument.h"
#include "chart/base/ChartEntryPoint.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectsPicture.h"
#include "chart/editor/ChartShapeObjects.h"
#include "framework/system/PrintRecords.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/Printing.h"
#include "plugins/host/HostEntryPoint.h"

namespace chart_area_commands_test {
namespace {

std::string FromP(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}
void ToP(const std::string& s, Str255 p) {
  p[0] = UInt8(s.size() > 255 ? 255 : s.size());
  std::memcpy(p + 1, s.data(), p[0]);
}
std::string Bytes(Handle h) {
  return h != nullptr && *h != nullptr ? std::string(*h, size_t(GetHandleSize(h))) : std::string();
}
bool HoldsDocument(const std::string& bytes) { return bytes.find("CTDC") != std::string::npos; }

// A field of the stand-in structure: its type, its attribute word and the
// picture its current record holds.
struct Field {
  SInt16 type = 0;
  UInt16 attributes = 0;
  std::string stored;
};

class ChartAreaCommandsTest : public chart::area_test::ChartAreaTest {
 protected:
  void SetUp() override {
    ChartAreaTest::SetUp();
    if (HasFatalFailure()) return;
    plugins::SetHostSelector(91, [](HostParamBlock* b) { b->longs[0] = 5; });
    plugins::SetHostSelector(255, [](HostParamBlock* b) { b->longs[1] = 1 << 20; });
    plugins::SetHostSelector(80, [](HostParamBlock* b) { b->longs[0] = 1; });
    // Table 2 of three tables, with its fields.
    plugins::SetHostSelector(9, [](HostParamBlock* b) { b->longs[0] = 3; });
    plugins::SetHostSelector(11, [](HostParamBlock*) {});
    plugins::SetHostSelector(12, [this](HostParamBlock* b) {
      const auto f = fields_.find(b->fieldNumber);
      if (b->tableNumber != 2 || f == fields_.end()) {
        b->error = b->tableNumber != 2 ? 4001 : 4003;
        return;
      }
      b->longs[0] = f->second.type;
      b->longs[3] = f->second.attributes;
    });
    plugins::SetHostSelector(17, [this](HostParamBlock* b) {
      const auto f = fields_.find(b->fieldNumber);
      if (f == fields_.end()) {
        b->error = 4003;
        return;
      }
      DisposeHandle(held_);
      held_ = NewHandle(Size(f->second.stored.size()));
      std::memcpy(*held_, f->second.stored.data(), f->second.stored.size());
      b->textPointer = held_;
    });
    // The host keeps a copy of what it writes.
    plugins::SetHostSelector(18, [this](HostParamBlock* b) {
      Handle value = static_cast<Handle>(b->textPointer);
      if (writeError_ != 0) {
        b->error = writeError_;
        return;
      }
      fields_[b->fieldNumber].stored = Bytes(value);
    });
    fields_[1] = Field{3, 0, std::string(20, 'p') + "ABCDEF"};
    fields_[2] = Field{30, 0, ""};
    fields_[3] = Field{0, 0, ""};
    fields_[4] = Field{3, 0x0100, ""};
    ChartSelectors().runCommand = &ChartRunCommand;
  }
  void TearDown() override {
    DisposeHandle(held_);
    ChartAreaTest::TearDown();
    ResetChartAreasForTests();
    ResetChartCommandsForTests();
  }

 public:
  // A command through the entry point; the result word is pointer-wide, as
  // the host's is.
  uintptr_t Command(SInt32 command, std::vector<void*> arguments, uintptr_t result = 77) {
    arguments.push_back(nullptr);
    ChartEntryPoint(command, arguments.data(), &cell_, reinterpret_cast<SInt32*>(&result));
    return result;
  }
  SInt16 LastError() { return Globals()->lastError; }
  // A hidden area made by command 10.
  SInt32 NewHidden() {
    const SInt32 reference = SInt32(Command(10, {}));
    EXPECT_EQ(LastError(), 0);
    EXPECT_NE(reference, 0);
    return reference;
  }
  // A filled rectangle of the area's document, in document units.
  void AddRect(SInt32 reference, const ChartDocRect& rect) {
    ChartArea* area = Area(reference);
    ASSERT_NE(area, nullptr);
    Handle object = nullptr;
    ASSERT_EQ(NewRectObject(area, rect, 0, &object), noErr);
    ChartPen pen;
    pen.paint.kind = 1;
    pen.paint.SetShade(10000);
    pen.width = 1024;
    ObjSetPen(object, chartobj::kPen, pen);
    ASSERT_EQ(AppendObjectWithId(area, object), noErr);
  }

 protected:
  std::map<SInt16, Field> fields_;
  SInt16 writeError_ = 0;
  Handle held_ = nullptr;
};

// Command 10 makes a hidden area with a port of its own that takes the
// default area's event mask and menu method; command 11 disposes exactly
// such an area and nothing else (the sanitizer sees that nothing is left).
TEST_F(ChartAreaCommandsTest, TenMakesAHiddenAreaAndElevenDisposesOnlySuchAnArea) {
  SInt32 defaults = -1;
  SInt32 mask = 0x30;
  Command(15, {&defaults, &mask});
  Str255 method;
  ToP("OnMenu", method);
  Command(18, {&defaults, method});
  const SInt32 reference = NewHidden();
  ChartArea* area = Area(reference);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->mode, kChartAreaHidden);
  EXPECT_EQ(area->commandArea, 1);
  EXPECT_NE(area->privateWindow, nullptr);
  EXPECT_EQ(area->eventMask, 0x30);
  EXPECT_EQ(FromP(area->menuMethod), "OnMenu");
  EXPECT_NE(ChartAreaFromReference(reference), Globals()->defaultArea);

  SInt32 argument = reference;
  Command(11, {&argument});
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(argument, 0);
  EXPECT_EQ(ChartAreaFromReference(reference), nullptr);

  // What is not open answers 1: the disposed area, -1 (a reference of its
  // own here), a made-up number.
  for (SInt32 closed : {reference, SInt32(-1), SInt32(0), SInt32(4242)}) {
    SCOPED_TRACE(closed);
    argument = closed;
    Command(11, {&argument});
    EXPECT_EQ(LastError(), 1);
    EXPECT_EQ(argument, closed);
  }
  ASSERT_NE(Globals()->defaultArea, nullptr);
  // A form's area and the default area are open but not command 10's:
  // left alone.
  const SInt32 form = Open(Rect{10, 10, 170, 230});
  ASSERT_NE(form, 0);
  for (SInt32 kept : {form, (*Globals()->defaultArea)->reference}) {
    SCOPED_TRACE(kept);
    argument = kept;
    Command(11, {&argument});
    EXPECT_EQ(LastError(), 0);
    EXPECT_EQ(argument, kept);
    EXPECT_NE(ChartAreaFromReference(kept), nullptr);
  }
}

// Command 9: the objects' picture, framed by what they draw, with the
// document behind it unless the reference is -3, and six zero bytes at the
// end; the embedded document reads back into the same objects.
TEST_F(ChartAreaCommandsTest, NineGivesTheObjectsPictureWithTheirDocument) {
  SInt32 reference = NewHidden();
  AddRect(reference, ChartDocRect{40960, 10240, 10240, 51200});
  AddRect(reference, ChartDocRect{20480, 30720, 0, 71680});
  ChartArea* area = Area(reference);
  PicHandle expected = nullptr;
  ASSERT_EQ(RecordObjectsPicture(area, area->objects, &expected, true), noErr);
  const Rect frame = (*expected)->picFrame;
  KillPicture(expected);

  struct Case {
    SInt32 object;
    bool document;
    bool settings;
  };
  for (const Case& c : {Case{-1, true, false}, Case{-2, true, true}, Case{-3, false, false}}) {
    SCOPED_TRACE(c.object);
    SInt32 areaArg = reference;
    SInt32 object = c.object;
    Handle picture = reinterpret_cast<Handle>(Command(9, {&areaArg, &object}, 2));
    ASSERT_EQ(LastError(), 0);
    ASSERT_NE(picture, nullptr);
    const std::string bytes = Bytes(picture);
    EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string(6, '\0'));
    EXPECT_EQ(std::memcmp(&(*reinterpret_cast<PicHandle>(picture))->picFrame, &frame, sizeof frame),
              0);
    EXPECT_EQ(HoldsDocument(bytes), c.document);
    if (c.document) {
      ChartAreaHandle scratch = nullptr;
      ASSERT_EQ(ChartNewHiddenArea(&scratch), noErr);
      ChartArea* target = *scratch;
      Handle objects = nullptr;
      ASSERT_EQ(ReadEmbeddedChartDocument(area, picture, &target, &objects), noErr);
      EXPECT_EQ(ObjectArrayCount(objects), 2);
      EXPECT_EQ(target != nullptr, c.settings);
      if (target == nullptr) DisposeObjectArray(area, &objects);
      SInt32 scratchArg = ChartAreaReference(scratch);
      Command(11, {&scratchArg});
    }
    DisposeHandle(picture);
  }

  // Failures give a nil picture and the reference's code.
  SInt32 empty = NewHidden();
  struct Failure {
    SInt32 area;
    SInt32 object;
    SInt16 code;
  };
  const Failure failures[] = {
      {reference, 0, 15}, {reference, 999, 12}, {reference, -4, 11}, {empty, -1, 16}};
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.object);
    SInt32 areaArg = f.area;
    SInt32 object = f.object;
    EXPECT_EQ(Command(9, {&areaArg, &object}, 2), 0u);
    EXPECT_EQ(LastError(), f.code);
  }
}

// Command 8 stores the picture, the document or both into a picture or
// BLOB field, keeping the field's old trailer; the table and field are
// checked first, and a write the host refuses is reported.
TEST_F(ChartAreaCommandsTest, EightStoresTheDocumentInAPictureOrBlobField) {
  SInt32 reference = NewHidden();
  AddRect(reference, ChartDocRect{40960, 10240, 10240, 51200});
  struct Case {
    SInt16 field;
    SInt16 content;
    bool drawing;
    bool document;
    std::string trailer;
  };
  const Case cases[] = {
      {1, 1, true, false, "ABCDEF"},
      {1, 2, false, true, "ABCDEF"},
      {1, 3, true, true, "ABCDEF"},
      {2, 0, true, true, std::string(6, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << c.field << " content " << c.content);
    fields_[1].stored = std::string(20, 'p') + "ABCDEF";
    SInt32 areaArg = reference;
    SInt32 object = -1;
    SInt16 table = 2;
    SInt16 field = c.field;
    SInt16 content = c.content;
    Command(8, {&areaArg, &object, &table, &field, &content});
    ASSERT_EQ(LastError(), 0);
    const std::string stored = fields_[c.field].stored;
    ASSERT_GT(stored.size(), sizeof(Picture) + 6);
    EXPECT_EQ(stored.substr(stored.size() - 6), c.trailer);
    EXPECT_EQ(HoldsDocument(stored), c.document);
    Picture head;
    std::memcpy(&head, stored.data(), sizeof head);
    EXPECT_EQ(EmptyRect(&head.picFrame), !c.drawing);
  }

  struct Failure {
    SInt16 table;
    SInt16 field;
    SInt16 writeError;
    SInt16 code;
  };
  const Failure failures[] = {
      {0, 1, 0, 6}, {-1, 1, 0, 6}, {4, 1, 0, 6},  {1, 1, 0, 6},       {2, 0, 0, 7},
      {2, 9, 0, 7}, {2, 4, 0, 7},  {2, 3, 0, 54}, {2, 1, 4003, 4003},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(testing::Message() << "table " << f.table << " field " << f.field);
    const std::string before = fields_[1].stored;
    writeError_ = f.writeError;
    SInt32 areaArg = reference;
    SInt32 object = -1;
    SInt16 table = f.table;
    SInt16 field = f.field;
    SInt16 content = 0;
    Command(8, {&areaArg, &object, &table, &field, &content});
    EXPECT_EQ(LastError(), f.code);
    EXPECT_EQ(fields_[1].stored, before);
    writeError_ = 0;
  }
  // An object reference that names nothing.
  SInt32 areaArg = reference;
  SInt32 object = 77;
  SInt16 table = 2;
  SInt16 field = 1;
  SInt16 content = 0;
  Command(8, {&areaArg, &object, &table, &field, &content});
  EXPECT_EQ(LastError(), 12);
}

// Command 6 copies settings (with a print record of the target's own),
// objects (with new ids) or both; another `what` copies nothing, answers 1
// and still marks the target changed.
TEST_F(ChartAreaCommandsTest, SixCopiesSettingsAndObjectsIntoAnotherArea) {
  SInt32 source = NewHidden();
  AddRect(source, ChartDocRect{40960, 10240, 10240, 51200});
  AddRect(source, ChartDocRect{20480, 30720, 0, 71680});
  SetAreaSetting8(Area(source), 90, 1);
  SInt32 target = NewHidden();
  ChartArea* to = Area(target);
  SInt32 s = source;
  SInt32 t = target;
  SInt16 what = 3;
  Command(6, {&s, &t, &what});
  ASSERT_EQ(LastError(), 0);
  EXPECT_EQ(ObjectArrayCount(to->objects), 2);
  EXPECT_EQ(AreaSetting8(to, 90), 1);
  ASSERT_NE(to->printRecord, nullptr);
  EXPECT_NE(to->printRecord, Area(source)->printRecord);
  EXPECT_EQ(Bytes(to->printRecord), Bytes(Area(source)->printRecord));
  EXPECT_EQ(to->dirty, 1);
  // The copies are the target's own objects, with ids of its own.
  for (SInt16 i = 0; i < 2; ++i)
    EXPECT_NE(ObjectArrayAt(to->objects, i), ObjectArrayAt(Area(source)->objects, i));
  EXPECT_NE(ObjectId(ObjectArrayAt(to->objects, 0)), ObjectId(ObjectArrayAt(to->objects, 1)));

  what = 2;
  Command(6, {&s, &t, &what});
  EXPECT_EQ(ObjectArrayCount(to->objects), 4);
  EXPECT_EQ(ObjectArrayCount(Area(source)->objects), 2);

  to->dirty = 0;
  what = 4;
  Command(6, {&s, &t, &what});
  EXPECT_EQ(LastError(), 1);
  EXPECT_EQ(to->dirty, 1);
  EXPECT_EQ(ObjectArrayCount(to->objects), 4);

  SInt32 closed = 31337;
  what = 3;
  Command(6, {&closed, &t, &what});
  EXPECT_EQ(LastError(), 1);
  Command(6, {&s, &closed, &what});
  EXPECT_EQ(LastError(), 1);
}

// The area's callbacks and flags.
TEST_F(ChartAreaCommandsTest, TheCallbackCommandsSetTheAreasMaskMethodsAndFlags) {
  SInt32 reference = NewHidden();
  ChartArea* area = Area(reference);
  SInt32 a = reference;
  SInt32 mask = 0x12345;
  Command(15, {&a, &mask});
  EXPECT_EQ(area->eventMask, 0x12345);

  Str255 name;
  ToP(std::string(40, 'm'), name);
  Command(16, {name});
  EXPECT_EQ(FromP(Globals()->eventMethod), std::string(31, 'm'));
  ToP("", name);
  Command(16, {name});
  EXPECT_EQ(Globals()->eventMethod[0], 0);
  ToP(std::string(35, 'c'), name);
  Command(18, {&a, name});
  EXPECT_EQ(FromP(area->menuMethod), std::string(31, 'c'));

  struct EventCase {
    SInt16 code;
    uintptr_t result;
  };
  for (const EventCase& c : {EventCase{0, 0}, EventCase{1, 1}, EventCase{5, 16},
                             EventCase{32, 0x80000000u}, EventCase{33, 0}, EventCase{-2, 0}}) {
    SCOPED_TRACE(c.code);
    area->eventCode = c.code;
    EXPECT_EQ(UInt32(Command(17, {&a}, 0)), c.result);
  }

  SInt16 editing = 0;
  SInt16 leave = 1;
  area->mode = kChartAreaButton;
  Command(25, {&a, &editing, &leave});
  EXPECT_EQ(AreaSetting8(area, kChartSettingEditing), 0);
  EXPECT_EQ(area->mode, kChartAreaEditing);
  editing = 5;
  leave = 1;
  area->mode = kChartAreaHidden;
  Command(25, {&a, &editing, &leave});
  EXPECT_EQ(AreaSetting8(area, kChartSettingEditing), 1);
  EXPECT_EQ(area->mode, kChartAreaHidden);
}

// Commands 104 and 105: a negative argument leaves its setting, 0 clears
// and positive sets; the type only when it is a chart type; the document
// marked changed even when nothing changed.
TEST_F(ChartAreaCommandsTest, ThePreferencesAreReadAndSetOneByOne) {
  SInt32 reference = NewHidden();
  ChartArea* area = Area(reference);
  struct Case {
    SInt16 in[4];
    SInt16 out[4];
  };
  const Case cases[] = {
      {{1, 1, 3, 1}, {1, 1, 3, 1}},       {{-1, -1, -1, -1}, {1, 1, 3, 1}},
      {{0, -5, 9, 0}, {0, 1, 3, 0}},      {{7, 0, 100, -1}, {1, 0, 100, 0}},
      {{-1, -1, 106, 2}, {1, 0, 100, 1}}, {{-1, -1, 8, -1}, {1, 0, 8, 1}},
  };
  for (const Case& c : cases) {
    area->dirty = 0;
    SInt32 a = reference;
    SInt16 in[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    Command(105, {&a, &in[0], &in[1], &in[2], &in[3]});
    EXPECT_EQ(LastError(), 0);
    EXPECT_EQ(area->dirty, 1);
    SInt16 out[4] = {-9, -9, -9, -9};
    Command(104, {&a, &out[0], &out[1], &out[2], &out[3]});
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], c.out[k]) << k << " after " << c.in[k];
  }
}

// Commands 12 and 106: the page rectangle in points from the grid origin,
// and its size.
TEST_F(ChartAreaCommandsTest, TheDocumentRectangleAndSizeAreInPoints) {
  SInt32 reference = NewHidden();
  ChartArea* area = Area(reference);
  area->docBounds = ChartDocRect{51200, -102400, -51200, 102400};
  SInt32 a = reference;
  double width = 0;
  double height = 0;
  Command(106, {&a, &width, &height});
  EXPECT_EQ(width, 200.0);
  EXPECT_EQ(height, 100.0);
  SInt16 visible = 0;
  double r[4] = {0, 0, 0, 0};
  Command(12, {&a, &visible, &r[0], &r[1], &r[2], &r[3]});
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(r[2] - r[0], 200.0);
  EXPECT_EQ(r[3] - r[1], 100.0);
  visible = 1;
  Command(12, {&a, &visible, &r[0], &r[1], &r[2], &r[3]});
  EXPECT_GT(r[2], r[0]);
  EXPECT_GT(r[3], r[1]);
}

// Commands 120 and 121: area -1 sets the module defaults, which areas made
// later take and areas made before keep their own.
TEST_F(ChartAreaCommandsTest, DocumentAccessOfMinusOneIsTheDefaultOfLaterAreas) {
  const SInt32 before = NewHidden();
  const UInt8 beforeOpen = Area(before)->openThroughHost;
  SInt32 defaults = -1;
  SInt32 which = 1;
  SInt32 value = 0;
  Command(120, {&defaults, &which, &value});
  which = 0;
  value = 7;
  Command(120, {&defaults, &which, &value});
  EXPECT_EQ(Globals()->defaultOpenThroughHost, 0);
  EXPECT_EQ(Globals()->defaultSaveThroughHost, 1);
  const SInt32 after = NewHidden();
  EXPECT_EQ(Area(after)->openThroughHost, 0);
  EXPECT_EQ(Area(after)->saveThroughHost, 1);
  EXPECT_EQ(Area(before)->openThroughHost, beforeOpen);

  SInt32 a = after;
  which = 5;
  value = 1;
  Command(120, {&a, &which, &value});
  SInt32 read = -9;
  Command(121, {&a, &which, &read});
  EXPECT_EQ(read, 1);
  Command(121, {&defaults, &which, &read});
  EXPECT_EQ(read, 0);
  which = 0;
  Command(121, {&defaults, &which, &read});
  EXPECT_EQ(read, 1);
}

// Command 107: sides from 72 points to the largest extent resize the page
// about the origin; anything outside that range changes nothing and is no
// error.
TEST_F(ChartAreaCommandsTest, SevenHundredSevenSetsTheSizeWithinItsRange) {
  SInt32 reference = NewHidden();
  ChartArea* area = Area(reference);
  struct Case {
    double width;
    double height;
    bool taken;
  };
  const Case cases[] = {
      {200.0, 100.0, true},         {72.0, 3500.0, true},   {71.9, 300.0, false},
      {300.0, 71.9, false},         {3500.1, 300.0, false}, {-200.0, 100.0, false},
      {std::nan(""), 100.0, false}, {1e300, 100.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    area->docBounds = ChartDocRect{102400, -153600, -102400, 153600};
    area->dirty = 0;
    SInt32 a = reference;
    double width = c.width;
    double height = c.height;
    Command(107, {&a, &width, &height});
    EXPECT_EQ(LastError(), 0);
    EXPECT_EQ(area->dirty, c.taken ? 1 : 0);
    double w = 0;
    double h = 0;
    Command(106, {&a, &w, &h});
    EXPECT_EQ(w, c.taken ? std::trunc(c.width * 1024) / 1024 : 300.0);
    EXPECT_EQ(h, c.taken ? std::trunc(c.height * 1024) / 1024 : 200.0);
    if (c.taken) {
      EXPECT_EQ(area->docBounds.left, -SInt32(std::trunc(c.width * 1024)) / 2);
    }
  }
}

// Commands 56 and 57 over the area's print: without a dialog one PDF in
// "Printed", a cancelled dialog 20, no print record 59, a merge over a
// table that is none 6, and the merge table's choice cancelled (20).
TEST_F(ChartAreaCommandsTest, FiftySixAndFiftySevenPrintOrAnswerTheirErrors) {
  const std::string dir = platform::test::MakeTempFolder("chart-area-commands-");
  ASSERT_FALSE(dir.empty());
  static std::string printed;
  printed = dir + "/Printed";
  platform::draw::PrintingPlaces().printedFolder = [](FSRef* out) {
    out->posixPath = printed;
    return true;
  };
  const auto files = [&] {
    size_t n = 0;
    if (std::filesystem::exists(printed))
      for (const auto& entry : std::filesystem::directory_iterator(printed))
        n += entry.is_regular_file();
    return n;
  };
  SInt32 reference = NewHidden();
  // A square on the document's first page.
  const ChartDocRect& bounds = Area(reference)->docBounds;
  AddRect(reference, ChartDocRect{bounds.top - 10240, bounds.left + 10240, bounds.top - 51200,
                                  bounds.left + 51200});
  SInt32 a = reference;
  SInt16 status = 0;
  SInt16 dialog = 0;
  Command(56, {&a, &status, &dialog});
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(files(), 1u);
  dialog = 1;
  Command(56, {&a, &status, &dialog});
  EXPECT_EQ(LastError(), 20);
  EXPECT_EQ(files(), 1u);
  struct Merge {
    SInt16 table;
    SInt16 code;
  };
  dialog = 0;
  for (const Merge& m : {Merge{0, 20}, Merge{-1, 6}, Merge{9, 6}}) {
    SCOPED_TRACE(m.table);
    SInt16 table = m.table;
    Command(57, {&a, &table, &status, &dialog});
    EXPECT_EQ(LastError(), m.code);
  }
  EXPECT_EQ(files(), 1u);
  ChartArea* area = Area(reference);
  Handle record = area->printRecord;
  area->printRecord = nullptr;
  Command(56, {&a, &status, &dialog});
  EXPECT_EQ(LastError(), 59);
  SInt16 table = 2;
  Command(57, {&a, &table, &status, &dialog});
  EXPECT_EQ(LastError(), 59);
  area->printRecord = record;
  ResetPrintingSessionForTests();
  platform::draw::ResetPrintingForTests();
  platform::test::RemoveTempFolder(dir);
}

// A hidden area whose private window went with the process that made it
// gets a new one for its next command, and draws there.
TEST_F(ChartAreaCommandsTest, AHiddenAreaWhoseWindowWentGetsANewOne) {
  SInt32 reference = NewHidden();
  AddRect(reference, ChartDocRect{40960, 10240, 10240, 51200});
  const WindowRef gone = Area(reference)->privateWindow;
  DisposeWindow(gone);
  SInt32 a = reference;
  SInt32 object = -1;
  Handle picture = reinterpret_cast<Handle>(Command(9, {&a, &object}, 2));
  EXPECT_EQ(LastError(), 0);
  ASSERT_NE(picture, nullptr);
  DisposeHandle(picture);
  EXPECT_TRUE(IsValidWindowPtr(Area(reference)->privateWindow));
}

// The pictures two areas give for all their objects without data, compared
// byte for byte.
std::string ObjectsPicture(ChartAreaCommandsTest* test, SInt32 reference) {
  SInt32 a = reference;
  SInt32 object = -3;
  Handle picture = reinterpret_cast<Handle>(test->Command(9, {&a, &object}, 2));
  const std::string bytes = Bytes(picture);
  if (picture != nullptr) DisposeHandle(picture);
  return bytes;
}

// Commands 3 and 2: a document saved under a method's name opens into
// another area with the same objects; the file type argument picks a chart
// document (anything but four characters), a picture file, or nothing
// (17); names of the database's own files are refused; empty names ask
// the dialogs, which the daemon cancels (20).
TEST_F(ChartAreaCommandsTest, ThreeSavesAndTwoOpensDocumentsByName) {
  const std::string dir = platform::test::MakeTempFolder("chart-area-documents-");
  ASSERT_FALSE(dir.empty());
  const std::string colon = platform::ColonPathFromPosix(dir) + ":";
  SInt32 source = NewHidden();
  {
    SInt32 a = source;
    double width = 240;
    double height = 180;
    Command(107, {&a, &width, &height});
  }
  AddRect(source, ChartDocRect{40960, 10240, 10240, 51200});
  AddRect(source, ChartDocRect{20480, 30720, 0, 71680});
  const auto save = [&](SInt32 reference, const std::string& name, const std::string& type,
                        SInt16 selectionOnly = 0) {
    SInt32 a = reference;
    Str255 file;
    ToP(name, file);
    Str255 kind;
    ToP(type, kind);
    Command(3, {&a, file, kind, &selectionOnly});
    EXPECT_EQ(FromP(file), name);
    return LastError();
  };
  const auto open = [&](SInt32 reference, const std::string& name, SInt16 add) {
    SInt32 a = reference;
    Str255 file;
    ToP(name, file);
    Command(2, {&a, file, &add});
    return LastError();
  };
  EXPECT_EQ(save(source, colon + "Sales.QCT", ""), 0);
  EXPECT_EQ(save(source, colon + "Three.QCT", "PIC"), 0);
  EXPECT_EQ(save(source, colon + "Five.QCT", "PICTS"), 0);
  EXPECT_EQ(save(source, colon + "Sales.PICT", "PICT"), 0);
  EXPECT_EQ(save(source, colon + "Sales.TEXT", "TEXT"), 17);
  EXPECT_FALSE(std::filesystem::exists(dir + "/Sales.TEXT"));
  const std::string picture = platform::test::ReadWholeFile(dir + "/Sales.PICT");
  ASSERT_GT(picture.size(), 512u);
  EXPECT_EQ(picture.substr(0, 512), std::string(512, '\0'));
  EXPECT_FALSE(HoldsDocument(picture));
  for (const char* name : {"Sales.QCT", "Three.QCT", "Five.QCT"}) {
    SCOPED_TRACE(name);
    const std::string bytes = platform::test::ReadWholeFile(dir + "/" + name);
    EXPECT_EQ(bytes.substr(0, 4), "CTDC");
    SInt32 target = NewHidden();
    EXPECT_EQ(open(target, colon + name, 0), 0);
    EXPECT_EQ(ObjectArrayCount(Area(target)->objects), 2);
    EXPECT_EQ(Area(target)->replaced, 1);
    EXPECT_EQ(ObjectsPicture(this, target), ObjectsPicture(this, source));
    // On the page it was saved on.
    const ChartDocRect& read = Area(target)->docBounds;
    const ChartDocRect& saved = Area(source)->docBounds;
    EXPECT_EQ(std::vector<SInt32>({read.top, read.left, read.bottom, read.right}),
              std::vector<SInt32>({saved.top, saved.left, saved.bottom, saved.right}));
    EXPECT_EQ(Area(target)->pageWidth, Area(source)->pageWidth);
    SInt32 gone = target;
    Command(11, {&gone});
  }
  // A picture file is added as one picture object, to the document or in
  // place of it.
  SInt32 target = NewHidden();
  AddRect(target, ChartDocRect{40960, 10240, 10240, 51200});
  EXPECT_EQ(open(target, colon + "Sales.PICT", 1), 0);
  EXPECT_EQ(ObjectArrayCount(Area(target)->objects), 2);
  EXPECT_EQ(open(target, colon + "Sales.PICT", 0), 0);
  EXPECT_EQ(ObjectArrayCount(Area(target)->objects), 1);
  // Missing, unreadable and the database's own.
  EXPECT_EQ(open(target, colon + "Missing.QCT", 0), fnfErr);
  std::ofstream(dir + "/Notes.TEXT") << "no chart";
  EXPECT_EQ(open(target, colon + "Notes.TEXT", 0), 17);
  static std::string guarded;
  guarded = dir + "/Base.Q7D";
  std::ofstream(guarded) << "data";
  platform::draw::PrintingPlaces().isProtectedFile = [](const FSRef& f) {
    return f.posixPath == guarded;
  };
  EXPECT_EQ(save(source, colon + "Base.Q7D", ""), wrPermErr);
  EXPECT_EQ(open(target, colon + "Base.Q7D", 0), wrPermErr);
  EXPECT_EQ(platform::test::ReadWholeFile(guarded), "data");
  platform::draw::PrintingPlaces().isProtectedFile = nullptr;
  // The dialogs: cancelled, and the name argument left empty.
  EXPECT_EQ(save(source, "", ""), 20);
  EXPECT_EQ(open(target, "", 0), 20);
  platform::test::RemoveTempFolder(dir);
}

// Commands 5 and 7 load what 8 and 9 made: the document replaces the
// area's; a field of another type is refused (54), a picture that is nil
// or too short answers 8, and data that is no readable document leaves
// the area as it was and still answers 0.
TEST_F(ChartAreaCommandsTest, FiveAndSevenLoadDocumentsFromFieldsAndPictures) {
  SInt32 source = NewHidden();
  AddRect(source, ChartDocRect{40960, 10240, 10240, 51200});
  AddRect(source, ChartDocRect{20480, 30720, 0, 71680});
  SInt32 s = source;
  SInt32 object = -2;
  SInt16 table = 2;
  SInt16 field = 1;
  SInt16 content = 0;
  Command(8, {&s, &object, &table, &field, &content});
  ASSERT_EQ(LastError(), 0);

  SInt32 target = NewHidden();
  SInt32 t = target;
  Command(5, {&t, &table, &field});
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(ObjectArrayCount(Area(target)->objects), 2);
  EXPECT_EQ(ObjectsPicture(this, target), ObjectsPicture(this, source));
  struct Failure {
    SInt16 table;
    SInt16 field;
    SInt16 code;
  };
  for (const Failure& f : {Failure{0, 1, 6}, Failure{2, 0, 7}, Failure{2, 3, 54}}) {
    SInt16 ft = f.table;
    SInt16 ff = f.field;
    Command(5, {&t, &ft, &ff});
    EXPECT_EQ(LastError(), f.code) << f.table << "." << f.field;
  }

  // Command 7 with command 9's picture, which ends with its six bytes.
  SInt32 other = NewHidden();
  SInt32 o = other;
  Handle picture = reinterpret_cast<Handle>(Command(9, {&s, &object}, 2));
  ASSERT_NE(picture, nullptr);
  Command(7, {&o, &picture});
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(ObjectArrayCount(Area(other)->objects), 2);
  // A damaged copy: its document cannot be read, the area keeps its own.
  std::string bytes = Bytes(picture);
  const size_t tag = bytes.find("CTDC");
  ASSERT_NE(tag, std::string::npos);
  bytes[tag + 4 * 6 + 3] = char(0x7F);  // the objects' length past the block
  Handle damaged = NewHandle(Size(bytes.size()));
  std::memcpy(*damaged, bytes.data(), bytes.size());
  Command(7, {&o, &damaged});
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(ObjectArrayCount(Area(other)->objects), 2);
  DisposeHandle(damaged);
  DisposeHandle(picture);
  Handle none = nullptr;
  Command(7, {&o, &none});
  EXPECT_EQ(LastError(), 8);
  Handle tiny = NewHandleClear(16);
  Command(7, {&o, &tiny});
  EXPECT_EQ(LastError(), 8);
  DisposeHandle(tiny);
}

// Command 4 gives the area the default area's document; command 500 runs
// the creation command, whose dialog the daemon cancels: its result 20,
// the command's own code 0.
TEST_F(ChartAreaCommandsTest, FourResetsTheDocumentAndFiveHundredAnswersItsDialog) {
  SInt32 reference = NewHidden();
  AddRect(reference, ChartDocRect{40960, 10240, 10240, 51200});
  SInt32 a = reference;
  Command(4, {&a});
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(ObjectArrayCount(Area(reference)->objects), 0);
  EXPECT_EQ(Area(reference)->replaced, 1);
  SInt16 report = 1;
  EXPECT_EQ(Command(500, {&a, &report}), 20u);
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(ObjectArrayCount(Area(reference)->objects), 0);
  // The objects of the module's default area come with the new document,
  // as copies of their own.
  const SInt32 defaults = ChartAreaReference(ChartDefaultArea());
  AddRect(defaults, ChartDocRect{20480, 0, 0, 20480});
  Command(4, {&a});
  EXPECT_EQ(LastError(), 0);
  ASSERT_EQ(ObjectArrayCount(Area(reference)->objects), 1);
  EXPECT_NE(ObjectArrayAt(Area(reference)->objects, 0), ObjectArrayAt(Area(defaults)->objects, 0));
}

// Command 3 without a name saves where the save dialog says and gives the
// chosen file's full path back; a path past 255 characters answers 53
// (the document is saved all the same).
TEST_F(ChartAreaCommandsTest, ThreeWithoutANameGivesTheChosenPathBack) {
  const std::string dir = platform::test::MakeTempFolder("chart-area-dialog-");
  ASSERT_FALSE(dir.empty());
  const std::string deep = dir + "/" + std::string(200, 'd');
  ASSERT_TRUE(std::filesystem::create_directories(deep));
  const std::string longName = std::string(60, 'f') + ".QCT";
  SInt32 source = NewHidden();
  AddRect(source, ChartDocRect{40960, 10240, 10240, 51200});
  SInt32 a = source;
  Str255 file = {0};
  Str255 kind = {0};
  SInt16 selectionOnly = 0;
  {
    platform::test::ScriptedResponder responder;
    responder
        .Expect(platform::QuestionKind::kFileDialog, "",
                platform::Answer{noErr, 0, platform::ColonPathFromPosix(dir) + ":Chosen.QCT"})
        .Expect(platform::QuestionKind::kFileDialog, "",
                platform::Answer{noErr, 0, platform::ColonPathFromPosix(deep) + ":" + longName});
    Command(3, {&a, file, kind, &selectionOnly});
    EXPECT_EQ(LastError(), 0);
    const std::string path = FromP(file);
    EXPECT_EQ(path, platform::ColonPathFromPosix(dir) + ":Chosen.QCT");
    EXPECT_TRUE(std::filesystem::exists(dir + "/Chosen.QCT"));
    file[0] = 0;
    Command(3, {&a, file, kind, &selectionOnly});
    EXPECT_EQ(LastError(), 53);
    EXPECT_EQ(file[0], 0);
    EXPECT_TRUE(std::filesystem::exists(deep + "/" + longName));
  }
  platform::test::RemoveTempFolder(dir);
}

}  // namespace
}  // namespace chart_area_commands_test
