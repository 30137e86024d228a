/*
 * Runs the drag calls against scripted mouse paths and compares what the handlers saw with the
 * expected sequence. The handlers are plain functions, so they reach the running test through
 * gLog, which the fixture points at its own log before the test and clears after it. A test makes
 * windows, installs handlers, queues a path, then calls TrackDrag or DeliverForeignDrag and
 * compares the log lines. The logging handlers take the start of their line from the reference
 * constant, so one function can be installed several times and still be told apart.
 */
#include "platform/ui/Drag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw/Regions.h"

namespace {

using platform::sim::MouseStep;

// What the handlers saw, one line per call: "T<message> <window>" for
// tracking, "R <window>" for receiving; windows by their letter.
struct DragLog {
  std::vector<std::string> lines;
  // In the order Make created them; a window stays listed after it has been disposed of.
  std::vector<std::pair<WindowRef, char>> names;
  // What LogReceive answers; a test sets it before the drag to make that handler accept (noErr) or
  // refuse.
  OSErr receiveAnswer = noErr;
  // Compares the references without following them, so a disposed window can still be looked up. A
  // window that Make did not register, or null, gives "?".
  std::string Name(WindowRef w) const {
    for (const auto& [window, letter] : names)
      if (window == w) return std::string(1, letter);
    return "?";
  }
};

DragLog* gLog = nullptr;

// The reference constant must point to a terminated string, as it is made into a std::string. With
// the tag "G", message 1 over window A logs "G1 A".
OSErr LogTracking(DragTrackingMessage message, WindowRef window, void* refCon, DragRef) {
  auto* tag = static_cast<const char*>(refCon);
  gLog->lines.push_back(std::string(tag) + std::to_string(message) + " " + gLog->Name(window));
  return noErr;
}

// The line is written before the answer is given, so a refused drop shows up in the log as well as
// an accepted one.
OSErr LogReceive(WindowRef window, void* refCon, DragRef) {
  auto* tag = static_cast<const char*>(refCon);
  gLog->lines.push_back(std::string(tag) + " " + gLog->Name(window));
  return gLog->receiveAnswer;
}

// Refuses whatever it is offered, so that the next receive handler gets its turn. It does not look
// at its reference constant, which may therefore be null.
OSErr RefuseReceive(WindowRef window, void*, DragRef) {
  gLog->lines.push_back("refuse " + gLog->Name(window));
  return dragNotAcceptedErr;
}

class DragTest : public ::testing::Test {
 protected:
  void SetUp() override { gLog = &log_; }
  // ResetWindows also disposes of the drags and removes the handlers, so nothing installed by one
  // test can log into the next one. The input state is reset because a test here presses a key and
  // does not let it go.
  void TearDown() override {
    platform::sim::ResetWindows();
    platform::sim::ResetInputState();
    gLog = nullptr;
  }
  // A Rect is written top, left, bottom, right, so Rect{100, 300, 200, 400} spans 300 to 400
  // across and 100 to 200 down. The window is shown because a drag finds its windows by what is
  // under the mouse. A failed creation is reported, but the test runs on.
  WindowRef Make(char letter, Rect bounds) {
    WindowRef w = nullptr;
    EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &w), noErr);
    ShowWindow(w);
    log_.names.push_back({w, letter});
    return w;
  }
  // Takes the horizontal coordinate first, while a Point stores the vertical one first, hence the
  // swap. A step with down false is the release that ends the drag.
  static MouseStep At(SInt16 h, SInt16 v, bool down = true) { return MouseStep{{v, h}, down, 1}; }
  DragLog log_;
};

// Item 7 is made before item 3, so the second item has reference number 3: indexes follow the
// order of making, not the numbers. Both items hold a 'TEXT' flavour, which shows that types need
// to differ within one item and not across the drag.
TEST_F(DragTest, ItemsKeepTheirFlavoursInOrder) {
  DragRef drag = nullptr;
  ASSERT_EQ(NewDrag(&drag), noErr);
  const char text[] = "hello";
  const UInt8 second[] = {1, 2, 3};
  // Five bytes, without the terminator that the array also holds.
  ASSERT_EQ(AddDragItemFlavor(drag, 7, 'TEXT', text, 5, 0), noErr);
  // No data with size 0 is accepted: the flavour exists and answers a size of 0 below.
  ASSERT_EQ(AddDragItemFlavor(drag, 7, 'utxt', nullptr, 0, flavorSenderOnly), noErr);
  ASSERT_EQ(AddDragItemFlavor(drag, 3, 'TEXT', second, 3, flavorNotSaved), noErr);

  UInt16 count = 0;
  ASSERT_EQ(CountDragItems(drag, &count), noErr);
  EXPECT_EQ(count, 2);
  DragItemRef ref = 0;
  ASSERT_EQ(GetDragItemReferenceNumber(drag, 2, &ref), noErr);
  EXPECT_EQ(ref, 3u);
  ASSERT_EQ(CountDragItemFlavors(drag, 7, &count), noErr);
  EXPECT_EQ(count, 2);
  FlavorType type = 0;
  ASSERT_EQ(GetFlavorType(drag, 7, 2, &type), noErr);
  EXPECT_EQ(type, FlavorType('utxt'));
  FlavorFlags flags = 0;
  ASSERT_EQ(GetFlavorFlags(drag, 3, 'TEXT', &flags), noErr);
  EXPECT_EQ(flags, FlavorFlags(flavorNotSaved));

  // Partial reads from an offset, cut at the end.
  char buffer[8] = {};
  // On the way in this is the room in the buffer, on the way out the number of bytes copied. From
  // offset 2 a flavour of 5 bytes has 3 left, so the room of 8 is not filled.
  Size size = 8;
  ASSERT_EQ(GetFlavorData(drag, 7, 'TEXT', buffer, &size, 2), noErr);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(std::string(buffer, 3), "llo");
  // Now the room is the limit: 2 of the 3 bytes are copied.
  size = 2;
  ASSERT_EQ(GetFlavorData(drag, 3, 'TEXT', buffer, &size, 0), noErr);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(buffer[1], 2);
  ASSERT_EQ(GetFlavorDataSize(drag, 7, 'utxt', &size), noErr);
  EXPECT_EQ(size, 0);

  // Starts at a value other than the expected 0, so a call that wrote nothing would be noticed.
  DragActions action = 99;
  ASSERT_EQ(GetDragDropAction(drag, &action), noErr);
  EXPECT_EQ(action, DragActions(kDragActionNothing));
  // 21 is 16 + 4 + 1, that is move, generic and copy together; a combination is kept as it was
  // set.
  ASSERT_EQ(SetDragDropAction(drag, 21), noErr);
  ASSERT_EQ(GetDragDropAction(drag, &action), noErr);
  EXPECT_EQ(action, 21u);
  EXPECT_EQ(DisposeDrag(drag), noErr);
  EXPECT_EQ(platform::sim::CountLiveDrags(), 0u);
}

TEST_F(DragTest, WrongReferencesAnswerTheirErrors) {
  DragRef drag = nullptr;
  ASSERT_EQ(NewDrag(&drag), noErr);
  const char data[] = "abc";
  ASSERT_EQ(AddDragItemFlavor(drag, 1, 'TEXT', data, 3, 0), noErr);
  // Disposed of before the table below, which then uses the dead reference twice.
  DragRef gone = nullptr;
  ASSERT_EQ(NewDrag(&gone), noErr);
  ASSERT_EQ(DisposeDrag(gone), noErr);

  char buffer[4];
  Size size = 4;
  FlavorFlags flags = 0;
  UInt16 count = 0;
  DragItemRef ref = 0;
  FlavorType type = 0;
  // The calls run in the order written while the table is being filled, before the loop compares
  // the answers. The row with the repeated 'TEXT' relies on the flavour added above, and the last
  // row shows the limit: offset 4 lies past 3 bytes of data, while offset 3 is tried separately
  // below.
  struct {
    const char* what;
    OSErr got;
    OSErr want;
  } cases[] = {
      {"disposed drag", CountDragItems(gone, &count), badDragRefErr},
      {"disposed twice", DisposeDrag(gone), badDragRefErr},
      {"made-up drag", GetFlavorFlags(reinterpret_cast<DragRef>(&size), 1, 'TEXT', &flags),
       badDragRefErr},
      {"item index 0", GetDragItemReferenceNumber(drag, 0, &ref), badDragItemErr},
      {"item index past the end", GetDragItemReferenceNumber(drag, 2, &ref), badDragItemErr},
      {"unknown item", CountDragItemFlavors(drag, 2, &count), badDragItemErr},
      {"flavour index past the end", GetFlavorType(drag, 1, 2, &type), badDragFlavorErr},
      {"unknown type", GetFlavorFlags(drag, 1, 'PICT', &flags), badDragFlavorErr},
      {"same type twice", AddDragItemFlavor(drag, 1, 'TEXT', data, 3, 0), duplicateFlavorErr},
      {"negative size", AddDragItemFlavor(drag, 1, 'abcd', data, -1, 0), paramErr},
      {"size without data", AddDragItemFlavor(drag, 1, 'abcd', nullptr, 3, 0), paramErr},
      {"offset past the end", GetFlavorData(drag, 1, 'TEXT', buffer, &size, 4), cantGetFlavorErr},
  };
  // The label tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // The offset at the very end reads nothing, without error.
  size = 4;
  EXPECT_EQ(GetFlavorData(drag, 1, 'TEXT', buffer, &size, 3), noErr);
  EXPECT_EQ(size, 0);
  // A flavour whose data cannot be had still answers its size.
  ASSERT_EQ(platform::sim::SetFlavorDataFails(drag, 1, 'TEXT', true), noErr);
  EXPECT_EQ(GetFlavorDataSize(drag, 1, 'TEXT', &size), noErr);
  EXPECT_EQ(size, 3);
  // The size call has just left 3 in size, so there is room for all the data and the error can
  // come only from the flavour made to fail.
  EXPECT_EQ(GetFlavorData(drag, 1, 'TEXT', buffer, &size, 0), cantGetFlavorErr);
  DisposeDrag(drag);
}

// The tracking handler is installed to show that it is not called: a drag without a path ends
// before it enters the window under it.
TEST_F(DragTest, WithoutAPathTheDragEndsAtOnce) {
  WindowRef a = Make('A', Rect{100, 100, 200, 200});
  // A writable array, because the reference constant is a plain void pointer and a string literal
  // would not convert to it. Static storage keeps it valid for as long as the handler is
  // installed.
  static char tag[] = "T";
  ASSERT_EQ(InstallTrackingHandler(LogTracking, a, tag), noErr);
  DragRef drag = nullptr;
  NewDrag(&drag);
  RgnHandle outline = NewRgn();
  // The order here is left, top, right, bottom, unlike that of a Rect; hence left 110 and bottom
  // 140 further down.
  SetRectRgn(outline, 110, 120, 150, 140);
  EXPECT_EQ(TrackDrag(drag, nullptr, outline), userCanceledErr);
  EXPECT_TRUE(log_.lines.empty());
  Rect bounds;
  // The outline is recorded even though the drag was cancelled at once.
  ASSERT_EQ(platform::sim::GetTrackedRegionBounds(drag, &bounds), noErr);
  EXPECT_EQ(bounds.left, 110);
  EXPECT_EQ(bounds.bottom, 140);
  DisposeRgn(outline);
  DisposeDrag(drag);
}

// A drag from A over the desktop into B: general handlers follow the drag
// across windows, a window's own handler sees only its window.
TEST_F(DragTest, TrackingCallsTheHandlersOfTheWindowsPassed) {
  // A covers 100 to 200 across and B 300 to 400, so the step at 250 falls on the desktop between
  // them.
  WindowRef a = Make('A', Rect{100, 100, 200, 200});
  WindowRef b = Make('B', Rect{100, 300, 200, 400});
  static char general[] = "G", own[] = "B", receive[] = "R", receiveA[] = "RA";
  ASSERT_EQ(InstallTrackingHandler(LogTracking, nullptr, general), noErr);
  ASSERT_EQ(InstallTrackingHandler(LogTracking, b, own), noErr);
  // This one has to stay silent: "RA" in the log would mean that a window merely passed over had
  // been offered the drop.
  ASSERT_EQ(InstallReceiveHandler(LogReceive, a, receiveA), noErr);
  ASSERT_EQ(InstallReceiveHandler(LogReceive, nullptr, receive), noErr);

  DragRef drag = nullptr;
  NewDrag(&drag);
  // Two steps over A, one over the desktop, one into B and the release inside B.
  platform::sim::QueueMousePath(
      {At(150, 150), At(160, 150), At(250, 150), At(320, 150), At(330, 160, false)});
  EventRecord press;
  press.what = mouseDown;
  // The press is said to hold shift while the keyboard holds option, so the two sources can be
  // told apart: the modifiers at the press come from the event, those at the release from the
  // keys.
  press.modifiers = shiftKey;
  platform::sim::SetKeyDown(58, true);  // option held throughout
  EXPECT_EQ(TrackDrag(drag, &press, nullptr), noErr);
  // In B the window's own handler comes before the general one, although the general one was
  // installed first. The release is a step like the others, so it sends message 3 before the leave
  // messages 4 and 5, and the receive handler comes last.
  const std::vector<std::string> want = {
      "G1 A", "G2 A", "G3 A", "G3 A",                  // into A, two steps inside
      "G4 A", "G5 A",                                  // out to the desktop
      "B1 B", "G1 B", "B2 B", "G2 B", "B3 B", "G3 B",  // into B
      "B3 B", "G3 B",                                  // the release step
      "B4 B", "G4 B", "B5 B", "G5 B", "R B"};
  EXPECT_EQ(log_.lines, want);

  Point mouse;
  // The position of the release can still be read after the drag has ended.
  ASSERT_EQ(GetDragMouse(drag, &mouse, nullptr), noErr);
  EXPECT_EQ(mouse.h, 330);
  EXPECT_EQ(mouse.v, 160);
  SInt16 now = 0, atPress = 0, atRelease = 0;
  ASSERT_EQ(GetDragModifiers(drag, &now, &atPress, &atRelease), noErr);
  EXPECT_EQ(atPress, SInt16(shiftKey));
  EXPECT_EQ(atRelease, SInt16(optionKey));
  DisposeDrag(drag);
}

// One drag is tracked three times in turn, which is allowed because each run has ended before the
// next begins. The first handler refuses with dragNotAcceptedErr, so the answer -50 in the second
// case shows that the last handler's error is the one returned. In the third case the release is
// over no window, so neither handler runs.
TEST_F(DragTest, ReceiveHandlersRunUntilOneAccepts) {
  WindowRef a = Make('A', Rect{100, 100, 200, 200});
  static char second[] = "R";
  ASSERT_EQ(InstallReceiveHandler(RefuseReceive, a, nullptr), noErr);
  ASSERT_EQ(InstallReceiveHandler(LogReceive, nullptr, second), noErr);
  DragRef drag = nullptr;
  NewDrag(&drag);

  struct {
    const char* what;
    std::vector<MouseStep> path;
    OSErr secondAnswer;
    OSErr want;
    std::vector<std::string> lines;
  } cases[] = {
      {"second accepts", {At(150, 150, false)}, noErr, noErr, {"refuse A", "R A"}},
      {"all refuse", {At(150, 150, false)}, -50, -50, {"refuse A", "R A"}},
      {"released on the desktop",
       {At(150, 150), At(500, 500, false)},
       noErr,
       dragNotAcceptedErr,
       {}},
  };
  for (auto& c : cases) {
    // The log outlives each case, so it is emptied before the next one.
    log_.lines.clear();
    log_.receiveAnswer = c.secondAnswer;
    platform::sim::QueueMousePath(c.path);
    EXPECT_EQ(TrackDrag(drag, nullptr, nullptr), c.want) << c.what;
    EXPECT_EQ(log_.lines, c.lines) << c.what;
  }
  DisposeDrag(drag);
}

// Takes itself off the list while the drag is calling the handlers of that window, to show that
// the others still get their turn. Removal needs the window it was installed for, which is the one
// passed in.
OSErr RemoveSelfOnEnter(DragTrackingMessage message, WindowRef window, void*, DragRef) {
  gLog->lines.push_back(std::string("S").append(std::to_string(message)));
  if (message == kDragTrackingEnterWindow) RemoveTrackingHandler(RemoveSelfOnEnter, window);
  return noErr;
}

// Tries to free the drag under the running TrackDrag. "disposed!" appears in the log only if that
// is not refused.
OSErr DisposeDragInside(DragTrackingMessage message, WindowRef, void*, DragRef drag) {
  gLog->lines.push_back(std::string("D").append(std::to_string(message)));
  // Refused: the drag is being tracked.
  if (DisposeDrag(drag) != badDragRefErr) gLog->lines.push_back("disposed!");
  return noErr;
}

TEST_F(DragTest, HandlersMayGoAwayDuringTheDrag) {
  WindowRef a = Make('A', Rect{100, 100, 200, 200});
  WindowRef b = Make('B', Rect{100, 300, 200, 400});
  ASSERT_EQ(InstallTrackingHandler(RemoveSelfOnEnter, a, nullptr), noErr);
  static char tag[] = "B";
  ASSERT_EQ(InstallTrackingHandler(LogTracking, b, tag), noErr);
  DisposeWindow(b);  // its handlers go with it
  ASSERT_EQ(InstallTrackingHandler(DisposeDragInside, nullptr, nullptr), noErr);
  DragRef drag = nullptr;
  NewDrag(&drag);
  // The second step is where B stood before it was disposed of, so the drag is released over the
  // desktop.
  platform::sim::QueueMousePath({At(150, 150), At(350, 150, false)});
  EXPECT_EQ(TrackDrag(drag, nullptr, nullptr), dragNotAcceptedErr);
  // The first handler is gone after message 2, so the step over A and the two leave messages reach
  // only the general handler. No "B" line appears, as that handler went with its window.
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"S1", "D1", "S2", "D2", "D3", "D4", "D5"}));
  // Not found, so the handler's removal of itself during the drag did take effect.
  EXPECT_EQ(RemoveTrackingHandler(RemoveSelfOnEnter, a), handlerNotFoundErr);
  // Answered as a duplicate, so the general handler is still installed after the drag.
  EXPECT_EQ(InstallTrackingHandler(DisposeDragInside, nullptr, nullptr), duplicateHandlerErr);
  // The same call that was refused inside the handler succeeds once tracking is over.
  EXPECT_EQ(DisposeDrag(drag), noErr);
}

// Does its checks inside the handler, because a drag from another program is gone once the
// delivery returns. The answers go into the log, where the error codes appear as numbers: -1854 is
// cantGetFlavorErr and -1850 is badDragRefErr.
OSErr ReadForeign(WindowRef, void*, DragRef drag) {
  UInt16 items = 0;
  CountDragItems(drag, &items);
  gLog->lines.push_back("items " + std::to_string(items));
  char buffer[16] = {};
  Size size = sizeof buffer;
  if (GetFlavorData(drag, 2, 'TEXT', buffer, &size, 0) == noErr)
    gLog->lines.push_back(std::string(buffer, size_t(size)));
  // Set again because the read above left the number of bytes copied, 2 for "hi", in it.
  size = sizeof buffer;
  gLog->lines.push_back("PICT " + std::to_string(GetFlavorData(drag, 1, 'PICT', buffer, &size, 0)));
  gLog->lines.push_back("dispose " + std::to_string(DisposeDrag(drag)));
  gLog->lines.push_back(platform::sim::IsForeignDrag(drag) ? "foreign" : "own");
  return noErr;
}

TEST_F(DragTest, ForeignDragsArriveAndGoAway) {
  WindowRef a = Make('A', Rect{100, 100, 200, 200});
  ASSERT_EQ(InstallReceiveHandler(ReadForeign, a, nullptr), noErr);
  // The first flavour is marked unreadable, so its data cannot be had; the second can be read.
  const std::vector<platform::sim::ForeignFlavor> flavors = {
      {1, 'PICT', {1, 2}, 0, true},
      {2, 'TEXT', {'h', 'i'}, 0, false},
  };
  // A path of one step that is already the release, so the drop lands in A at once.
  EXPECT_EQ(platform::sim::DeliverForeignDrag(flavors, {At(150, 150, false)}), noErr);
  EXPECT_EQ(log_.lines,
            (std::vector<std::string>{"items 2", "hi", "PICT -1854", "dispose -1850", "foreign"}));
  EXPECT_EQ(platform::sim::CountLiveDrags(), 0u);
  // No path: cancelled, nothing received, nothing left.
  log_.lines.clear();
  EXPECT_EQ(platform::sim::DeliverForeignDrag(flavors, {}), userCanceledErr);
  EXPECT_TRUE(log_.lines.empty());
  EXPECT_EQ(platform::sim::CountLiveDrags(), 0u);
}

TEST_F(DragTest, ImagesAreMadeFrom32BitMapsOfOneSizeAndKeptByTheDrag) {
  // Top, left, bottom, right: the first is 2 high and 3 wide, the second 3 by 3.
  const Rect r{0, 0, 2, 3}, other{0, 0, 3, 3};
  GWorldPtr a = nullptr, b = nullptr, grey = nullptr;
  ASSERT_EQ(NewGWorld(&a, 32, &r, nullptr, nullptr, 0), noErr);
  ASSERT_EQ(NewGWorld(&b, 32, &other, nullptr, nullptr, 0), noErr);
  ASSERT_EQ(NewGWorld(&grey, 8, &r, nullptr, nullptr, 0), noErr);
  PixMapHandle pa = GetGWorldPixMap(a);
  auto* first = reinterpret_cast<UInt8*>(GetPixBaseAddr(pa));
  first[0] = 0, first[1] = 0x12, first[2] = 0x34, first[3] = 0x56;  // big-endian xRGB
  // One map may serve as both image and mask. The other rows each break one condition: a mask of
  // another size, a depth of 8 bits, no image map.
  struct {
    PixMapHandle image, mask;
    bool made;
  } cases[] = {
      {pa, pa, true},
      {pa, GetGWorldPixMap(b), false},  // the mask of another size
      {GetGWorldPixMap(grey), GetGWorldPixMap(grey), false},
      {nullptr, pa, false},
  };
  for (const auto& c : cases) {
    CGImageRef image = CreateCGImageFromPixMaps(c.image, c.mask);
    EXPECT_EQ(image != nullptr, c.made);
    // For the refused rows this is null, which the release has to accept.
    CGImageRelease(image);
  }
  CGImageRef image = CreateCGImageFromPixMaps(pa, pa);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(CGImageGetWidth(image), 3u);
  EXPECT_EQ(CGImageGetHeight(image), 2u);
  EXPECT_EQ((*platform::sim::ImagePixels(image))[0], 0x00123456u);
  // The top byte is masked off because it carries no colour, so its value does not matter here.
  EXPECT_EQ((*platform::sim::ImagePixels(image))[1] & 0x00FFFFFF, 0x00FFFFFFu);  // white
  DragRef drag = nullptr;
  ASSERT_EQ(NewDrag(&drag), noErr);
  EXPECT_EQ(SetDragImageWithCGImage(nullptr, image, nullptr, 0), badDragRefErr);
  ASSERT_EQ(SetDragImageWithCGImage(drag, image, nullptr, 0), noErr);
  // Gives up the creator's reference; from here on the image lives by the one the drag took.
  CGImageRelease(image);
  EXPECT_EQ(CGImageGetHeight(platform::sim::GetDragImage(drag)), 2u);  // kept alive
  EXPECT_EQ(DisposeDrag(drag), noErr);
  DisposeGWorld(a);
  DisposeGWorld(b);
  DisposeGWorld(grey);
}

}  // namespace
