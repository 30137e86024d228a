/*
 * Runs each renderer over object records built in memory and compares the HTML it writes with the
 * exact expected bytes. A test fills the scripted source with fields, variables and rights, builds
 * a record through the fixture's helpers, and calls a renderer, which asks the source for what it
 * needs and appends to the fixture's buffer. Output() then takes the text and empties the buffer,
 * so one test can check many cases in turn. Picture numbers, ticks, session key and page counter
 * are all fixed, since they appear inside the expected URLs. State kept outside the fixture, such
 * as character sets and picture numbers, is reset before and after each test.
 */
#include "server/web/forms/ui/FormObjectHtml.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "forms/runtime/FormRecords.h"
#include "framework/system/AppResourcesFixture.h"
#include "language/core/LangArrays.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "server/web/forms/ui/EntryChecks.h"
#include "server/web/pages/WebPictureTags.h"
#include "server/web/pages/WebTextConversions.h"

namespace server {
namespace {

namespace FieldObjectRecord = forms::FieldObjectRecord;
namespace FormObjectRecord = forms::FormObjectRecord;
namespace PictureObjectRecord = forms::PictureObjectRecord;
namespace TextObjectRecord = forms::TextObjectRecord;
namespace VariableObjectRecord = forms::VariableObjectRecord;

// Builds a Pascal string: the length in byte 0, the characters after it, no terminator. Text
// beyond 255 characters is cut, because the length byte and the Str255 can hold no more.
void SetP(Str255 out, const std::string& text) {
  const size_t n = text.size() < 255 ? text.size() : 255;
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

// The handle's size is the text's length; no terminator is stored. An empty text gives a handle of
// size 0. The caller owns the result.
Handle TextHandle(const std::string& text) {
  Handle h = NewHandle(Size(text.size()));
  if (!text.empty()) std::memcpy(*h, text.data(), text.size());
  return h;
}

// Stands in for the picture numbers' seed so that image URLs are the same on every run: the first
// number drawn is 500, the next 501.
SInt32 FixedSeed() { return 500; }

// Gives a field or variable object an extra record holding the entry
// control: the mandatory flag and the two typed limits.
void SetEntryControl(Handle object, const WebEntryControl& control) {
  // The record ends one byte into filterText. NewHandleClear zeroes it, so every option not set
  // below reads as 0.
  Handle extra = NewHandleClear(forms::ObjectExtraRecord::filterText::offset + 1);
  forms::ObjectExtraRecord::option6::Set(extra, control.mandatory ? 1 : 0);
  // A typed limit as stored here: its kind in byte 0, byte 1 left at 0, the value as a big-endian
  // double in bytes 2 to 9, and two spare zero bytes. The maximum goes into value1 and the minimum
  // into value2.
  UInt8 bytes[12] = {};
  bytes[0] = control.maximumKind;
  platform::WriteBEDouble(bytes + 2, control.maximum);
  forms::ObjectExtraRecord::value1::Set(extra, bytes);
  // The buffer is reused for the minimum. Kind and double are both overwritten, so nothing of the
  // maximum is carried over.
  bytes[0] = control.minimumKind;
  platform::WriteBEDouble(bytes + 2, control.minimum);
  forms::ObjectExtraRecord::value2::Set(extra, bytes);
  // Fields and variables keep their extra record at different places in their layouts, so the
  // object's kind has to choose the accessor.
  if (forms::FormObjectRecord::kind::Get(object) == forms::kFieldObject)
    forms::FieldObjectRecord::extraRecord::Set(object, extra);
  else
    forms::VariableObjectRecord::extraRecord::Set(object, extra);
}

// A form and a session written down as the renderers ask for them.
class ScriptedSource : public WebFormObjectSource {
 public:
  // What the source knows of one field. The two texts are kept apart because GetFieldValueText
  // picks between them by its entryForm argument.
  struct Field {
    WebFieldInfo info;
    std::string text;   // the value with its display format
    std::string entry;  // the value in entry form
    bool boolean = false;
    bool picture = false;
  };

  // The defaults describe a page form whose user may read and change everything, so a field comes
  // out as an input until a test switches one of these off.
  SInt16 formTable = 3;
  bool listMode = false;
  SInt32 currentPage = 1;
  SInt32 recordNumber = 7;
  bool takesFocus = true;
  bool mayRead = true;
  bool mayChange = true;
  // Table 3, field 2 has the key 3002. Field numbers must stay below 1000, or two fields could
  // share a key.
  std::map<SInt32, Field> fields;  // table * 1000 + field
  // Keyed by name alone: a process and an interprocess variable of the same name find the same
  // value here, whatever the object's scope.
  std::map<std::string, LangValue> variables;
  // "M" and "i" differ in width, so this font does not count as monospace. The line height of 15
  // decides the rows: an object 60 pixels high has 4.
  WebFontMeasure objectFont{15, 9, 4};
  // The average is (10 + 4) / 2 = 7, so the helpers' 100 pixel wide objects come to 100 / 7 = 14
  // characters.
  WebFontMeasure webFont{0, 10, 4};  // average 7
  std::map<std::string, std::string> pages;
  std::map<Handle, std::string> tips;
  std::vector<std::string> labels;
  WebAreaReply areaReply;
  // Each event sent, with the reply record as it stood when the call ended, in the order of the
  // calls.
  std::vector<std::pair<SInt16, WebAreaReply>> areaEvents;
  // The leading space belongs to the attribute: it is written straight after whatever precedes it
  // in the tag.
  std::string align = " Align=\"top\"";
  std::vector<std::pair<SInt32, bool>> booleanWrites;

  // Values may own handles, such as texts and arrays. ReadVariable gives out copies, so the stored
  // originals are released here and nowhere else.
  ~ScriptedSource() override {
    for (auto& [name, value] : variables) DisposeValue(&value);
  }

  // A key already present is reused and only its type replaced, so length, texts and flags from an
  // earlier call remain. The reference stays valid when more fields are added, because a std::map
  // does not move its elements.
  Field& AddField(SInt16 table, SInt16 field, UInt8 type) {
    Field& f = fields[table * 1000 + field];
    f.info.type = type;
    return f;
  }
  // Creates the variable on first use, and from then on ReadVariable finds it. A test that wants
  // an undefined variable must never ask for its name here.
  LangValue& Variable(const std::string& name) { return variables[name]; }

  SInt16 FormTable() override { return formTable; }
  bool ListMode() override { return listMode; }
  SInt32 CurrentPage() override { return currentPage; }
  SInt32 CurrentRecordNumber(SInt16) override { return recordNumber; }
  // A non-enterable variable's run-time object never takes the focus.
  bool CanObjectTakeFocus(Handle object) override {
    if (forms::FormObjectRecord::kind::Get(object) == forms::kVariableObject &&
        VariableObjectRecord::displayKind::Get(object) == 1)
      return false;
    return takesFocus;
  }
  bool UserMayRead(SInt16) override { return mayRead; }
  bool UserMayChange(SInt16) override { return mayChange; }
  bool GetFieldInfo(SInt16 table, SInt16 field, WebFieldInfo* out) override {
    // Looks the key up with find rather than [], which would add the field and make an unknown one
    // appear to exist.
    auto it = fields.find(table * 1000 + field);
    if (it == fields.end()) return false;
    *out = it->second.info;
    return true;
  }
  // Returns a new handle on each call, for the caller to dispose. The format is ignored, since the
  // stored text already stands for the formatted value.
  Handle GetFieldValueText(SInt16 table, SInt16 field, ConstStr255Param, bool entryForm) override {
    const Field& f = fields[table * 1000 + field];
    return TextHandle(entryForm ? f.entry : f.text);
  }
  bool GetBooleanField(SInt16 table, SInt16 field) override {
    return fields[table * 1000 + field].boolean;
  }
  // Changes the value as well as noting the write, so a later GetBooleanField sees it and a test
  // can count the calls.
  void SetBooleanField(SInt16 table, SInt16 field, bool value) override {
    fields[table * 1000 + field].boolean = value;
    booleanWrites.emplace_back(table * 1000 + field, value);
  }
  bool FieldHasPicture(SInt16 table, SInt16 field) override {
    return fields[table * 1000 + field].picture;
  }
  // Takes the name from the record as a Pascal string, its length in name[0]. The caller gets its
  // own copy to dispose, and an unknown name leaves `out` untouched, as the interface asks.
  bool ReadVariable(Handle object, LangValue* out) override {
    Str255 name;
    VariableObjectRecord::variableName::Get(object, name);
    auto it = variables.find(std::string(reinterpret_cast<char*>(name + 1), name[0]));
    if (it == variables.end()) return false;
    CopyValue(&it->second, out);
    return true;
  }
  // Font and size are ignored: every object measures alike, and a test that needs another font
  // changes objectFont before it renders.
  WebFontMeasure MeasureFont(SInt16, SInt16) override { return objectFont; }
  WebFontMeasure MeasureWebFont() override { return webFont; }
  // A page that is not scripted answers with fnfErr before anything is written, which is how a
  // test reaches the renderer's text for a missing page.
  OSErr RenderIncludedPage(HandleBuffer* buffer, ConstStr255Param fileName) override {
    auto it = pages.find(std::string(reinterpret_cast<const char*>(fileName + 1), fileName[0]));
    if (it == pages.end()) return fnfErr;
    return PutBufferCString(buffer, it->second.c_str());
  }
  void GetHelpTip(Handle object, Str255 out) override {
    auto it = tips.find(object);
    SetP(out, it == tips.end() ? std::string() : it->second);
  }
  // 901 lies well away from the numbers counted from 500, so an expected URL shows which of the
  // two was used.
  SInt32 ChartAreaImageNumber(SInt32 reference) override { return reference == 0 ? 0 : 901; }
  // The reply is filled for event 128 only. For event 130 it is logged as the renderer passed it
  // in, which shows whether the plug-in gets back what it handed over.
  void SendAreaEvent(Handle, SInt16 event, WebAreaReply* reply) override {
    if (event == kAreaEventWebRepresentation) *reply = areaReply;
    areaEvents.emplace_back(event, *reply);
  }
  bool IsPluginArea(Handle) override { return true; }
  bool GetLabelList(Handle, SInt16 index, Str255 out) override {
    // Indexes count from 1. The lower bound is tested first because a negative index cast to
    // size_t would become a huge number.
    if (index < 1 || size_t(index) > labels.size()) return false;
    SetP(out, labels[size_t(index - 1)]);
    return true;
  }
  SInt16 LabelCount(Handle) override { return SInt16(labels.size()); }
  // A fixed tick count, found again as "4242" in the plug-in picture URLs.
  UInt32 Ticks() override { return 4242; }
  // The object and the line rectangle are ignored, so these tests show where the attribute is put,
  // not how an alignment is chosen.
  OSErr WriteImageAlign(HandleBuffer* buffer, Handle, const Rect&) override {
    return PutBufferCString(buffer, align.c_str());
  }
};

class FormObjectHtmlTest : public AppResourcesTest {
 protected:
  // Session 1234 and page counter 5 give the "%23%231234.5" that ends many expected URLs. The seed
  // is set after the reset and before any renderer can draw a number.
  void SetUp() override {
    AppResourcesTest::SetUp();
    ResetWebCharacterSets();
    ResetWebPictureNumbers();
    WebPictures().seed = &FixedSeed;
    form_.source = &source_;
    form_.sessionKey = 1234;
    form_.pageCounter = 5;
    // A fatal failure in SetUp makes the test framework skip the test's body, so no test writes to
    // a buffer that was never set up.
    ASSERT_EQ(InitHandleBuffer(&buffer_, 0, 1), noErr);
  }
  // The buffer and the records are released before the base fixture is taken down. The resets run
  // again so that the next test finds no numbers or character sets from this one.
  void TearDown() override {
    DisposeHandleBuffer(&buffer_);
    for (Handle record : records_) forms::DisposeObjectRecord(record);
    ResetWebPictureNumbers();
    ResetWebCharacterSets();
    AppResourcesTest::TearDown();
  }

  // Copies by length, since the buffer's bytes are not treated as a terminated string. Setting the
  // length to 0 makes the next renderer write from the start again. An error held in the buffer is
  // not cleared by this.
  std::string Output() {
    std::string text(*buffer_.data, size_t(buffer_.length));
    buffer_.length = 0;
    return text;
  }

  // Registers a record for disposal in TearDown and hands it back. Each record must be registered
  // just once, or it would be disposed twice.
  Handle Keep(Handle record) {
    records_.push_back(record);
    return record;
  }
  // The order is top, left, bottom, right, as in Rect: 10, 10, 30, 110 is an object 20 pixels high
  // and 100 wide.
  static void Place(Handle record, SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) {
    FormObjectRecord::SetRect(record, Rect{top, left, bottom, right});
  }
  // `style` is a set of bits: 1 gives bold, and 7 gives bold, italic and underline together. A
  // colour of 0 leads to no colour tag.
  Handle StaticText(const std::string& text, UInt8 style = 0, SInt32 color = 0) {
    Handle record = Keep(forms::NewTextObjectRecord());
    TextObjectRecord::text::Set(record, TextHandle(text));
    TextObjectRecord::fontStyle::Set(record, style);
    TextObjectRecord::foreColor::Set(record, color);
    Place(record, 10, 10, 30, 110);
    return record;
  }
  // Table 0 stands for the form's own table, so Field(0, 2) is written as "Q7Field-3-2". The table
  // is stored in one byte. `height` decides between an input and a text area for text fields.
  Handle Field(SInt16 table, SInt16 field, const std::string& format = "", SInt16 height = 20) {
    Handle record = Keep(forms::NewFieldObjectRecord());
    FieldObjectRecord::tableNumber::Set(record, UInt8(table));
    FieldObjectRecord::fieldNumber::Set(record, field);
    FieldObjectRecord::foreColor::Set(record, 0);
    Str255 text;
    SetP(text, format);
    FieldObjectRecord::format::Set(record, text);
    Place(record, 10, 10, SInt16(10 + height), 110);
    return record;
  }
  // The title is stored in the record's format, from which buttons, check boxes and radio buttons
  // take their text. Scope 0 is a process variable and leads to "." in the input name; any other
  // scope leads to "-".
  Handle Variable(const std::string& name, UInt8 displayKind, UInt8 scope = 0,
                  const std::string& title = "") {
    Handle record = Keep(forms::NewVariableObjectRecord());
    Str255 text;
    SetP(text, name);
    VariableObjectRecord::variableName::Set(record, text);
    VariableObjectRecord::displayKind::Set(record, displayKind);
    VariableObjectRecord::scope::Set(record, scope);
    VariableObjectRecord::foreColor::Set(record, 0);
    SetP(text, title);
    VariableObjectRecord::format::Set(record, text);
    Place(record, 10, 10, 30, 110);
    return record;
  }
  static void SetLongint(LangValue& value, SInt32 number) {
    // Disposed while the value still carries its old type, so that whatever it held is released
    // before it becomes a plain number.
    DisposeValue(&value);
    value.type = kLongintType;
    value.longint = number;
  }
  // Makes the value a text array whose elements are numbered from 1; `current` is the selected
  // one. Items pass through a Str255 and are cut at 255 characters, so longer ones have to be
  // appended as handles.
  static void SetTextArray(LangValue& value, const std::vector<std::string>& items,
                           SInt16 current) {
    DisposeValue(&value);
    NewTextArrayValue(&value);
    for (const std::string& item : items) {
      Str255 text;
      SetP(text, item);
      // A failed ASSERT leaves only this helper; the calling test goes on and is reported as
      // failed.
      ASSERT_TRUE(AppendArrayElement(&value, text));
    }
    value.array.current = current;
  }

  ScriptedSource source_;
  WebFormRendering form_;
  HandleBuffer buffer_;
  std::vector<Handle> records_;
  // Every renderer wants a line rectangle, but its values do not matter here because the scripted
  // WriteImageAlign ignores it.
  const Rect line_{0, 0, 40, 400};
};

// A file that cannot be opened gives an empty string and no error, so callers must check for that.
// Binary mode keeps the CR LF line ends exactly as stored.
std::string ReadTestData(const std::string& name) {
  const char* root = std::getenv("Q7_SOURCE_DIR");
  std::ifstream in(
      std::string(root != nullptr ? root : ".") + "/server/web/forms/ui/testdata/" + name,
      std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(FormObjectHtmlTest, StaticTextsByStyleColourAndIncludedPage) {
  source_.pages["menu.html"] = "<A HREF=\"/a\">A</A>";
  struct Case {
    const char* name;
    std::string text;
    UInt8 style;
    SInt32 color;
    bool monospace;
    std::string expected;
  };
  // Colours keep their leading zeros: 0x0A0BFC becomes "#0A0BFC". An included page brings its own
  // markup, so the bold style and the red given with "{menu.html}" leave no trace in the output.
  const Case cases[] = {
      {"black has no colour tag", "Hello", 0, 0, false, "Hello"},
      {"-1 and -2 have none either", "Hello", 0, -2, false, "Hello"},
      {"pure red", "Hello", 0, 0xFF0000, false, "<FONT color=\"#FF0000\">Hello</FONT>"},
      {"colour in upper-case hexadecimal", "x", 0, 0x0A0BFC, false,
       "<FONT color=\"#0A0BFC\">x</FONT>"},
      {"underline, bold, italic open in that order", "x", 7, 0, false, "<U><B><I>x</I></B></U>"},
      {"same widths of M and i give TT inside the styles", "x", 1, 0x00FF00, true,
       "<B><TT><FONT color=\"#00FF00\">x</TT></B></FONT>"},
      {"text escaped, line breaks as BR", "a<b\rc", 0, 0, false, "a&#60;b<BR>\r\nc"},
      {"an included page", "{menu.html}", 1, 0xFF0000, false, "<A HREF=\"/a\">A</A>"},
      {"an included page without its closing brace", "{menu.html", 0, 0, false,
       "<A HREF=\"/a\">A</A>"},
      {"a missing page shows 24 hyphens", "{nothing.html}", 0, 0, false,
       "------------------------"},
  };
  for (const Case& c : cases) {
    // Equal widths of 7 and 7 make the font count as monospace; 9 and 4 do not.
    source_.objectFont = c.monospace ? WebFontMeasure{15, 7, 7} : WebFontMeasure{15, 9, 4};
    RenderStaticTextHtml(line_, &buffer_, StaticText(c.text, c.style, c.color), form_);
    EXPECT_EQ(Output(), c.expected) << c.name;
  }
  // The monospace rule holds for the Latin set only.
  source_.objectFont = WebFontMeasure{15, 7, 7};
  form_.webCharSet = 1;
  RenderStaticTextHtml(line_, &buffer_, StaticText("x"), form_);
  EXPECT_EQ(Output(), "x");
}

TEST_F(FormObjectHtmlTest, FieldInputSizesAndMaximumsByType) {
  form_.browserKind = 1;  // sizes as the types give them
  struct Case {
    UInt8 type;
    SInt16 length;
    const char* size;
    const char* maximum;
  };
  // An alpha field takes its declared length for both numbers, the other types have fixed ones,
  // and a blob gets 0 and 0.
  const Case cases[] = {
      {kAlphaType, 20, "20", "20"},  {kRealType, 0, "15", "80"},    {kIntegerType, 0, "15", "80"},
      {kLongintType, 0, "15", "80"}, {kTextType, 0, "30", "32700"}, {kDateType, 0, "10", "80"},
      {kTimeType, 0, "10", "80"},    {kBlobType, 0, "0", "0"},
  };
  for (const Case& c : cases) {
    // Every pass reuses the key 3002 and changes the type of the same field. The length is
    // therefore set each time, or the alpha case's 20 would stay with the types after it.
    ScriptedSource::Field& f = source_.AddField(3, 2, c.type);
    f.info.length = c.length;
    f.entry = "v&1";
    // The default height of 20 is less than two lines of 15, so even the text type gives an input
    // and not a text area.
    RenderFieldHtml(line_, &buffer_, Field(0, 2), form_);
    EXPECT_EQ(Output(), std::string("<INPUT Type=\"text\" Name=\"Q7Field-3-2\" Value=\"v&#38;1\" "
                                    "Size=\"") +
                            c.size + "\" Maxlength=\"" + c.maximum + "\">\r\n")
        << int(c.type);
  }
}

TEST_F(FormObjectHtmlTest, FieldAsInputTextAreaOrTextByRightsAndMode) {
  ScriptedSource::Field& name = source_.AddField(3, 2, kAlphaType);
  name.info.length = 30;
  name.text = "Smith";
  name.entry = "Smith";
  ScriptedSource::Field& notes = source_.AddField(4, 5, kTextType);
  notes.entry = "one\rtwo";
  notes.text = "one\rtwo";

  // Other browsers: the size follows the width (100 pixels over an average
  // of 7: 14 characters).
  RenderFieldHtml(line_, &buffer_, Field(0, 2), form_);
  // The size comes from the width, 100 / 7 = 14, while the maximum stays at the declared length of
  // 30.
  EXPECT_EQ(Output(),
            "<INPUT Type=\"text\" Name=\"Q7Field-3-2\" Value=\"Smith\" Size=\"14\" "
            "Maxlength=\"30\">\r\n");
  // 60 pixels of a font with line height 15: a text area of 4 rows.
  RenderFieldHtml(line_, &buffer_, Field(4, 5, "", 60), form_);
  EXPECT_EQ(Output(),
            "<TEXTAREA Name=\"Q7Field-4-5\" rows=4 cols=14>\r\none\r\ntwo</TEXTAREA>\r\n");
  // One line high: an input even for a text.
  RenderFieldHtml(line_, &buffer_, Field(4, 5, "", 15), form_);
  EXPECT_EQ(Output(),
            "<INPUT Type=\"text\" Name=\"Q7Field-4-5\" Value=\"one\r\ntwo\" Size=\"14\" "
            "Maxlength=\"32700\">\r\n");
  // Browser kind 1 divides the columns by 7 and keeps the type's size.
  form_.browserKind = 1;
  // With this font the average is 30 and the columns would be 100 / 30 = 3. The expected 14 comes
  // from the fixed divisor of 7, which shows that the measured font plays no part.
  source_.webFont = WebFontMeasure{0, 30, 30};
  RenderFieldHtml(line_, &buffer_, Field(4, 5, "", 60), form_);
  EXPECT_EQ(Output(),
            "<TEXTAREA Name=\"Q7Field-4-5\" rows=4 cols=14>\r\none\r\ntwo</TEXTAREA>\r\n");
  form_.browserKind = 0;

  // Without the right to change, in list mode, or when the object cannot
  // take the focus: the value as text, with its styles.
  Handle styled = Field(0, 2);
  FieldObjectRecord::fontStyle::Set(styled, 7);
  FieldObjectRecord::foreColor::Set(styled, 0x0000FF);
  // A field's value has the colour tag outermost and then bold, italic, underline, whereas a
  // static text opens underline first.
  const std::string asText = "<FONT color=\"#0000FF\"><B><I><U>Smith</U></I></B></FONT>";
  // The three conditions are tried one at a time, each put back before the next, so each is shown
  // to be enough alone to turn the input into text.
  source_.mayChange = false;
  RenderFieldHtml(line_, &buffer_, styled, form_);
  EXPECT_EQ(Output(), asText);
  source_.mayChange = true;
  source_.listMode = true;
  RenderFieldHtml(line_, &buffer_, styled, form_);
  EXPECT_EQ(Output(), asText);
  source_.listMode = false;
  source_.takesFocus = false;
  RenderFieldHtml(line_, &buffer_, styled, form_);
  EXPECT_EQ(Output(), asText);
  source_.takesFocus = true;

  // A field the user may not read, a subtable and a field the table lacks
  // write nothing.
  source_.mayRead = false;
  RenderFieldHtml(line_, &buffer_, Field(0, 2), form_);
  EXPECT_EQ(Output(), "");
  source_.mayRead = true;
  // Type 7 is a subtable. Field 77 below was never added, so GetFieldInfo answers false for it.
  source_.AddField(3, 9, 7);
  RenderFieldHtml(line_, &buffer_, Field(0, 9), form_);
  EXPECT_EQ(Output(), "");
  RenderFieldHtml(line_, &buffer_, Field(0, 77), form_);
  EXPECT_EQ(Output(), "");
}

// A format with ";" gives two radio buttons, the first part labelling true and the second false;
// without ";" it is the title of one check box. Each rendering also sets the field to false once:
// a browser posts nothing for an unchecked box, so a missing value has to mean false.
TEST_F(FormObjectHtmlTest, BooleanFieldsAreRadioPairsOrCheckBoxesAndEndFalse) {
  struct Case {
    const char* format;
    bool value;
    std::string expected;
  };
  const Case cases[] = {
      {"Yes;No", true,
       "<INPUT Type=\"radio\" Name=\"Q7Field-3-6\" Value=\"on\" checked>Yes\r\n"
       "<INPUT Type=\"radio\" Name=\"Q7Field-3-6\" Value=\"off\">No\r\n"},
      {"Yes;No", false,
       "<INPUT Type=\"radio\" Name=\"Q7Field-3-6\" Value=\"on\">Yes\r\n"
       "<INPUT Type=\"radio\" Name=\"Q7Field-3-6\" Value=\"off\" checked>No\r\n"},
      {"Paid & sent", true,
       "<INPUT Type=\"checkbox\" Name=\"Q7Field-3-6\" checked>Paid &#38; sent\r\n"},
      {"Paid", false, "<INPUT Type=\"checkbox\" Name=\"Q7Field-3-6\">Paid\r\n"},
  };
  for (const Case& c : cases) {
    // The value is set again on every pass because the rendering before left the field false.
    source_.AddField(3, 6, kBooleanType).boolean = c.value;
    source_.booleanWrites.clear();
    RenderFieldHtml(line_, &buffer_, Field(0, 6, c.format), form_);
    EXPECT_EQ(Output(), c.expected) << c.format;
    // Must be fatal: the next line reads element 0. The logged key is 3 * 1000 + 6 = 3006.
    ASSERT_EQ(source_.booleanWrites.size(), 1u);
    EXPECT_EQ(source_.booleanWrites[0], std::make_pair(SInt32(3006), false));
  }
}

TEST_F(FormObjectHtmlTest, PictureFieldImagesNameTheFieldRecordAndSession) {
  source_.AddField(3, 4, kPictureFieldType).picture = true;
  // Seed 500: the unique numbers count from 500, the page counter 5 follows.
  RenderFieldHtml(line_, &buffer_, Field(0, 4), form_);
  // The last part is the unique number 500 followed by the page counter 5. Before it stands the
  // session suffix, its two "#" written as %23.
  EXPECT_EQ(Output(),
            "<IMG Src=\"/Q7img/Q7Field-3-4/%23%231234.5/5005\" Align=\"top\" "
            "alt=\"Image Field\">\r\n");
  form_.relativeUrls = true;
  source_.listMode = true;
  RenderFieldHtml(line_, &buffer_, Field(0, 4), form_);
  // In list mode "*7" names the current record, since one page shows several. Relative URLs drop
  // the leading slash and the session suffix, and the next unique number, 501, gives 5015.
  EXPECT_EQ(Output(),
            "<IMG Src=\"Q7img/Q7Field-3-4*7/5015\" Align=\"top\" alt=\"Image Field\">\r\n");
  // Without a picture nothing is written, not even an empty image tag.
  source_.fields[3004].picture = false;
  RenderFieldHtml(line_, &buffer_, Field(0, 4), form_);
  EXPECT_EQ(Output(), "");
}

TEST_F(FormObjectHtmlTest, VariablesByDisplayKind) {
  SetLongint(source_.Variable("vName"), 0);
  MakeTextValue(&source_.Variable("vText"), "Smith", 5);
  SetLongint(source_.Variable("r1"), 1);
  SetLongint(source_.Variable("r2"), 0);
  SetLongint(source_.Variable("bOK"), 0);
  SetLongint(source_.Variable("vNumber"), 12);
  // The second element is the current one, so the lists below mark Rome as selected.
  SetTextArray(source_.Variable("aCities"), {"Paris", "Rome", "Oslo"}, 2);
  form_.browserKind = 1;
  struct Case {
    const char* name;
    const char* variable;
    UInt8 displayKind;
    UInt8 scope;
    const char* title;
    SInt16 result;
    std::string expected;
  };
  // The result and the output are checked separately: a list kind over a non-array returns 1 and
  // writes nothing, because its kind is handled, while kind 9 returns 0. For the scrollable area,
  // (20 + 2) / 15 is 1 and is raised to 2 rows.
  const Case cases[] = {
      {"a process variable", "vText", 0, 0, "", 1,
       "<INPUT Type=\"text\" Name=\"Q7Var.vText\" Value=\"Smith\" Size=\"30\" "
       "Maxlength=\"32700\">\r\n"},
      {"an interprocess variable", "vText", 0, 2, "", 1,
       "<INPUT Type=\"text\" Name=\"Q7Var-vText\" Value=\"Smith\" Size=\"30\" "
       "Maxlength=\"32700\">\r\n"},
      {"an undefined variable has no value", "vMissing", 0, 0, "", 1,
       "<INPUT Type=\"text\" Name=\"Q7Var.vMissing\" Size=\"30\" Maxlength=\"32700\">\r\n"},
      {"a non-enterable number is text", "vNumber", 1, 0, "", 1, "12"},
      {"a button takes its title", "bOK", 2, 0, "OK & go", 1,
       "<INPUT Type=\"submit\" Name=\"Q7Var.bOK\" Value=\"OK &#38; go\">\r\n"},
      {"a radio button names its group by the first character", "r1", 3, 0, "First", 1,
       "<INPUT Type=\"radio\" Name=\"q7radio.r\" Value=\"r1\" checked>First\r\n"},
      {"an interprocess radio button: any scope but 0", "r2", 3, 1, "Second", 1,
       "<INPUT Type=\"radio\" Name=\"q7radio-r\" Value=\"r2\">Second\r\n"},
      {"a check box", "r1", 4, 0, "Tick", 1,
       "<INPUT Type=\"checkbox\" Name=\"Q7Var.r1\" Value=\"on\" checked>Tick\r\n"},
      {"a pop-up over an array selects its element", "aCities", 5, 0, "", 1,
       "<SELECT Name=\"Q7Var.aCities\">\r\n<OPTION Value=\"1\">Paris\r\n"
       "<OPTION Selected Value=\"2\">Rome\r\n<OPTION Value=\"3\">Oslo\r\n</SELECT>\r\n"},
      {"a scrollable area gives the rows: (20 + 2) / 15 is at least 2", "aCities", 6, 0, "", 1,
       "<SELECT Name=\"Q7Var.aCities\" Size=\"2\">\r\n<OPTION Value=\"1\">Paris\r\n"
       "<OPTION Selected Value=\"2\">Rome\r\n<OPTION Value=\"3\">Oslo\r\n</SELECT>\r\n"},
      {"an array-fed pop-up over a non-array writes nothing", "vNumber", 5, 0, "", 1, ""},
      {"a combo box over a non-array writes nothing", "vText", 25, 0, "", 1, ""},
      {"a display kind the web does not show", "vNumber", 9, 0, "", 0, ""},
      {"tab links over an array: the current page has no link", "aCities", 16, 0, "", 1,
       "Paris  <A HREF=\"/Q7TAB/Q7Var.aCities=2/%23%231234.5\">Rome</A>  "
       "<A HREF=\"/Q7TAB/Q7Var.aCities=3/%23%231234.5\">Oslo</A>  <BR><HR><BR>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenderVariableHtml(line_, &buffer_,
                                 Variable(c.variable, c.displayKind, c.scope, c.title), form_),
              c.result)
        << c.name;
    EXPECT_EQ(Output(), c.expected) << c.name;
  }
}

// The colour tag closes after the line end of a button or an input, and
// before it for radio buttons and check boxes, whose title follows the tag.
TEST_F(FormObjectHtmlTest, ColouredControlsCloseTheirTagWhereTheKindSays) {
  SetLongint(source_.Variable("bGo"), 0);
  SetLongint(source_.Variable("r1"), 0);
  SetLongint(source_.Variable("c1"), 1);
  MakeTextValue(&source_.Variable("vText"), "t", 1);
  form_.browserKind = 1;
  struct Case {
    const char* variable;
    UInt8 displayKind;
    const char* title;
    std::string expected;
  };
  const Case cases[] = {
      {"bGo", 2, "Go",
       "<FONT color=\"#FF0000\"><INPUT Type=\"submit\" Name=\"Q7Var.bGo\" Value=\"Go\">\r\n"
       "</FONT>"},
      {"r1", 3, "One",
       "<FONT color=\"#FF0000\"><INPUT Type=\"radio\" Name=\"q7radio.r\" Value=\"r1\">One"
       "</FONT>\r\n"},
      {"c1", 4, "Tick",
       "<FONT color=\"#FF0000\"><INPUT Type=\"checkbox\" Name=\"Q7Var.c1\" Value=\"on\" "
       "checked>Tick</FONT>\r\n"},
      {"vText", 0, "",
       "<FONT color=\"#FF0000\"><INPUT Type=\"text\" Name=\"Q7Var.vText\" Value=\"t\" "
       "Size=\"30\" Maxlength=\"32700\">\r\n</FONT>"},
  };
  for (const Case& c : cases) {
    Handle object = Variable(c.variable, c.displayKind, 0, c.title);
    // Set after Variable(), which puts the colour back to 0 in each record it makes.
    VariableObjectRecord::foreColor::Set(object, 0xFF0000);
    RenderVariableHtml(line_, &buffer_, object, form_);
    EXPECT_EQ(Output(), c.expected) << c.variable;
  }
}

TEST_F(FormObjectHtmlTest, ListElementsKeepLongTextsAndStrings) {
  // Longer than the 255 characters a Pascal string can hold, so a renderer that passed elements
  // through a Str255 would cut it and fail here.
  const std::string longText(300, 'x');
  LangValue& texts = source_.Variable("aLong");
  SetTextArray(texts, {"a<b"}, 1);
  Handle text = TextHandle(longText);
  ASSERT_TRUE(AppendTextArrayHandle(&texts, text));
  // The handle goes before the array is rendered, so the array has to hold its own copy of the
  // text.
  DisposeHandle(text);
  LangValue& strings = source_.Variable("aCodes");
  NewStringArrayValue(&strings, 8);
  Str255 code;
  SetP(code, "AB&C");
  ASSERT_TRUE(AppendArrayElement(&strings, code));
  RenderVariableHtml(line_, &buffer_, Variable("aLong", 21), form_);
  EXPECT_EQ(Output(),
            "<SELECT Name=\"Q7Var.aLong\">\r\n<OPTION Selected Value=\"1\">a&#60;b\r\n"
            "<OPTION Value=\"2\">" +
                longText + "\r\n</SELECT>\r\n");
  // No current element was set for this array, so no option is marked as selected. Kinds 21 and 26
  // both give a list without a Size.
  RenderVariableHtml(line_, &buffer_, Variable("aCodes", 26), form_);
  EXPECT_EQ(Output(),
            "<SELECT Name=\"Q7Var.aCodes\">\r\n<OPTION Value=\"1\">AB&#38;C\r\n</SELECT>\r\n");
}

TEST_F(FormObjectHtmlTest, TabLinksFromTheLabelListAndRelativeUrls) {
  // A number and not an array, so the tabs are taken from the label list.
  SetLongint(source_.Variable("vTabs"), 0);
  // The empty second label is shown by its number, "2", so that its link still has something to
  // click. Page 3 is current, which leaves "Notes" without a link.
  source_.labels = {"General", "", "Notes"};
  source_.currentPage = 3;
  form_.relativeUrls = true;
  RenderVariableHtml(line_, &buffer_, Variable("vTabs", 16), form_);
  EXPECT_EQ(Output(),
            "<A HREF=\"Q7TAB/Q7Var.vTabs=1\">General</A>  <A HREF=\"Q7TAB/Q7Var.vTabs=2\">2</A>  "
            "Notes  <BR><HR><BR>");
  // With no labels the closing line breaks and rule are left out as well.
  source_.labels.clear();
  RenderVariableHtml(line_, &buffer_, Variable("vTabs", 16), form_);
  EXPECT_EQ(Output(), "");
}

TEST_F(FormObjectHtmlTest, VariableImagesAndChartAreas) {
  LangValue& picture = source_.Variable("vPicture");
  // Only the type is set and no picture data: the renderer chooses the image tag by the type.
  picture.type = kPictureType;
  SetLongint(source_.Variable("vChart"), 3);
  SetLongint(source_.Variable("vNoChart"), 0);
  RenderVariableHtml(line_, &buffer_, Variable("vPicture", 0), form_);
  EXPECT_EQ(Output(),
            "<IMG Src=\"/Q7img/Q7Var.vPicture/%23%231234.5005\" Align=\"top\" "
            "alt=\"Image Field\">\r\n");
  // The chart's number 901 and the page counter 5 give "9015". Below, reference 0 yields number 0
  // and so "05": the image tag is still written.
  RenderVariableHtml(line_, &buffer_, Variable("vChart", 10), form_);
  EXPECT_EQ(Output(),
            "<IMG Src=\"/Q7img/Q7Var.vChart/%23%231234.9015\" Align=\"top\" "
            "alt=\"Image Field\">\r\n");
  form_.relativeUrls = true;
  RenderVariableHtml(line_, &buffer_, Variable("vNoChart", 10), form_);
  EXPECT_EQ(Output(),
            "<IMG Src=\"Q7img/Q7Var.vNoChart/05\" Align=\"top\" alt=\"Image Field\">\r\n");
}

TEST_F(FormObjectHtmlTest, PluginAreasByReplyKind) {
  // Static, so that its address stays the same and the release can be checked by comparing
  // pointers.
  static const char kHtml[] = "<B>area</B>";
  struct Case {
    SInt16 kind;
    bool relative;
    std::string expected;
    size_t events;
  };
  // `events` is 2 for HTML bytes alone, which are released after copying; the picture kinds, and
  // kinds that write nothing, end after the first event. In relative URLs the page counter follows
  // the ticks directly: 4242 and 5 give "42425".
  const Case cases[] = {
      {1, false, "<B>area</B>", 2},
      {2, false,
       "<IMG Src=\"/Q7img/Q7Var.vArea/4242/%23%231234.5\"  Align=\"top\" alt=\"Image Field\">", 1},
      {3, false,
       "<A HREF=\"/Q7map/Q7Var.vArea/4242/%23%231234.5/\"><IMG ISMAP Src=\"/Q7img/Q7Var.vArea/"
       "4242/%23%231234.5\"  Align=\"top\" alt=\"Image Field\"></A>\r\n",
       1},
      {3, true,
       "<A HREF=\"Q7map/Q7Var.vArea/4242/5/\"><IMG ISMAP Src=\"Q7img/Q7Var.vArea/42425\"  "
       "Align=\"top\" alt=\"Image Field\"></A>\r\n",
       1},
      {0, false, "", 1},
      {4, false, "", 1},
  };
  for (const Case& c : cases) {
    source_.areaEvents.clear();
    source_.areaReply = WebAreaReply{c.kind, kHtml, SInt32(std::strlen(kHtml)), 7, 8};
    form_.relativeUrls = c.relative;
    EXPECT_EQ(RenderVariableHtml(line_, &buffer_, Variable("vArea", 11), form_), 1);
    EXPECT_EQ(Output(), c.expected) << c.kind;
    // Fatal, because the lines after it index the log.
    ASSERT_EQ(source_.areaEvents.size(), c.events) << c.kind;
    EXPECT_EQ(source_.areaEvents[0].first, kAreaEventWebRepresentation);
    if (c.events == 2) {
      // The release hands back what the plug-in gave.
      EXPECT_EQ(source_.areaEvents[1].first, kAreaEventReleaseWebRepresentation);
      EXPECT_EQ(source_.areaEvents[1].second.bytes, static_cast<const void*>(kHtml));
      EXPECT_EQ(source_.areaEvents[1].second.length, SInt32(std::strlen(kHtml)));
      EXPECT_EQ(source_.areaEvents[1].second.value2, 8);
    }
  }
}

TEST_F(FormObjectHtmlTest, PicturesAndImageButtonsUnderClickableObjects) {
  Handle picture = Keep(forms::NewPictureObjectRecord());
  Place(picture, 0, 0, 100, 200);
  PictureObjectRecord::uniqueNumber::Set(picture, 12);
  // A PICT whose frame is 200 by 100.
  Handle pict = NewHandle(10);
  // Bytes 2 to 9 are four big-endian words: top 0, left 0, bottom 100, right 200. Width is 200 - 0
  // and height 100 - 0.
  const UInt8 header[10] = {0, 10, 0, 0, 0, 0, 0, 100, 0, 200};
  std::memcpy(*pict, header, 10);
  PictureObjectRecord::picture::Set(picture, pict);

  // This text lies within the picture's rectangle and is still passed over, because only certain
  // variable kinds count as overlays.
  Handle text = StaticText("x");  // not clickable
  Handle away = Variable("bAway", 7);
  Place(away, 300, 300, 320, 320);  // clickable, elsewhere
  // Covers 90 to 120 down and 190 to 220 across, so it shares the 10 by 10 pixel corner at the
  // picture's bottom right. It is not linked into the chain yet, hence the null result below.
  Handle over = Variable("bOver", 7);
  Place(over, 90, 190, 120, 220);  // clickable, over a corner
  FormObjectRecord::next::Set(picture, text);
  FormObjectRecord::next::Set(text, away);

  EXPECT_EQ(FindPictureOverlay(picture, picture), nullptr);
  RenderPictureHtml(form_, line_, &buffer_, picture, picture);
  EXPECT_EQ(Output(),
            "<IMG Src=\"/Q7img/Q7layout/12/%23%231234.12\" Width=\"200\" Height=\"100\" "
            "Align=\"top\" alt=\"Image\">\r\n");

  // Linking the object is the only change, and it turns the plain image into an image button whose
  // Name is the picture's unique number.
  FormObjectRecord::next::Set(away, over);
  EXPECT_EQ(FindPictureOverlay(picture, picture), over);
  source_.tips[over] = "Go \"there\"";
  form_.relativeUrls = true;
  RenderPictureHtml(form_, line_, &buffer_, picture, picture);
  EXPECT_EQ(Output(),
            "<INPUT Type=\"image\" Src=\"Q7img/Q7layout/12\" Name=\"12\" Border=\"0\" "
            "Width=\"200\" Height=\"100\" Align=\"top\" alt=\"Go &#34;there&#34;\">\r\n");
  // An overlay without a tip keeps the word Image.
  source_.tips.clear();
  RenderPictureHtml(form_, line_, &buffer_, picture, picture);
  EXPECT_EQ(Output(),
            "<INPUT Type=\"image\" Src=\"Q7img/Q7layout/12\" Name=\"12\" Border=\"0\" "
            "Width=\"200\" Height=\"100\" Align=\"top\" alt=\"Image\">\r\n");

  // A library picture without frame data names its resource.
  Handle library = Keep(forms::NewPictureObjectRecord());
  // A picture record turned into a library picture by its kind. It holds no picture data, so there
  // is no frame to read and no Width or Height is written.
  FormObjectRecord::kind::Set(library, forms::kLibraryPictureObject);
  Place(library, 400, 400, 420, 420);
  PictureObjectRecord::libraryId::Set(library, 9001);
  PictureObjectRecord::uniqueNumber::Set(library, 3);
  RenderPictureHtml(form_, line_, &buffer_, library, library);
  // relativeUrls is still on from above, yet this URL keeps its leading slash. It is made of the
  // library number 9001 and the unique number 3, without the session.
  EXPECT_EQ(Output(), "<IMG Src=\"/Q7img/Q7static/9001.3\" Align=\"top\" alt=\"Image\">\r\n");
  // TearDown disposes these records one by one, so the links between them are undone first.
  FormObjectRecord::next::Set(picture, nullptr);
  FormObjectRecord::next::Set(text, nullptr);
  FormObjectRecord::next::Set(away, nullptr);
}

TEST_F(FormObjectHtmlTest, EntryCheckScriptIsTheFixedText) {
  ASSERT_EQ(WriteEntryCheckScript(&buffer_), noErr);
  const std::string golden = ReadTestData("entry-check-script.html");
  // ReadTestData gives an empty string for a missing file; this reports that case plainly instead
  // of as a long text difference.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(Output(), golden);
}

// The limit texts are cut before their "^"; one without "^" is used
// whole. The application's own list is covered by a file on top of it.
TEST_F(FormObjectHtmlTest, EntryCheckAlertTextsAreCutBeforeTheCaret) {
  std::string path = platform::test::TempRoot() + "/q7wjsc-XXXXXX";
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  close(fd);
  // mkstemp is used only to find a free name. Its file is removed again because
  // CreateResFileAtPath creates the file itself.
  unlink(path.c_str());
  ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
  const SInt16 file = platform::OpenResFileAtPath(path, fsRdWrPerm);
  ASSERT_GT(file, 0);
  // The second item becomes the text for a value above the maximum, the third the one for a value
  // below the minimum, which ends before its "^" as "Below ".
  const std::vector<std::string> items = {"list", "Too big", "Below ^ is refused"};
  // A string list is a two-byte big-endian count followed by Pascal strings. The high byte is
  // fixed at 0, which is enough for up to 255 items.
  std::string data{char(0), char(items.size())};
  for (const std::string& item : items) data += char(item.size()) + item;
  Handle list = nullptr;
  ASSERT_EQ(PtrToHand(data.data(), &list, Size(data.size())), noErr);
  AddResource(list, MakeOSType("STR#"), 122, nullptr);
  UpdateResFile(file);
  // A list cached earlier would otherwise be used in place of the one just added. The reset after
  // closing the file keeps this list from reaching later tests.
  ResetStringListCache();

  ASSERT_EQ(WriteEntryCheckScript(&buffer_), noErr);
  const std::string script = Output();
  EXPECT_NE(script.find("\t\talert(\"Below \" + String(min));\r\n"), std::string::npos) << script;
  EXPECT_NE(script.find("\t\talert(\"Too big\" + String(max));\r\n"), std::string::npos) << script;
  CloseResFile(file);
  ResetStringListCache();
  unlink(path.c_str());
}

TEST_F(FormObjectHtmlTest, EntryCheckAttributes) {
  form_.entryChecks = true;
  form_.browserKind = 1;
  SetLongint(source_.Variable("vCount"), 5);
  MakeTextValue(&source_.Variable("vText"), "x", 1);
  LangValue& date = source_.Variable("vDate");
  date.type = kDateType;
  SetLongint(source_.Variable("bOK"), 0);
  ScriptedSource::Field& name = source_.AddField(3, 2, kAlphaType);
  name.info.length = 10;
  // The field's own attribute makes it mandatory here, with no entry control on the object.
  name.info.mandatory = true;
  ScriptedSource::Field& price = source_.AddField(3, 3, kRealType);
  price.info.mandatory = false;

  WebEntryControl limits;
  limits.minimumKind = 1;
  limits.minimum = 1;
  limits.maximumKind = 1;
  limits.maximum = 10;
  WebEntryControl minimumOnly;
  // Its maximum kind is left unset, so only the minimum check is to be written. The value 2.5 also
  // shows that decimals survive, while whole limits are written as "1" and "10".
  minimumOnly.minimumKind = 1;
  minimumOnly.minimum = 2.5;
  WebEntryControl mandatory;
  mandatory.mandatory = true;
  WebEntryControl dateLimit;  // kind 4: a date, which the script does not check
  dateLimit.minimumKind = 4;

  struct Case {
    const char* name;
    Handle object;
    const WebEntryControl* control;
    std::string expected;
  };
  // Two outcomes without a check differ: a limit on a text or date variable still writes an empty
  // onBlur attribute, while an object that takes no checks writes nothing at all. A null control
  // means that no extra record is attached.
  const Case cases[] = {
      {"a longint variable with a minimum and a maximum", Variable("vCount", 0), &limits,
       " onBlur=\"check_min_num(this,1); check_max_num(this,10);\""},
      {"a minimum alone", Variable("vCount", 0), &minimumOnly,
       " onBlur=\"check_min_num(this,2.5);\""},
      {"a mandatory alpha field without entry control", Field(0, 2), nullptr,
       " onBlur=\" check_null(this);\""},
      {"a real field with limits", Field(0, 3), &limits,
       " onBlur=\"check_min_num(this,1); check_max_num(this,10);\""},
      {"a real field without any rule", Field(0, 3), nullptr, ""},
      {"a date limit is no number check", Variable("vCount", 0), &dateLimit, ""},
      {"a minimum on a text variable: no call", Variable("vText", 0), &minimumOnly, " onBlur=\"\""},
      {"a minimum on a date variable: no call", Variable("vDate", 0), &limits, " onBlur=\"\""},
      {"a mandatory text variable", Variable("vText", 0), &mandatory,
       " onBlur=\" check_null(this);\""},
      {"a button takes no checks", Variable("bOK", 2), &limits, ""},
      {"a non-enterable variable takes none", Variable("vCount", 1), &limits, ""},
      {"an undefined variable takes none", Variable("vNothing", 0), &limits, ""},
      {"a static text takes none", StaticText("x"), &limits, ""},
  };
  for (const Case& c : cases) {
    if (c.control != nullptr) SetEntryControl(c.object, *c.control);
    WriteEntryCheckAttributes(&buffer_, c.object, form_);
    EXPECT_EQ(Output(), c.expected) << c.name;
  }
  // No object is accepted and writes nothing.
  WriteEntryCheckAttributes(&buffer_, nullptr, form_);
  EXPECT_EQ(Output(), "");

  // Inside the inputs, before their closing ">", only with the setting on.
  Handle count = Variable("vCount", 0);
  SetEntryControl(count, limits);
  RenderVariableHtml(line_, &buffer_, count, form_);
  EXPECT_EQ(Output(),
            "<INPUT Type=\"text\" Name=\"Q7Var.vCount\" Value=\"5\" Size=\"15\" Maxlength=\"80\" "
            "onBlur=\"check_min_num(this,1); check_max_num(this,10);\">\r\n");
  // 60 pixels high and switched to the text type, so this field becomes a text area. Its own
  // mandatory attribute is still set from above, but for a text field the check appears only once
  // the entry control asks for it.
  Handle notes = Field(0, 2, "", 60);
  source_.fields[3002].info.type = kTextType;
  source_.fields[3002].entry = "n";
  RenderFieldHtml(line_, &buffer_, notes, form_);
  EXPECT_EQ(Output(), "<TEXTAREA Name=\"Q7Field-3-2\" rows=4 cols=14>\r\nn</TEXTAREA>\r\n");
  SetEntryControl(notes, mandatory);
  RenderFieldHtml(line_, &buffer_, notes, form_);
  EXPECT_EQ(Output(),
            "<TEXTAREA Name=\"Q7Field-3-2\" rows=4 cols=14 onBlur=\" check_null(this);\">\r\nn"
            "</TEXTAREA>\r\n");
  // The same record with its limits still attached: the page setting alone decides whether the
  // inputs carry the checks.
  form_.entryChecks = false;
  RenderVariableHtml(line_, &buffer_, count, form_);
  EXPECT_EQ(Output(),
            "<INPUT Type=\"text\" Name=\"Q7Var.vCount\" Value=\"5\" Size=\"15\" Maxlength=\"80\">"
            "\r\n");
}

}  // namespace
}  // namespace server
