// The areas of a session's shown form as a browser reaches them: a small
// form (a plug-in area served by an area procedure of the test, a picture
// object, a library picture, two plain variables) in a context of its own,
// first through the calls of WebFormAreas.h, then through the session's
// picture URLs sent over a loopback connection and read back by the drawing
// layer's decoders.
#include "server/web/forms/ui/WebFormAreas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/PictureGifConversion.h"
#include "forms/runtime/ui/ExternalAreaGate.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/system/ExternalAreaEvents.h"
#include "framework/system/PictureGifHooks.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/StandardColors.h"
#include "server/web/forms/ui/FormObjectHtml.h"
#include "server/web/forms/ui/WebFormContextSource.h"
#include "server/web/forms/ui/WebFormPage.h"
#include "server/web/protocol/WebPictures.h"
#include "server/web/protocol/WebSessions.h"
#include "server/web/protocol/WebStreamTestSupport.h"
#include "server/web/protocol/WebTaskFields.h"

namespace server {
namespace {

const std::string kAreaGif = std::string("GIF89a") + std::string(6, '\x02');
const std::string kAreaJpeg =
    "\xFF\xD8\xFF\xE0"
    "area";

// The area answers the length of the bytes it hands over.
constexpr SInt32 kOwnLength = INT32_MIN;

// What the area procedure was handed, call by call, and what it answers.
struct AreaCall {
  UInt16 what = 0;
  UInt32 when = 0;
  Point where = {};
  bool named = false;  // the message named a web area record
  WebAreaEventRecord record;
};
struct AreaScript {
  SInt16 replyKind = 0;
  std::string bytes;  // handed over (empty: a null pointer)
  SInt32 length = kOwnLength;
  std::vector<AreaCall> calls;
  std::vector<char> lent;  // what the area hands over lives here until 130
};
AreaScript& Script() {
  static AreaScript script;
  return script;
}

void AnsweringProcedure(void**, const unsigned char*, intptr_t, HostAreaEvent* event) {
  AreaScript& s = Script();
  AreaCall call;
  call.what = event->what;
  call.when = event->when;
  call.where = Point{event->whereV, event->whereH};
  size_t size = 0;
  UInt8* bytes = AreaHostRecordFromMessage(event->message, &size);
  auto* record =
      size == sizeof(WebAreaEventRecord) ? reinterpret_cast<WebAreaEventRecord*>(bytes) : nullptr;
  call.named = record != nullptr;
  if (record != nullptr) call.record = *record;
  s.calls.push_back(call);
  if (record == nullptr) return;
  if (event->what == kWebAreaPicture || event->what == kWebAreaRepresentation) {
    s.lent.assign(s.bytes.begin(), s.bytes.end());
    record->replyKind = s.replyKind;
    record->bytes = s.bytes.empty() ? nullptr : s.lent.data();
    record->length = s.length != kOwnLength ? s.length : SInt32(s.bytes.size());
    record->value1 = 7;
    record->value2 = 9;
  } else if (event->what == kWebAreaRelease) {
    // The area frees what it handed over: nothing may read it any more.
    std::fill(s.lent.begin(), s.lent.end(), 'X');
  }
}

std::vector<UInt8> HandleBytes(Handle h) {
  const auto* p = reinterpret_cast<const UInt8*>(*h);
  return std::vector<UInt8>(p, p + GetHandleSize(h));
}

// A picture of 12 x 4 pixels, red on the left, blue on the right, recorded
// in a world of its own.
std::vector<UInt8> RecordedPicture() {
  const Rect frame{0, 0, 4, 12};
  GWorldPtr world = nullptr;
  EXPECT_EQ(NewGWorld(&world, 32, &frame, nullptr, nullptr, 0), noErr);
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  PicHandle picture = OpenPicture(&frame);
  const RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF};
  const Rect left{0, 0, 4, 6}, right{0, 6, 4, 12};
  RGBForeColor(&red);
  PaintRect(&left);
  RGBForeColor(&blue);
  PaintRect(&right);
  ClosePicture();
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(world);
  std::vector<UInt8> bytes = HandleBytes(reinterpret_cast<Handle>(picture));
  KillPicture(picture);
  return bytes;
}

// The picture played into an 8-bit world of the standard table: the RGB
// bytes of its pixels, rows top first.
std::vector<UInt8> PlayedPixels(const std::vector<UInt8>& pict, SInt16 width, SInt16 height) {
  std::vector<UInt8> rgb;
  const Rect bounds{0, 0, height, width};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 8, &bounds, nullptr, nullptr, 0) != noErr) return rgb;
  Handle h = nullptr;
  EXPECT_EQ(PtrToHand(pict.data(), &h, Size(pict.size())), noErr);
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  EraseRect(&bounds);
  DrawPicture(reinterpret_cast<PicHandle>(h), &bounds);
  SetGWorld(savedPort, savedDevice);
  PixMapHandle pm = GetGWorldPixMap(world);
  const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
  const ColorTable& table = platform::draw::StandardColorTable(8);
  for (SInt32 y = 0; y < height; ++y)
    for (SInt32 x = 0; x < width; ++x) {
      const RGBColor& c = table.ctTable[base[SInt64(y) * GetPixRowBytes(pm) + x]].rgb;
      rgb.insert(rgb.end(), {UInt8(c.red >> 8), UInt8(c.green >> 8), UInt8(c.blue >> 8)});
    }
  DisposeGWorld(world);
  DisposeHandle(h);
  return rgb;
}

class WebFormAreasTest : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    forms::ResetFormsRuntime();
    Script() = AreaScript{};
    pict_ = RecordedPicture();
    ASSERT_FALSE(pict_.empty());
    area_ = Variable("vArea", 11, 0, Rect{10, 20, 110, 220});
    shared_ = Variable("gArea", 11, 1, Rect{120, 20, 160, 220});
    plain_ = Variable("vText", 1, 0, Rect{170, 20, 190, 220});
    picture_ = Add(forms::NewPictureObjectRecord(), Rect{200, 20, 204, 32});
    forms::PictureObjectRecord::uniqueNumber::Set(picture_, 5);
    Handle data = nullptr;
    ASSERT_EQ(PtrToHand(pict_.data(), &data, Size(pict_.size())), noErr);
    forms::PictureObjectRecord::picture::Set(picture_, data);
    library_ = Add(forms::NewPictureObjectRecord(), Rect{210, 20, 240, 60});
    forms::FormObjectRecord::kind::Set(library_, forms::kLibraryPictureObject);
    forms::PictureObjectRecord::uniqueNumber::Set(library_, 6);
    forms::PictureObjectRecord::libraryId::Set(library_, 300);
    context_ = new forms::VFormContext(nullptr, false);
    context_->pageObjects = records_.front();
    Put("vArea#", language::test::MakeLongint(forms::RegisterAreaProcedure(AnsweringProcedure)));
    Put("gArea#", language::test::MakeLongint(forms::RegisterAreaProcedure(AnsweringProcedure)),
        kInterprocessScope);
  }
  void TearDown() override {
    context_->pageObjects = nullptr;
    delete context_;
    forms::DisposeObjectList(records_.front());
    forms::ResetAreaProceduresForTests();
    forms::ResetFormSlotRegistry();
    ExternalAreaEvent = EventRecord{};
    ProcessLanguageFixture::TearDown();
  }

  Handle Add(Handle r, const Rect& box) {
    forms::FormObjectRecord::SetRect(r, box);
    if (!records_.empty()) forms::FormObjectRecord::next::Set(records_.back(), r);
    records_.push_back(r);
    return r;
  }
  Handle Variable(const char* name, UInt8 displayKind, UInt8 scope, const Rect& box) {
    Handle r = forms::NewVariableObjectRecord();
    forms::VariableObjectRecord::displayKind::Set(r, displayKind);
    forms::VariableObjectRecord::scope::Set(r, scope);
    Str255 p;
    p[0] = UInt8(std::strlen(name));
    std::memcpy(p + 1, name, p[0]);
    forms::VariableObjectRecord::variableName::Set(r, p);
    return Add(r, box);
  }

  std::vector<UInt8> pict_;
  std::vector<Handle> records_;
  forms::VFormContext* context_ = nullptr;
  Handle area_ = nullptr, shared_ = nullptr, plain_ = nullptr;
  Handle picture_ = nullptr, library_ = nullptr;
};

// The objects a URL names: variables by name (without case) and scope,
// pictures by their number, both kinds of picture object.
TEST_F(WebFormAreasTest, UrlsFindTheObjectsOfTheShownForm) {
  struct VariableCase {
    const char* name;
    UInt8 scope;
    Handle* expected;
  } variables[] = {
      {"\x05vArea", 1, &area_},   {"\x05VAREA", 1, &area_},  {"\x05vArea", 2, nullptr},
      {"\x05gArea", 2, &shared_}, {"\x05gArea", 1, nullptr}, {"\x05vText", 1, &plain_},
      {"\x05vNone", 1, nullptr},  {"", 1, nullptr},
  };
  for (const VariableCase& c : variables) {
    SCOPED_TRACE(std::string(c.name + 1, size_t(UInt8(c.name[0]))) + " scope " +
                 std::to_string(c.scope));
    const Handle found =
        FindFormVariableObject(context_, reinterpret_cast<const UInt8*>(c.name), c.scope);
    EXPECT_EQ(found, c.expected != nullptr ? *c.expected : nullptr);
  }
  EXPECT_EQ(FindFormPictureObject(context_, 5), picture_);
  EXPECT_EQ(FindFormPictureObject(context_, 6), library_);
  EXPECT_EQ(FindFormPictureObject(context_, 7), nullptr);
  EXPECT_EQ(FindFormPictureObject(nullptr, 5), nullptr);
  EXPECT_EQ(FindFormVariableObject(nullptr, reinterpret_cast<const UInt8*>("\x05vArea"), 1),
            nullptr);

  // The picture is a copy: the form keeps its own. A library picture
  // without data and without a structure to take it from has none.
  Handle copy = CopyFormObjectPicture(picture_);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, forms::PictureObjectRecord::picture::GetHandle(picture_));
  EXPECT_EQ(HandleBytes(copy), pict_);
  DisposeHandle(copy);
  EXPECT_EQ(CopyFormObjectPicture(library_), nullptr);
  EXPECT_EQ(CopyFormObjectPicture(nullptr), nullptr);
}

// Event 129 with its fields cleared, the handed bytes copied by their kind,
// then event 130 with the fields as the area left them: what the area
// frees at 130 is not read afterwards.
TEST_F(WebFormAreasTest, APluginAreaHandsItsPictureOverAndReleasesIt) {
  const std::string pict(pict_.begin(), pict_.end());
  std::string framed = pict;
  const UInt8 areaFrame[8] = {0, 10, 0, 20, 0, 110, 0, 220};
  std::memcpy(&framed[2], areaFrame, sizeof areaFrame);
  struct Case {
    const char* name;
    SInt16 replyKind;
    std::string bytes;
    SInt32 length;
    OSType kind;
    const char* picture;  // null: none
    std::string expected;
  } cases[] = {
      {"kind 1 is a GIF", 1, kAreaGif, kOwnLength, 'GIF ', "", kAreaGif},
      {"kind 2 is a JPEG", 2, kAreaJpeg, kOwnLength, 'JPEG', "", kAreaJpeg},
      {"kind 3 is a picture of the drawing layer", 3, pict, kOwnLength, 'PICT', "", pict},
      {"any kind above 2 as well", 40, pict, kOwnLength, 'PICT', "", pict},
      {"kind 0 is framed to the area's rectangle", 0, pict, kOwnLength, 'PICT', "", framed},
      {"kind 0 too short for a frame stays as it is", 0, std::string("\x00\x05pic", 5), kOwnLength,
       'PICT', "", std::string("\x00\x05pic", 5)},
      {"nothing handed over", 1, "", kOwnLength, 'GIF ', nullptr, ""},
      {"a length of 0", 2, kAreaJpeg, 0, 'JPEG', nullptr, ""},
      {"a negative length", 2, kAreaJpeg, -5, 'JPEG', nullptr, ""},
      {"a length past the limit", 1, kAreaGif, kWebAreaPictureLimit + 1, 'GIF ', nullptr, ""},
      {"a negative kind", -1, kAreaGif, kOwnLength, 'JPEG', nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script() = AreaScript{};
    Script().replyKind = c.replyKind;
    Script().bytes = c.bytes;
    Script().length = c.length;
    Handle picture = nullptr;
    OSType kind = 0;
    ASSERT_TRUE(TakeWebAreaPicture(context_, area_, &picture, &kind));
    EXPECT_EQ(kind, c.kind);
    if (c.picture == nullptr) {
      EXPECT_EQ(picture, nullptr);
    } else {
      ASSERT_NE(picture, nullptr);
      const std::vector<UInt8> got = HandleBytes(picture);
      EXPECT_EQ(std::string(got.begin(), got.end()), c.expected);
    }
    if (picture != nullptr) DisposeHandle(picture);
    const auto& calls = Script().calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].what, kWebAreaPicture);
    ASSERT_TRUE(calls[0].named);
    EXPECT_EQ(calls[0].record.code, kWebAreaPicture);
    EXPECT_EQ(calls[0].record.replyKind, 0);
    EXPECT_EQ(calls[0].record.bytes, nullptr);
    EXPECT_EQ(calls[0].record.length, 0);
    EXPECT_EQ(calls[0].record.value1, 0);
    EXPECT_EQ(calls[0].record.value2, 0);
    EXPECT_EQ(calls[1].what, kWebAreaRelease);
    ASSERT_TRUE(calls[1].named);
    EXPECT_EQ(calls[1].record.code, kWebAreaRelease);
    EXPECT_EQ(calls[1].record.replyKind, c.replyKind);
    EXPECT_EQ(calls[1].record.bytes, c.bytes.empty() ? nullptr : Script().lent.data());
    EXPECT_EQ(calls[1].record.value1, 7);
    EXPECT_EQ(calls[1].record.value2, 9);
  }
  // The message names the record only while the call runs.
  EXPECT_EQ(AreaHostRecordFromMessage(ExternalAreaEvent.message), nullptr);

  // No plug-in area: nothing is asked.
  Script() = AreaScript{};
  Handle picture = nullptr;
  OSType kind = 0;
  EXPECT_FALSE(TakeWebAreaPicture(context_, plain_, &picture, &kind));
  EXPECT_FALSE(TakeWebAreaPicture(context_, picture_, &picture, &kind));
  EXPECT_FALSE(TakeWebAreaPicture(context_, nullptr, &picture, &kind));
  EXPECT_EQ(picture, nullptr);
  EXPECT_TRUE(Script().calls.empty());
}

// The form page's own question (event 128, the area's HTML or image tag)
// takes the same road: the page writer's source hands the renderer what
// the area answered and gives it back with the release.
TEST_F(WebFormAreasTest, ThePageWritersAreaEventsReachTheAreaThroughTheGate) {
  const std::string html = "<B>area</B>";
  Script().replyKind = 1;
  Script().bytes = html;
  WebFormPage page;
  page.form = context_;
  WebFormContextSource source(page);
  WebAreaReply reply;
  source.SendAreaEvent(area_, kAreaEventWebRepresentation, &reply);
  EXPECT_EQ(reply.replyKind, 1);
  ASSERT_NE(reply.bytes, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(reply.bytes), size_t(reply.length)), html);
  EXPECT_EQ(reply.value1, 7);
  EXPECT_EQ(reply.value2, 9);
  source.SendAreaEvent(area_, kAreaEventReleaseWebRepresentation, &reply);
  const auto& calls = Script().calls;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].what, kWebAreaRepresentation);
  EXPECT_EQ(calls[0].record.replyKind, 0);
  EXPECT_EQ(calls[0].record.bytes, nullptr);
  EXPECT_EQ(calls[1].what, kWebAreaRelease);
  EXPECT_EQ(calls[1].record.replyKind, 1);
  EXPECT_EQ(calls[1].record.bytes, Script().lent.data());
  EXPECT_EQ(calls[1].record.length, SInt32(html.size()));
  EXPECT_EQ(calls[1].record.value1, 7);
}

// An image-map click is a mouse-down at the URL's point and the given time,
// to plug-in areas only.
TEST_F(WebFormAreasTest, AnImageMapClickReachesTheAreaAsAMouseDown) {
  ASSERT_TRUE(ClickWebArea(context_, area_, 30, 40, 1234));
  ASSERT_EQ(Script().calls.size(), 1u);
  EXPECT_EQ(Script().calls[0].what, mouseDown);
  EXPECT_EQ(Script().calls[0].where.h, 30);
  EXPECT_EQ(Script().calls[0].where.v, 40);
  EXPECT_EQ(Script().calls[0].when, 1234u);
  EXPECT_FALSE(Script().calls[0].named);
  EXPECT_FALSE(ClickWebArea(context_, plain_, 30, 40, 1234));
  EXPECT_FALSE(ClickWebArea(context_, nullptr, 30, 40, 1234));
  EXPECT_EQ(Script().calls.size(), 1u);
}

// The session's side: a served session showing the form, the hooks app/
// installs, and the replies of the picture URLs over a loopback connection.
class WebFormAreaUrlsTest : public WebFormAreasTest {
 protected:
  void SetUp() override {
    WebFormAreasTest::SetUp();
    if (HasFatalFailure()) return;
    platform::SetClock(&clock_);
    clock_.SetUnixSeconds(1072947903);
    ResetForTests();
    savedSettings_ = CurrentWebRequestSettings();
    ASSERT_EQ(RegisterNetComponent(kNetComponentKind, LoopbackComponentEntry, nullptr, nullptr),
              noErr);
    SetWebComponentNumber(FindNetComponentByKey(kNetBuiltInKey));
    SessionPictures() = SessionPictureHooks{};
    InstallWebFormAreas();
    CurrentPictureGifHooks().convertPictureToGif =
        static_cast<OSErr (*)(Handle, Handle*)>(forms::ConvertPictureToGif);
    session_ = NewSessionRecord(kSessionProcess);
    ASSERT_NE(session_, nullptr);
    session_->currentForm = context_;
    // The running process serves the session's request.
    ASSERT_NE(CurrentWebFields(), nullptr);
    CurrentWebFields()->nonContextual = 0;
    CurrentWebFields()->sessionIndex = kSessionProcess;
  }
  void TearDown() override {
    CurrentPictureGifHooks() = PictureGifHooks{};
    SessionPictures() = SessionPictureHooks{};
    ResetWebSessionsForTests();
    ReleaseWebFields(&process_);
    CurrentWebRequestSettings() = savedSettings_;
    CurrentWebRequestHooks() = WebRequestHooks{};
    ResetWebCharacterSets();
    ResetForTests();
    platform::SetClock(nullptr);
    WebFormAreasTest::TearDown();
  }

  // The reply to a picture URL of the session (its suffix taken off).
  std::string Reply(const std::string& path) {
    WebTaskFields web;
    const SInt32 stream = OpenLoopbackWebStream(false, 0x7F000001);
    SInt32 node = 0;
    EXPECT_EQ(AcceptWebStream(&web.connection, &node, &web.clientAddress, nullptr), noErr);
    web.component = WebComponentNumber();
    PrepareWebContext(web);
    size_t position = 0;
    EXPECT_EQ(SendSessionPicture(web, path, &position), noErr) << path;
    return TakeLoopbackStreamOutput(stream);
  }
  static std::string Field(const std::string& reply, const std::string& name) {
    const size_t at = reply.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "<none>";
    const size_t start = at + name.size() + 4;
    return reply.substr(start, reply.find("\r\n", start) - start);
  }
  static std::string Body(const std::string& reply) {
    const size_t at = reply.find("\r\n\r\n");
    return at == std::string::npos ? "<none>" : reply.substr(at + 4);
  }

  static constexpr SInt16 kSessionProcess = 9;
  platform::ManualClock clock_;
  WebRequestSettings savedSettings_;
  WebSession* session_ = nullptr;
};

// "Q7layout" of the form's picture object: the picture as the image the
// browser reads (its GIF), whose pixels are those of the picture played
// into an 8-bit world; a number naming no picture object, or a session
// without a form, an empty picture.
TEST_F(WebFormAreaUrlsTest, Q7layoutSendsThePictureObjectsPicture) {
  const std::string reply = Reply("/Q7layout/5");
  EXPECT_EQ(Field(reply, "Content-Type"), "image/gif");
  const std::string gif = Body(reply);
  EXPECT_EQ(Field(reply, "Content-Length"), std::to_string(gif.size()));
  platform::RGBImage decoded;
  ASSERT_EQ(platform::draw::DecodeImagePixels(reinterpret_cast<const UInt8*>(gif.data()),
                                              SInt64(gif.size()), &decoded),
            noErr);
  ASSERT_EQ(decoded.width, 12);
  ASSERT_EQ(decoded.height, 4);
  const std::vector<UInt8> played = PlayedPixels(pict_, 12, 4);
  EXPECT_EQ(decoded.rgb, played);
  // Red on the left, blue on the right: the picture, not a blank world.
  EXPECT_EQ(played[0], 0xFF);
  EXPECT_EQ(played[played.size() - 1], 0xFF);
  EXPECT_EQ(played[played.size() - 3], 0x00);

  struct Case {
    const char* path;
    bool form;  // the session shows the form
  } empties[] = {
      {"/Q7layout/7", true},            // no picture object of that number
      {"/Q7layout/6", true},            // a library picture that has none
      {"/Q7layout/0", true},            // no number
      {"/Q7layout/x5", true},           // no number either
      {"/Q7layout/99999999999", true},  // past the 32-bit range
      {"/Q7layout", true},
      {"/Q7layout/5", false},
  };
  for (const Case& c : empties) {
    SCOPED_TRACE(std::string(c.path) + (c.form ? "" : " without a form"));
    session_->currentForm = c.form ? context_ : nullptr;
    const std::string empty = Reply(c.path);
    EXPECT_EQ(Field(empty, "Content-Type"), "image/png");
    EXPECT_EQ(Field(empty, "Content-Length"), "0");
    EXPECT_EQ(Body(empty), "");
  }
}

// A variable's picture URL: the plug-in area showing the variable hands its
// picture over (129) and releases it (130); a variable shown by no area, or
// by an object that is no plug-in area, gives an empty picture and asks
// nothing.
TEST_F(WebFormAreaUrlsTest, AnAreasVariableUrlSendsThePictureTheAreaHandsOver) {
  struct Case {
    const char* path;
    SInt16 replyKind;
    std::string bytes;
    const char* type;
    std::string body;
    size_t calls;
  } cases[] = {
      {"/Q7Var.vArea/5123/%23%2377.5", 1, kAreaGif, "image/gif", kAreaGif, 2},
      {"/Q7Var-gArea/5123", 2, kAreaJpeg, "image/jpeg", kAreaJpeg, 2},
      {"/Q7Var.vArea/5123", 1, "", "image/gif", "", 2},
      {"/Q7Var.vText/5123", 1, kAreaGif, "image/jpeg", "", 0},
      {"/Q7Var.gArea/5123", 1, kAreaGif, "image/jpeg", "", 0},  // not the process variable
      {"/Q7Var.vNone/5123", 1, kAreaGif, "image/jpeg", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Script() = AreaScript{};
    Script().replyKind = c.replyKind;
    Script().bytes = c.bytes;
    const std::string reply = Reply(c.path);
    EXPECT_EQ(Field(reply, "Content-Type"), c.type);
    EXPECT_EQ(Body(reply), c.body);
    EXPECT_NE(Field(reply, "Expires"), "<none>");
    ASSERT_EQ(Script().calls.size(), c.calls);
    if (c.calls == 2) {
      EXPECT_EQ(Script().calls[0].what, kWebAreaPicture);
      EXPECT_EQ(Script().calls[1].what, kWebAreaRelease);
    }
  }
}

// "Q7map": the area named by the URL gets a mouse-down at the image map's
// point ("?x,y" as the browser writes it) and the current tick; a URL
// without a point, or naming no plug-in area, clicks nothing.
TEST_F(WebFormAreaUrlsTest, Q7mapClicksTheAreaAtTheUrlsPoint) {
  struct Case {
    const char* request;
    bool clicked;
    SInt16 h, v;
  } cases[] = {
      {"GET /Q7map/Q7Var.vArea/5123/%23%2377.5/?30,40 HTTP/1.0\r\n\r\n", true, 30, 40},
      {"GET /Q7map/Q7Var-gArea/5123/%23%2377.5/?0,7 HTTP/1.0\r\n\r\n", true, 0, 7},
      {"GET /Q7map/Q7Var.vArea/5123/%23%2377.5/ HTTP/1.0\r\n\r\n", false, 0, 0},
      {"GET /Q7map/Q7Var.vText/5123/%23%2377.5/?30,40 HTTP/1.0\r\n\r\n", false, 0, 0},
      {"GET /Q7map/vArea/5123/%23%2377.5/?30,40 HTTP/1.0\r\n\r\n", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Script() = AreaScript{};
    clock_.AdvanceTicks(5);
    WebTaskFields web;
    PrepareWebContext(web);
    ASSERT_TRUE(web.context->ParseRequest(c.request, SInt32(std::strlen(c.request))));
    const std::string path = web.context->GetPath();
    size_t position = path.find('/', 1);
    EXPECT_EQ(ClickSessionArea(web, path, &position), c.clicked);
    ASSERT_EQ(Script().calls.size(), c.clicked ? 1u : 0u);
    if (!c.clicked) continue;
    EXPECT_EQ(Script().calls[0].what, mouseDown);
    EXPECT_EQ(Script().calls[0].where.h, c.h);
    EXPECT_EQ(Script().calls[0].where.v, c.v);
    EXPECT_EQ(Script().calls[0].when, UInt32(TickCount()));
  }
}

}  // namespace
}  // namespace server
