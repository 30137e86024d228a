#include "language/core/CodeLineEditing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/core/LineBuilderForTests.h"
#include "language/core/TokenTextTestSupport.h"
#include "platform/draw/TextMetrics.h"
#include "shell/CodeFont.h"

namespace language {
namespace {

class CodeLineEditingTest : public test::TokenTextFixture {
 protected:
  void SetUp() override {
    test::TokenTextFixture::SetUp();
    const Rect bounds{0, 0, 100, 100};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
  }
  void TearDown() override {
    if (te_) TEDispose(te_);
    SetGWorld(nullptr, nullptr);
    DisposeGWorld(world_);
    platform::sim::ResetPorts();
    test::TokenTextFixture::TearDown();
  }
  static std::string TextOf(TEHandle te) {
    return std::string(*TEGetText(te), size_t((*te)->teLength));
  }

  GWorldPtr world_ = nullptr;
  TEHandle te_ = nullptr;
};

TEST_F(CodeLineEditingTest, TheLineGoesIntoARecordWithItsTokenSelectedAndNothingDrawn) {
  // a:=b+1 : tokens end at 4, 6, 10, 14, 28.
  test::LineBuilder line;
  line.Var("a").Assign().Var("b").Op(0).Real(1);
  SetGWorld(world_, nullptr);
  const Rect clip{10, 10, 60, 60};
  ClipRect(&clip);
  ASSERT_EQ(DrawCodeLine(nullptr, line.Get(), &te_, 5, true), noErr);
  ASSERT_NE(te_, nullptr);
  EXPECT_EQ(TextOf(te_), "a:=b+1");
  EXPECT_EQ((*te_)->destRect.top, 5);
  EXPECT_EQ((*te_)->destRect.left, 10);
  EXPECT_EQ((*te_)->destRect.bottom, 50);
  EXPECT_EQ((*te_)->destRect.right, 50);
  EXPECT_EQ((*te_)->inPort, world_);
  EXPECT_EQ((*te_)->selStart, 1);
  EXPECT_EQ((*te_)->selEnd, 3);

  // An active record redraws its selection as it changes: none of it shows.
  TEActivate(te_);
  platform::sim::ClearPortDrawLog(world_);
  ASSERT_EQ(DrawCodeLine(nullptr, line.Get(), &te_, 14, false), noErr);
  EXPECT_EQ((*te_)->selStart, 4);
  EXPECT_EQ((*te_)->selEnd, 5);
  const auto log = platform::sim::PortDrawLog(world_);
  EXPECT_FALSE(log.empty());
  for (const auto& op : log) {
    for (const Rect& r : op.clip) EXPECT_TRUE(EmptyRect(&r));
  }
  // The port's clip and the current port are as they were.
  RgnHandle now = NewRgn();
  GetClip(now);
  Rect bounds{};
  GetRegionBounds(now, &bounds);
  EXPECT_EQ(bounds.top, 10);
  EXPECT_EQ(bounds.right, 60);
  DisposeRgn(now);
  GrafPtr current = nullptr;
  GetPort(&current);
  EXPECT_EQ(current, world_);

  // No token at the position: nothing selected, the caret at the end.
  ASSERT_EQ(DrawCodeLine(nullptr, line.Get(), &te_, -1, false), noErr);
  EXPECT_EQ((*te_)->selStart, 6);
  EXPECT_EQ((*te_)->selEnd, 6);
}

TEST_F(CodeLineEditingTest, WithoutARecordOrAPortNothingIsMade) {
  test::LineBuilder line;
  line.Var("a");
  SetGWorld(world_, nullptr);
  EXPECT_EQ(DrawCodeLine(nullptr, line.Get(), nullptr, 0, true), paramErr);
  EXPECT_EQ(DrawCodeLine(nullptr, line.Get(), &te_, 0, false), paramErr);
  SetPort(nullptr);
  EXPECT_EQ(DrawCodeLine(nullptr, line.Get(), &te_, 0, true), paramErr);
  EXPECT_EQ(te_, nullptr);
}

// What the text bottleneck was given, token by token.
struct StyledRun {
  std::string text;
  Point pen;
  RGBColor fore;
  Style face;
  SInt16 mode;
};
std::vector<StyledRun> gStyledRuns;

void RecordStyledRun(SInt16 byteCount, const void* textBuf, Point numer, Point denom) {
  StyledRun run{std::string(static_cast<const char*>(textBuf), size_t(byteCount)), {}, {}, 0, 0};
  GetPen(&run.pen);
  GetForeColor(&run.fore);
  GrafPtr port = nullptr;
  GetPort(&port);
  run.face = GetPortTextFace(port);
  run.mode = GetPortTextMode(port);
  gStyledRuns.push_back(run);
  StdText(byteCount, textBuf, numer, denom);
}

// The line is drawn a token at a time at the pen, each in its style's
// colour and face (here one colour, plain, for every style), inside a normalised
// drawing state; with keepColor the caller's colour and state stay for the
// tokens. Afterwards the state is the normal one and the face plain.
TEST_F(CodeLineEditingTest, AStyledLineIsDrawnTokenByTokenAtThePen) {
  // a:=b+1 : five tokens.
  test::LineBuilder line;
  line.Var("a").Assign().Var("b").Op(0).Real(1);
  const RGBColor kBlue{0, 0, 0xFFFF};
  const RGBColor kStyle{0x00FF, 0, 0};
  const RGBColor kBlack{0, 0, 0};
  struct Case {
    bool keepColor;
    RGBColor tokenColor;
    SInt16 tokenMode;
  } cases[] = {{false, kStyle, srcOr}, {true, kBlue, srcXor}};
  for (SInt16 style = 0; style < shell::kSyntaxStyleCount; ++style)
    shell::SetSyntaxStyle(style, {kStyle, normal});
  CQDProcs procs;
  SetStdCProcs(&procs);
  procs.textProc = RecordStyledRun;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keepColor);
    SetGWorld(world_, nullptr);
    SetPortGrafProcs(world_, &procs);
    gStyledRuns.clear();
    RGBForeColor(&kBlue);
    TextMode(srcXor);
    TextFace(bold);
    MoveTo(7, 30);
    DrawCodeLineStyled(nullptr, line.Get(), c.keepColor);
    ASSERT_EQ(gStyledRuns.size(), 5u);
    std::string text;
    SInt16 h = 7;
    for (const StyledRun& run : gStyledRuns) {
      SCOPED_TRACE(run.text);
      EXPECT_EQ(run.pen.h, h);
      EXPECT_EQ(run.pen.v, 30);
      EXPECT_EQ(run.fore.red, c.tokenColor.red);
      EXPECT_EQ(run.fore.blue, c.tokenColor.blue);
      EXPECT_EQ(run.face, normal);
      EXPECT_EQ(run.mode, c.tokenMode);
      text += run.text;
      h = SInt16(h + TextWidth(run.text.data(), 0, SInt16(run.text.size())));
    }
    EXPECT_EQ(text, "a:=b+1");
    Point pen{};
    GetPen(&pen);
    EXPECT_EQ(pen.h, h) << "the pen ends after the line";
    RGBColor fore{};
    GetForeColor(&fore);
    EXPECT_EQ(fore.red, kBlack.red);
    EXPECT_EQ(fore.blue, kBlack.blue);
    EXPECT_EQ(GetPortTextMode(world_), srcOr);
    EXPECT_EQ(GetPortTextFace(world_), normal);
    SetPortGrafProcs(world_, nullptr);
  }
  // Without a line or a port nothing is drawn.
  gStyledRuns.clear();
  SetPortGrafProcs(world_, &procs);
  DrawCodeLineStyled(nullptr, nullptr, false);
  SetPortGrafProcs(world_, nullptr);
  SetPort(nullptr);
  DrawCodeLineStyled(nullptr, line.Get(), false);
  EXPECT_TRUE(gStyledRuns.empty());
  shell::ResetCodeFont();
}

}  // namespace
}  // namespace language
