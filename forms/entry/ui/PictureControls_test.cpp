// Picture buttons, picture menus, bevel buttons and positioned pictures in
// a shown form window: clicks and presses go through the window's handler
// with the simulated mouse, the object methods append each form event to
// the interprocess variable vLog, the clock is virtual, and the pictures are
// grids of coloured cells recorded here.
#include "forms/entry/ui/PictureControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/structure/PseudoResources.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/HListTestSupport.h"
#include "forms/entry/ui/FormControlTracking.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/PositionedPictures.h"
#include "forms/entry/ui/VFormObject_BevelButton.h"
#include "forms/entry/ui/VFormObject_PictureButton.h"
#include "forms/entry/ui/VFormObject_PictureMenu.h"
#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "framework/system/CachedBitmaps.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/PictureTrailer.h"
#include "language/core/VariableAccess.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"
#include "shell/LanguageSymbols.h"

// Its own namespace: the test programs are built in batches of files.
namespace forms::picture_controls_test {
namespace {

using test::Obj;

constexpr const char* kGoldens = "forms/entry/ui/testdata/golden";
constexpr UInt32 Bit(int n) { return UInt32(1) << (n % 32); }
// Click, double click; long press and arrow.
constexpr UInt32 kMask1 = Bit(4) | Bit(13);
constexpr UInt32 kMask2 = Bit(38) | Bit(39);

const RGBColor kCellColours[] = {
    {0xFFFF, 0, 0},      {0, 0xC000, 0},           {0, 0, 0xFFFF},
    {0xFFFF, 0xFFFF, 0}, {0xFFFF, 0, 0xFFFF},      {0, 0xFFFF, 0xFFFF},
    {0xFFFF, 0x8000, 0}, {0x8000, 0x8000, 0x8000}, {0, 0, 0},
};

// A picture of columns x rows cells of w x h pixels, each painted its own
// colour (row by row), with the language's trailer after it.
Handle GridPicture(SInt16 columns, SInt16 rows, SInt16 w, SInt16 h, SInt16 firstColour = 0) {
  GWorldPtr world = nullptr;
  const Rect one{0, 0, 1, 1};
  EXPECT_EQ(NewGWorld(&world, 32, &one, nullptr, nullptr, 0), noErr);
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  const Rect frame{0, 0, SInt16(rows * h), SInt16(columns * w)};
  const OpenCPicParams params{frame, 0x00480000, 0x00480000, -2, 0, 0};
  PicHandle picture = OpenCPicture(&params);
  EXPECT_NE(picture, nullptr);
  for (SInt16 i = 0; i < columns * rows; ++i) {
    RGBForeColor(&kCellColours[(i + firstColour) % 9]);
    const Rect cell{SInt16(i / columns * h), SInt16(i % columns * w), SInt16((i / columns + 1) * h),
                    SInt16((i % columns + 1) * w)};
    PaintRect(&cell);
  }
  ClosePicture();
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(world);
  Handle data = reinterpret_cast<Handle>(picture);
  EXPECT_EQ(AppendPictureTrailer(data, PictureTrailer{}), noErr);
  return data;
}

LangValue PictureValue(Handle picture) {
  LangValue v;
  v.type = kPictureType;
  v.handle = picture;
  v.size = SInt32(GetHandleSize(picture));
  return v;
}

void SetRecordFormat(Handle record, const std::string& format) {
  SetHandleSize(record, Size(219 + format.size()));
  Str255 p;
  testing::ToPascal(format, p);
  VariableObjectRecord::format::Set(record, p);
}

class PictureControlsTest : public test::FormWindowFixture {
 protected:
  void SetUp() override {
    FormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    savedSymbols_ = shell::LanguageSymbols();
    auto& separator = shell::LanguageSymbols().texts[shell::kSymbolParameterSeparator];
    separator[0] = 1;
    separator[1] = ';';
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
    FormObjectFactory().makers[size_t(FormObjectClass::kPictureButton)] = MakePictureButtonObject;
    FormObjectFactory().makers[size_t(FormObjectClass::kPictureMenu)] = MakePictureMenuObject;
    FormObjectFactory().makers[size_t(FormObjectClass::kBevelButton)] = MakeBevelButtonObject;
    // The form's variables are the running process's.
    VariableAccessHooks().providerTable = [](VariableProvider* provider, UInt8 scope) {
      return reinterpret_cast<VFormContext*>(provider)->GetVariableTable(scope);
    };
    platform::sim::ResetInputState();
  }
  void TearDown() override {
    FormWindowFixture::TearDown();
    VariableAccessHooks().providerTable = nullptr;
    shell::LanguageSymbols() = savedSymbols_;
  }

  SInt16 Logger(const std::string& more = "") {
    std::vector<std::string> lines = {"<>vLog:=<>vLog+VALUE AS TEXT(FORM EVENT)+\";\""};
    if (!more.empty()) lines.push_back(more);
    return language::test::StorePackMethod(lines);
  }

  // Objects at their rectangles, each a variable of the display kind named
  // like the object, with its format and value, in a shown window of
  // width x height, opened through event 16.
  struct Spec {
    std::string name;
    SInt16 top, left, bottom, right;
    UInt8 displayKind;
    std::string format;
    SInt32 value = 0;
  };
  saisierec* Open(const std::vector<Spec>& specs, SInt16 width = 64, SInt16 height = 48,
                  const std::string& more = "") {
    const SInt16 method = Logger(more);
    std::vector<Obj> page;
    for (const Spec& s : specs)
      page.push_back(Obj{s.name, s.top, s.left, s.bottom, s.right, kVariableObject, s.displayKind,
                         method, kMask1, kMask2});
    Handle form = test::BuildForm({{}, page});
    size_t i = 0;
    for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next(), ++i) {
      Handle r = it.Current();
      Str255 name;
      FormObjectRecord::name::Get(r, name);
      VariableObjectRecord::variableName::Set(r, name);
      VariableObjectRecord::takesFocus::Set(r, 1);
      SetRecordFormat(r, specs[i].format);
    }
    auto* context = new saisierec(&table);
    contexts.push_back(context);
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    ShowFormWindow(context, false, false, width, height);
    Send(context, kFormEventOpenForm);
    // The opening set the numbers to 0; the values the cases start from.
    for (const Spec& spec : specs) Put(spec.name, language::test::MakeLongint(spec.value));
    ClearLogVariable();
    return context;
  }
  VFormObject* Object(saisierec* context, const std::string& name) {
    Str255 p;
    testing::ToPascal(name, p);
    return VFormObject::OfRecord(FindObjectByName(context->form, p));
  }
  SInt32 Value(const std::string& name) { return Get(name).longint; }

  // A press at a window point held for `holdSteps` polls of `ticksEach`,
  // released at `release` (the press point when not given); the clock moves
  // by `before` first.
  void Click(saisierec* context, Point at, UInt16 modifiers = 0, UInt32 before = 100,
             int holdSteps = 1, UInt32 ticksEach = 1, Point release = {-1, -1}) {
    clock.AdvanceTicks(before);
    const Rect content = Content(context);
    const Point global{SInt16(content.top + at.v), SInt16(content.left + at.h)};
    const Point up = release.h < 0
                         ? global
                         : Point{SInt16(content.top + release.v), SInt16(content.left + release.h)};
    std::vector<platform::sim::MouseStep> path;
    for (int i = 0; i < holdSteps; ++i) path.push_back({global, true, ticksEach});
    path.push_back({up, true, 1});
    path.push_back({up, false, 1});
    platform::sim::QueueMousePath(path);
    Send(context, mouseDown, 0, modifiers, global);
  }
  void Idle(saisierec* context, UInt32 ticks) {
    clock.AdvanceTicks(ticks);
    Send(context, kFormEventIdle);
  }
  void Redraw(saisierec* context) {
    Rect port;
    GetWindowPortBounds(context->windowRef, &port);
    shell::AddWindowUpdateRect(context->windowRef, &port);
    Send(context, updateEvt, WindowToMessage(context->windowRef));
  }
  void ExpectGolden(saisierec* context, const std::string& name) {
    Redraw(context);
    platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(context->windowRef), name,
                                                  kGoldens);
  }

  shell::LanguageSymbolState savedSymbols_;
};

// ---- The description and its grid.

TEST_F(PictureControlsTest, FormatItemsFillTheDescription) {
  Put("vPict", PictureValue(GridPicture(2, 3, 10, 10)));
  Put("vPict", PictureValue(GridPicture(2, 3, 10, 10)), kInterprocessScope);
  struct {
    const char* format;
    bool menu;
    SInt32 columns, rows, options, ticks, hMargin, vMargin;
    const char* variable;
    bool picture;
  } cases[] = {
      {"2;3;vPict", false, 2, 3, 0, 0, 0, 0, "vPict", true},
      {"2;3;vPict;33;60", false, 2, 3, 33, 60, 0, 0, "vPict", true},
      // A negative period is no animation.
      {"2;3;vPict;1;-5", false, 2, 3, 1, 0, 0, 0, "vPict", true},
      {";;vPict;;", false, 0, 0, 0, 0, 0, 0, "vPict", true},
      // "<>" names the interprocess variable.
      {"2;3;<>vPict", false, 2, 3, 0, 0, 0, 0, "\xD7vPict", true},
      {"2;3;vMissing;2", false, 2, 3, 2, 0, 0, 0, "vMissing", false},
      {"3;3;vPict;4;6;16", true, 3, 3, 16, 0, 4, 6, "vPict", true},
      {"3;3;vPict;4;6", true, 3, 3, 0, 0, 4, 6, "vPict", true},
      {"", false, 0, 0, 0, 0, 0, 0, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    VPictureButtonInfoBlock block;
    Str255 format;
    testing::ToPascal(c.format, format);
    ParsePictureFormat(&block, format, c.menu, nullptr);
    EXPECT_EQ(block.parsed, 1);
    EXPECT_EQ(block.columns, c.columns);
    EXPECT_EQ(block.rows, c.rows);
    EXPECT_EQ(block.options, c.options);
    EXPECT_EQ(block.ticks, c.ticks);
    EXPECT_EQ(block.horizontalMargin, c.hMargin);
    EXPECT_EQ(block.verticalMargin, c.vMargin);
    EXPECT_EQ(language::test::Str(block.pictureVariable), c.variable);
    EXPECT_EQ(block.picture != nullptr, c.picture);
  }
}

// Options survive a shorter format, the ticks are cleared at each reading.
TEST_F(PictureControlsTest, AShorterFormatKeepsTheOptionsButNotTheTicks) {
  Put("vPict", PictureValue(GridPicture(2, 3, 10, 10)));
  saisierec* context = Open({{"vButton", 4, 4, 24, 24, 27, "2;3;vPict;33;60"}});
  auto* button = static_cast<VFormObject_PictureButton*>(Object(context, "vButton"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Description().options, 33);
  EXPECT_EQ(button->Description().ticks, 60);
  Str255 shorter;
  testing::ToPascal("2;3;vPict", shorter);
  button->SetFormat(shorter);
  EXPECT_EQ(button->Description().options, 33);
  EXPECT_EQ(button->Description().ticks, 0);
}

// "?" and an id take the structure's picture and mask, ":" and an id the
// resource files'; an id that names nothing leaves no picture.
TEST_F(PictureControlsTest, ResourceReferencesTakeTheStructuresOrTheResourceFilesPicture) {
  Handle structurePicture = GridPicture(3, 3, 8, 8);
  AddPseudoResource(structurePicture, 'PICT', 600);
  ASSERT_EQ(GetPseudoResource('PICT', 600, false), structurePicture);
  struct {
    const char* format;
    bool picture;
  } cases[] = {{"3;3;?600", true}, {"3;3;?601", false}, {"3;3;:700", true}, {"3;3;:32000", false}};
  // A resource file the language opened: current, as it is while the
  // language's files are the innermost, and current again after the read.
  const std::string folder = platform::test::MakeTempFolder("picture-references-");
  ASSERT_EQ(platform::CreateResFileAtPath(folder + "/pictures.rsrc"), noErr);
  const SInt16 before = CurResFile();
  ASSERT_GT(before, 0);
  const SInt16 file = platform::OpenResFileAtPath(folder + "/pictures.rsrc", fsRdWrPerm);
  ASSERT_GT(file, 0);
  UseResFile(file);
  Handle filePicture = GridPicture(3, 3, 8, 8);
  const UInt8 noName[1] = {0};
  AddResource(filePicture, 'PICT', 700, noName);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    VPictureButtonInfoBlock block;
    Str255 format;
    testing::ToPascal(c.format, format);
    ParsePictureFormat(&block, format, true, nullptr);
    EXPECT_EQ(block.picture != nullptr, c.picture);
    EXPECT_EQ(block.pictureVariable[0], 0);
    if (c.picture) {
      EXPECT_EQ(reinterpret_cast<Handle>(block.picture),
                c.format[4] == '?' ? structurePicture : filePicture);
    }
    EXPECT_EQ(CurResFile(), file) << "the current resource file comes back";
  }
  CloseResFile(file);
  UseResFile(before);
  platform::test::RemoveTempFolder(folder);
}

TEST_F(PictureControlsTest, FrameCountsFollowTheOptions) {
  Handle picture = GridPicture(4, 4, 4, 4);
  struct {
    SInt32 columns, rows, options, stepping, animation;
  } cases[] = {
      {2, 3, 0, 6, 6},
      // A single cell steps between two values.
      {1, 1, 0, 2, 1},
      {2, 3, 0x80, 5, 5},
      {2, 3, 0x10, 5, 5},
      {2, 3, 0x90, 4, 4},
      // Two frames left: the rollover takes none from the stepping.
      {1, 2, 0x10, 2, 1},
      {1, 3, 0x90, 2, 1},
      // Grids that cannot be cut step and animate nothing.
      {0, 3, 0, 0, 0},
      {-2, 3, 0, 0, 0},
      {2, -3, 0, 0, 0},
      {17, 1, 0, 0, 0},
      {0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << " x " << c.rows << " options " << c.options);
    VPictureButtonInfoBlock block;
    block.picture = reinterpret_cast<PicHandle>(picture);
    block.columns = c.columns;
    block.rows = c.rows;
    block.options = c.options;
    EXPECT_EQ(PictureStepFrameCount(block), c.stepping);
    EXPECT_EQ(PictureAnimationFrameCount(block), c.animation);
  }
  VPictureButtonInfoBlock none;
  none.columns = 2;
  none.rows = 2;
  EXPECT_EQ(PictureStepFrameCount(none), 0);
  DisposeHandle(picture);
}

TEST_F(PictureControlsTest, CellsAreCutByTheRemainingLength) {
  struct {
    Rect area;
    SInt32 columns, rows;
    SInt64 n;
    bool found;
    Rect cell;
  } cases[] = {
      {{0, 0, 30, 20}, 2, 3, 1, true, {0, 0, 10, 10}},
      {{0, 0, 30, 20}, 2, 3, 6, true, {20, 10, 30, 20}},
      // 11 across 3 columns: 3, 4, 4.
      {{0, 0, 10, 11}, 3, 1, 2, true, {0, 3, 10, 7}},
      {{0, 0, 10, 11}, 3, 1, 3, true, {0, 7, 10, 11}},
      // 7 across 3: the one pixel left over is dropped.
      {{0, 0, 10, 7}, 3, 1, 3, true, {0, 4, 10, 6}},
      {{5, 5, 35, 25}, 2, 3, 4, true, {15, 15, 25, 25}},
      {{0, 0, 30, 20}, 2, 3, 0, false, {0, 0, 0, 0}},
      {{0, 0, 30, 20}, 2, 3, 7, false, {0, 0, 0, 0}},
      {{0, 0, 30, 20}, 2, 3, SInt64(1) << 40, false, {0, 0, 0, 0}},
      {{0, 0, 30, 20}, 0, 3, 1, false, {0, 0, 0, 0}},
      {{0, 0, 3, 3}, 4, 1, 1, false, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << " x " << c.rows << " cell " << c.n);
    Rect cell{1, 1, 1, 1};
    EXPECT_EQ(PictureCellRect(c.area, c.columns, c.rows, c.n, &cell), c.found);
    EXPECT_EQ(cell.top, c.cell.top);
    EXPECT_EQ(cell.left, c.cell.left);
    EXPECT_EQ(cell.bottom, c.cell.bottom);
    EXPECT_EQ(cell.right, c.cell.right);
  }
  const Rect area{0, 0, 30, 20};
  struct {
    Point at;
    SInt32 cell;
  } points[] = {{{0, 0}, 1},  {{5, 15}, 2},  {{29, 19}, 6},
                {{15, 5}, 3}, {{30, 5}, -1}, {{5, 20}, -1}};
  for (const auto& p : points)
    EXPECT_EQ(CellAtPoint(area, 2, 3, -1, p.at), p.cell) << p.at.v << "," << p.at.h;
  // The pixel a remainder of one drops is in no cell.
  EXPECT_EQ(CellAtPoint(Rect{0, 0, 10, 7}, 3, 1, 0, Point{5, 6}), 0);
  EXPECT_EQ(CellAtPoint(area, 0, 3, 9, Point{5, 5}), 9);
}

// ---- Picture buttons in the window.

// 2 columns and 3 rows step through the values 0 to 5 and stop at the last
// frame without option 0x02; each frame is drawn scaled into the object.
TEST_F(PictureControlsTest, APictureButtonStepsThroughItsFrames) {
  Put("vPict", PictureValue(GridPicture(2, 3, 10, 8)));
  saisierec* context = Open({{"vButton", 8, 12, 32, 52, 27, "2;3;vPict"}});
  const Point inside{20, 30};
  ExpectGolden(context, "picture-button-frame-1");
  // The last click finds the last frame: no change, no event.
  for (SInt32 expected : {1, 2, 3, 4, 5, 5}) {
    SCOPED_TRACE(expected);
    const SInt32 before = Value("vButton");
    ClearLogVariable();
    Click(context, inside);
    EXPECT_EQ(Value("vButton"), expected);
    EXPECT_EQ(Log(), before != expected ? "4;" : "");
    ExpectGolden(context, "picture-button-frame-" + std::to_string(expected + 1));
  }
}

TEST_F(PictureControlsTest, ClicksStepUnderTheOptions) {
  struct {
    const char* what;
    const char* format;
    SInt32 start;
    UInt16 modifiers;
    std::vector<SInt32> values;
  } cases[] = {
      {"a single cell alternates", "1;1;vPict", 0, 0, {1, 0, 1}},
      {"wrapping goes on past the last frame", "2;3;vPict;2", 4, 0, {5, 0, 1}},
      {"Shift-click at frame 0 wraps to the last", "2;3;vPict;2", 0, shiftKey, {5, 4}},
      {"Shift-click without wrapping stops at 0", "2;3;vPict", 1, shiftKey, {0, 0}},
      {"the last frame reserved is never reached", "2;3;vPict;128", 3, 0, {4, 4}},
      {"switching back returns to frame 0", "2;3;vPict;32", 2, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("vPict", PictureValue(GridPicture(2, 3, 10, 8)));
    saisierec* context = Open({{"vButton", 8, 12, 32, 52, 27, c.format, c.start}});
    for (SInt32 expected : c.values) {
      Click(context, Point{20, 30}, c.modifiers);
      EXPECT_EQ(Value("vButton"), expected);
    }
  }
}

// The picture is read from its variable before each draw and idle turn:
// a method that puts another picture there changes what the button shows.
TEST_F(PictureControlsTest, TheButtonFollowsItsVariablesPicture) {
  Put("vPict", PictureValue(GridPicture(2, 3, 10, 8)));
  saisierec* context = Open({{"vButton", 8, 12, 32, 52, 27, "2;3;vPict;0;60"}});
  auto centre = [&] {
    Redraw(context);
    platform::RGBImage image;
    EXPECT_EQ(platform::draw::ReadPortImage(GetWindowPort(context->windowRef), &image), noErr);
    const size_t at = (size_t(20) * size_t(image.width) + 32) * 3;
    // 8-bit components, as the colours' high bytes.
    return RGBColor{UInt16(image.rgb[at] << 8), UInt16(image.rgb[at + 1] << 8),
                    UInt16(image.rgb[at + 2] << 8)};
  };
  Idle(context, 0);
  EXPECT_EQ(Value("vButton"), 1);
  EXPECT_EQ(centre().green, kCellColours[1].green & 0xFF00);
  // The old handle is gone with the assignment: the next idle turn steps
  // over the new picture, and the draw shows it.
  Put("vPict", PictureValue(GridPicture(2, 3, 10, 8, 2)));
  Idle(context, 61);
  EXPECT_EQ(Value("vButton"), 2);
  const RGBColor shown = centre();
  EXPECT_EQ(shown.red, kCellColours[4].red & 0xFF00);
  EXPECT_EQ(shown.blue, kCellColours[4].blue & 0xFF00);
  // A variable that holds no picture any more: no step, nothing of it drawn.
  Put("vPict", language::test::MakeText("gone"));
  Idle(context, 61);
  EXPECT_EQ(Value("vButton"), 2);
  EXPECT_EQ(centre().red, 0xFF00) << "the window's white";
  EXPECT_EQ(centre().green, 0xFF00);
}

// A click outside while the mouse is held shows the starting frame again:
// released outside, the value stays.
TEST_F(PictureControlsTest, APressReleasedOutsideKeepsTheValue) {
  Put("vPict", PictureValue(GridPicture(2, 3, 10, 8)));
  saisierec* context = Open({{"vButton", 8, 12, 32, 52, 27, "2;3;vPict", 2}});
  Click(context, Point{20, 30}, 0, 100, 1, 1, Point{44, 60});
  EXPECT_EQ(Value("vButton"), 2);
  EXPECT_EQ(Log(), "");
}

// The animation steps on the clock, not by clicks: a click counts as an
// activation but keeps the value; a negative period animates nothing.
TEST_F(PictureControlsTest, AnAnimatedButtonStepsOnTheClockOnly) {
  Put("vPict", PictureValue(GridPicture(2, 2, 10, 8)));
  saisierec* context = Open({{"vButton", 8, 12, 32, 52, 27, "2;2;vPict;0;60"},
                             {"vStill", 36, 12, 44, 52, 27, "2;2;vPict;0;-60"}},
                            64, 48);
  Idle(context, 0);
  const SInt32 start = Value("vButton");
  Click(context, Point{20, 30});
  EXPECT_EQ(Value("vButton"), start);
  EXPECT_EQ(Log(), "4;");
  // The click's 100 ticks made a step due; from there one every 60 ticks.
  Idle(context, 0);
  SInt32 current = (start + 1) % 4;
  EXPECT_EQ(Value("vButton"), current);
  for (int step = 1; step <= 4; ++step) {
    SCOPED_TRACE(step);
    Idle(context, 30);
    EXPECT_EQ(Value("vButton"), current) << "no step before its period";
    Idle(context, 31);
    current = (current + 1) % 4;
    EXPECT_EQ(Value("vButton"), current);
    ExpectGolden(context, "picture-animation-step-" + std::to_string(step));
  }
  EXPECT_EQ(Value("vStill"), 0);
}

// Without a picture (a variable holding none) or with a grid that cannot
// be cut, a click changes nothing and raises nothing; the missing picture
// shows a grey frame, the unusable grid nothing.
TEST_F(PictureControlsTest, AMissingPictureOrABadGridIgnoresClicks) {
  Put("vPict", PictureValue(GridPicture(2, 2, 10, 8)));
  Put("vText", language::test::MakeText("no picture"));
  saisierec* context = Open({{"vNone", 4, 4, 20, 28, 27, "2;2;vText"},
                             {"vBad", 24, 4, 40, 28, 27, "0;2;vPict"},
                             {"vHuge", 4, 34, 20, 58, 27, "100;2;vPict"}});
  for (const char* name : {"vNone", "vBad", "vHuge"}) {
    SCOPED_TRACE(name);
    const Rect r = Object(context, name)->GetRectInWindow(-1);
    Click(context, Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)});
    EXPECT_EQ(Value(name), 0);
  }
  EXPECT_EQ(Log(), "");
  ExpectGolden(context, "picture-button-missing-and-bad");
}

// A disabled button with option 0x80 shows its last cell, without it the
// value's cell greyed; a hovered rollover button its rollover cell.
TEST_F(PictureControlsTest, DisabledAndRolloverCells) {
  Put("vPict", PictureValue(GridPicture(2, 2, 10, 8)));
  saisierec* context = Open({{"vLast", 4, 4, 20, 28, 27, "2;2;vPict;128", 0},
                             {"vDim", 4, 34, 20, 58, 27, "2;2;vPict", 1},
                             {"vOver", 26, 4, 42, 28, 27, "2;2;vPict;16", 0}});
  Object(context, "vLast")->SetVariableFlag(0x80);
  Object(context, "vDim")->SetVariableFlag(0x80);
  // The mouse over the rollover button marks it at the next idle turn.
  const Rect content = Content(context);
  platform::sim::SetMouse(Point{SInt16(content.top + 34), SInt16(content.left + 16)}, false);
  Idle(context, 1);
  EXPECT_EQ(VariableObjectRecord::pictureHover::Get(Object(context, "vOver")->GetObjectRecord()),
            1);
  ExpectGolden(context, "picture-button-disabled-and-rollover");
  platform::sim::SetMouse(Point{0, 0}, false);
  Idle(context, 1);
  EXPECT_EQ(VariableObjectRecord::pictureHover::Get(Object(context, "vOver")->GetObjectRecord()),
            0);
}

// The push option makes a picture button an action button, read from its
// description rather than from the record.
TEST_F(PictureControlsTest, ThePushOptionComesFromTheDescription) {
  Put("vPict", PictureValue(GridPicture(2, 2, 10, 8)));
  saisierec* context = Open(
      {{"vPush", 4, 4, 20, 28, 27, "2;2;vPict;32"}, {"vPlain", 4, 34, 20, 58, 27, "2;2;vPict;1"}});
  EXPECT_TRUE(IsActionButtonKind(Object(context, "vPush")->GetObjectRecord()));
  EXPECT_FALSE(IsActionButtonKind(Object(context, "vPlain")->GetObjectRecord()));
}

// A press from the keyboard takes one step from the centre; a bevel
// toggle's press negates its value; both then raise 4.
TEST_F(PictureControlsTest, KeyboardPressesStepOnce) {
  Put("vPict", PictureValue(GridPicture(2, 3, 10, 8)));
  saisierec* context = Open({{"vButton", 4, 4, 20, 28, 27, "2;3;vPict", 2},
                             {"tFlip", 24, 4, 40, 28, 19, "Flip;;;0;1;0;2;10;10;0;0", 1}});
  VKeySwitch space(32, 49, false, false, false);
  Object(context, "vButton")->DispatchPress(space);
  EXPECT_EQ(Value("vButton"), 3);
  Object(context, "tFlip")->DispatchPress(space);
  EXPECT_EQ(Value("tFlip"), 0);
  EXPECT_EQ(Log(), "4;4;");
}

// ---- Picture menus.

// A 3 x 3 menu from the structure's picture: the Responder's choice of
// cell n becomes the value n and raises 4; no choice raises nothing.
TEST_F(PictureControlsTest, APictureMenuChoosesACell) {
  Handle picture = GridPicture(3, 3, 8, 8);
  AddPseudoResource(picture, 'PICT', 610);
  saisierec* context = Open({{"vMenu", 8, 8, 32, 32, 17, "3;3;?610;4;4"}});
  const SInt32 id = FreePictureMenuId();
  EXPECT_EQ(id, 2578);
  for (SInt32 item : {1, 5, 9}) {
    SCOPED_TRACE(item);
    ClearLogVariable();
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kMenu, "", platform::ItemAnswer((id << 16) | item));
    Click(context, Point{20, 20});
    EXPECT_EQ(Value("vMenu"), item);
    EXPECT_EQ(Log(), "4;");
  }
  ExpectGolden(context, "picture-menu-cell-9");
  // Popped up again: the picture at its margins, the present value's cell
  // framed in grey.
  {
    platform::test::ScriptedResponder responder;
    responder.ExpectThenCall(platform::QuestionKind::kMenu, "", [](const platform::Question&) {
      Rect bounds;
      GWorldPtr world = platform::sim::PoppedUpMenuWorld(&bounds);
      ASSERT_NE(world, nullptr);
      EXPECT_EQ(bounds.right - bounds.left, 24 + 8);
      platform::draw::test::ExpectPortMatchesGolden(world, "picture-menu-popped", kGoldens);
    });
    Click(context, Point{20, 20});
  }
  ClearLogVariable();
  {
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kMenu, "", platform::ItemAnswer(0));
    Click(context, Point{20, 20});
  }
  EXPECT_EQ(Value("vMenu"), 9);
  EXPECT_EQ(Log(), "");
}

// With margins of 4 the menu is the picture's size plus 13 each way; a menu
// without a picture does not open (no question is asked).
TEST_F(PictureControlsTest, TheMenusSizeAndAMenuWithoutPicture) {
  Handle picture = GridPicture(3, 3, 8, 8);
  VPictureButtonInfoBlock block;
  block.picture = reinterpret_cast<PicHandle>(picture);
  block.columns = 3;
  block.rows = 3;
  block.horizontalMargin = 4;
  block.verticalMargin = 4;
  const Rect r = PictureMenuRect(block, Point{100, 50});
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.right - r.left, 24 + 13);
  EXPECT_EQ(r.bottom - r.top, 24 + 13);
  DisposeHandle(picture);

  saisierec* context = Open({{"vMenu", 8, 8, 32, 32, 17, "3;3;?611;4;4"}});
  platform::test::ScriptedResponder responder;
  Click(context, Point{20, 20});
  EXPECT_EQ(Value("vMenu"), 0);
  EXPECT_EQ(Log(), "");
}

// ---- Bevel buttons.

// A click on the arrow of a bevel with a menu raises 39 and not 4, the
// button drawn with its arrow pressed while the method runs; a long press
// on the body raises 38; a plain click on the body 4.
TEST_F(PictureControlsTest, BevelArrowAndLongPressRaiseTheirOwnEvents) {
  saisierec* context = Open({{"vArrow", 4, 4, 24, 60, 18, "Menu;;;0;1;0;2;10;10;0;1"},
                             {"vBody", 28, 4, 44, 60, 18, "Body;;;0;1;0;2;10;10;0;0"}},
                            64, 48, "ALERT(\"running\")");
  auto* arrow = static_cast<VFormObject_BevelButton*>(Object(context, "vArrow"));
  auto* body = static_cast<VFormObject_BevelButton*>(Object(context, "vBody"));
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(arrow->GetForcedDrawState(), -1);
  struct {
    const char* what;
    VFormObject_BevelButton* object;
    Point at;
    int holdSteps;
    UInt32 ticksEach;
    const char* log;
    SInt32 forcedWhileRunning;
  } cases[] = {
      {"the arrow", arrow, {14, 30}, 1, 1, "39;", 1},
      {"a long press on the body", body, {36, 30}, 6, 10, "38;", 4},
      {"a click on the body", body, {36, 30}, 1, 1, "4;", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLogVariable();
    SInt32 forced = 99;
    {
      platform::test::ScriptedResponder responder;
      responder.ExpectThenCall(
          platform::QuestionKind::kAlert, "running",
          [&](const platform::Question&) { forced = c.object->GetForcedDrawState(); });
      Click(context, c.at, 0, 100, c.holdSteps, c.ticksEach);
    }
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(forced, c.forcedWhileRunning);
    EXPECT_EQ(c.object->GetForcedDrawState(), -1);
  }
}

// A bevel radio button sets its variable to 1 and the others of its group
// (same first letter) to 0; a toggle flips; a push button returns to 0
// after its event.
TEST_F(PictureControlsTest, BevelValuesByKind) {
  saisierec* context = Open({{"rOne", 4, 4, 14, 30, 20, "One;;;0;1;0;2;10;10;0;0", 0},
                             {"rTwo", 4, 34, 14, 60, 20, "Two;;;0;1;0;2;10;10;0;0", 1},
                             {"tFlip", 18, 4, 28, 30, 19, "Flip;;;0;1;0;2;10;10;0;0", 0},
                             {"pPush", 32, 4, 42, 30, 18, "Push;;;0;1;0;2;10;10;0;0", 0}},
                            64, 48);
  Click(context, Point{8, 16});
  EXPECT_EQ(Value("rOne"), 1);
  EXPECT_EQ(Value("rTwo"), 0);
  EXPECT_TRUE(Object(context, "rTwo")->NeedsRedraw() ||
              shell::WindowHasPendingUpdate(context->windowRef));
  for (SInt32 expected : {1, 0}) {
    Click(context, Point{22, 16});
    EXPECT_EQ(Value("tFlip"), expected);
  }
  Click(context, Point{36, 16});
  EXPECT_EQ(Value("pPush"), 0);
  EXPECT_EQ(Log(), "4;4;4;4;");
}

// SetFormatForCommand replaces only the title; SetFormat merges by field.
TEST_F(PictureControlsTest, BevelFormatsKeepTheirParameters) {
  saisierec* context = Open({{"vBevel", 4, 4, 24, 60, 18, "Old;;;0;1;0;2;10;10;0;1"}});
  auto* bevel = static_cast<VFormObject_BevelButton*>(Object(context, "vBevel"));
  struct {
    bool forCommand;
    const char* given;
    const char* stored;
    SInt16 arrowKind;
  } steps[] = {
      {true, "New", "New;;;0;1;0;2;10;10;0;1", 1},
      {false, ";;;;;;;;;;0", "New;;;0;1;0;2;10;10;0;0", 0},
      {false, "Again", "Again;;;0;1;0;2;10;10;0;0", 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.given);
    Str255 given;
    testing::ToPascal(s.given, given);
    if (s.forCommand)
      bevel->SetFormatForCommand(given);
    else
      bevel->SetFormat(given);
    Str255 stored;
    bevel->GetFormat(stored, false);
    EXPECT_EQ(language::test::Str(stored), s.stored);
    EXPECT_EQ(bevel->BevelInfo().arrowKind, s.arrowKind);
    EXPECT_EQ(language::test::Str(bevel->BevelInfo().title),
              std::string(s.stored).substr(0, std::string(s.stored).find(';')));
  }
  // A stored format without a separator is replaced whole.
  Str255 plain;
  testing::ToPascal("Plain", plain);
  static_cast<VFormObject_Control*>(bevel)->VFormObject_Control::SetFormat(plain);
  testing::ToPascal("Whole", plain);
  bevel->SetFormatForCommand(plain);
  Str255 stored;
  bevel->GetFormat(stored, false);
  EXPECT_EQ(language::test::Str(stored), "Whole");
  // A record that cannot grow keeps its format and its bevel. (A string
  // without a separator reaches no field: the title is still the last one
  // read.)
  const std::string titleBefore = language::test::Str(bevel->BevelInfo().title);
  Str255 longer;
  const std::string longTitle(220, 'T');
  testing::ToPascal(longTitle + ";;;0;1;0;2;10;10;0;2", longer);
  // (Every resize moves its block, so the record's room does not hide it.)
  platform::sim::SetMoveOnResize(true);
  platform::sim::FailAllocationAfter(1);
  bevel->SetFormat(longer);
  platform::sim::FailAllocationAfter(0);
  platform::sim::SetMoveOnResize(false);
  bevel->GetFormat(stored, false);
  EXPECT_EQ(language::test::Str(stored), "Whole");
  EXPECT_EQ(language::test::Str(bevel->BevelInfo().title), titleBefore);
  EXPECT_EQ(bevel->BevelInfo().arrowKind, 0);
  bevel->SetFormat(longer);
  EXPECT_EQ(bevel->BevelInfo().arrowKind, 2);
}

// The bevel's icon and background come from their references when shown
// (the background only for the kinds that have one): the structure's
// picture as a bitmap of its size, a missing one none, a variable holding
// no picture an empty bitmap.
TEST_F(PictureControlsTest, BevelPicturesLoadFromTheirReferences) {
  AddPseudoResource(GridPicture(1, 4, 32, 32), 'PICT', 620);
  Put("vText", language::test::MakeText("no picture"));
  saisierec* context = Open({{"vIcon", 4, 4, 24, 60, 18, "T;?620;?620;0;1;1;2;10;10;0;0"},
                             {"vStrip", 28, 4, 44, 60, 18, "T;;?620;0;1;0;4;10;10;0;0"},
                             {"vMissing", 4, 64, 24, 90, 18, "T;?621;;0;1;1;2;10;10;0;0"},
                             {"vEmpty", 28, 64, 44, 90, 18, "T;vText;;0;1;1;2;10;10;0;0"}},
                            96, 48);
  struct {
    const char* name;
    bool icon;
    SInt32 iconWidth, iconHeight;
    bool background;
  } cases[] = {{"vIcon", true, 32, 128, false},
               {"vStrip", false, 0, 0, true},
               {"vMissing", false, 0, 0, false},
               {"vEmpty", true, 0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* bevel = static_cast<VFormObject_BevelButton*>(Object(context, c.name));
    const VI_BevelInfoBlock& info = bevel->BevelInfo();
    ASSERT_EQ(info.icon != nullptr, c.icon);
    if (c.icon) {
      EXPECT_EQ(info.icon->Width(), c.iconWidth);
      EXPECT_EQ(info.icon->Height(), c.iconHeight);
    }
    EXPECT_EQ(info.background != nullptr, c.background);
  }
}

// Bevel buttons drawn by the appearance manager's base look: a kind-4
// strip background showing its first frame, a 1966 background stretched
// over the button and a 1967 one tiled, each under its title; a kind-3
// bevel with a menu shows its icon's first frame, moved 4 pixels left of
// the middle, and no title.
TEST_F(PictureControlsTest, BevelKindsDrawTheirPicturesThroughTheLook) {
  AddPseudoResource(GridPicture(1, 4, 24, 12), 'PICT', 620);
  AddPseudoResource(GridPicture(2, 2, 6, 6, 3), 'PICT', 621);
  AddPseudoResource(GridPicture(1, 4, 40, 16, 5), 'PICT', 622);
  test::ScriptedLookSettings looks;
  CreateAppearanceManager();
  saisierec* context = Open({{"vStrip", 4, 4, 20, 44, 18, "A;;?622;0;1;0;4;0;0;1;0"},
                             {"vStretch", 24, 4, 44, 44, 18, "B;;?621;0;1;0;1966;0;0;0;0"},
                             {"vTile", 48, 4, 68, 44, 18, "C;;?621;0;1;0;1967;0;0;0;0"},
                             {"vIconMenu", 4, 50, 40, 100, 18, "D;?620;;5;0;1;3;0;0;0;2"}},
                            110, 72);
  ExpectGolden(context, "bevel-picture-kinds");
}

// ---- Positioned pictures.

// A variable of display kind 0 showing a picture in the positioned format:
// a press moved by less than 3 pixels changes nothing; a drag moves the
// trailer's offset by the mouse's move and keeps the mode.
TEST_F(PictureControlsTest, DraggingAPositionedPicture) {
  Handle picture = GridPicture(2, 2, 6, 6);
  PictureTrailer trailer;
  trailer.mode = 1;
  trailer.Write(PictureTrailerBytes(picture));
  Put("vPicture", PictureValue(picture));
  saisierec* context = Open({{"vPicture", 4, 4, 44, 60, 0, "\x03"}});
  // Open made the variable a longint; the picture goes back in.
  Handle again = GridPicture(2, 2, 6, 6);
  trailer.Write(PictureTrailerBytes(again));
  Put("vPicture", PictureValue(again));
  auto trailerNow = [this] {
    return PictureTrailer::Read(PictureTrailerBytes(Get("vPicture").handle));
  };
  Click(context, Point{20, 20}, 0, 100, 1, 1, Point{22, 21});
  EXPECT_EQ(trailerNow().horizontal, 0);
  EXPECT_EQ(trailerNow().vertical, 0);
  EXPECT_EQ(VariableObjectRecord::modified::Get(Object(context, "vPicture")->GetObjectRecord()), 0);
  Click(context, Point{20, 20}, 0, 100, 1, 1, Point{28, 30});
  EXPECT_EQ(trailerNow().horizontal, 10);
  EXPECT_EQ(trailerNow().vertical, 8);
  EXPECT_EQ(trailerNow().mode, 1);
  EXPECT_EQ(VariableObjectRecord::modified::Get(Object(context, "vPicture")->GetObjectRecord()), 1);
}

// A double click opens the mode palette: the Responder's cell becomes the
// mode; the daemon's policy closes it and the mode stays.
TEST_F(PictureControlsTest, ADoubleClickChoosesTheTransferMode) {
  saisierec* context = Open({{"vPicture", 4, 4, 44, 60, 0, "\x03"}});
  Handle picture = GridPicture(2, 2, 6, 6);
  Put("vPicture", PictureValue(picture));
  auto modeNow = [this] {
    return PictureTrailer::Read(PictureTrailerBytes(Get("vPicture").handle)).mode;
  };
  {
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kModalDialog, "ChooseTransferMode",
                     platform::ItemAnswer(4));
    Click(context, Point{20, 20});
    Click(context, Point{20, 20}, 0, 2);
  }
  EXPECT_EQ(modeNow(), 3);
  // The policy: the close box, the mode kept.
  Click(context, Point{20, 20});
  Click(context, Point{20, 20}, 0, 2);
  EXPECT_EQ(modeNow(), 3);
  // The palette alone under the policy: closed, the mode given stays.
  SInt16 mode = 5;
  EXPECT_FALSE(ChooseTransferMode(&mode, context));
  EXPECT_EQ(mode, 5);
}

TEST(PositionedPictureFormatTest, CodeThreeByFirstCharacterOrLength) {
  struct {
    const char* format;
    bool positioned;
  } cases[] = {{"", false},        {"\x03", true}, {"\x13", true},
               {"\x01xyz", false}, {"abc", true},  {"#####", false}};
  for (const auto& c : cases) {
    Str255 p;
    testing::ToPascal(c.format, p);
    EXPECT_EQ(IsPositionedPictureFormat(p), c.positioned) << c.format;
  }
}

}  // namespace
}  // namespace forms::picture_controls_test
