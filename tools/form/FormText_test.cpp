// Forms written as text go through the compact writer and come back through
// the forms' own compact reader: every kind of object the text allows lands
// in the record fields its words name.
#include "tools/form/FormText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace toolsform {
namespace {

using namespace forms;

// Recognisable colours, so that a foreground and background swapped or a
// palette index lost shows.
void TestPalette(SInt16 fore, SInt16 back, SInt32* f, SInt32* b) {
  *f = fore == 1000 ? -1 : 0x100000 + fore;
  *b = back == 1000 ? -1 : 0x200000 + back;
}

// Fixture that owns at most one read-back form, kept in form_. Tests fill it through Load or by
// assigning the result of ReadCompactForm themselves, then look at its objects through Page. The
// handles Page returns belong to that form, so they are dead as soon as Load runs again or the
// test ends.
class FormTextTest : public ::testing::Test {
 protected:
  // The hooks are global, so they are first put back to their defaults and then given the test
  // palette. In the other order the default assignment would wipe TestPalette out and the colour
  // checks would fail.
  void SetUp() override {
    ResetFormsRuntime();
    GetFormLoadingHooks() = FormLoadingHooks{};
    GetFormLoadingHooks().paletteColor = TestPalette;
  }
  // Runs after a failed ASSERT too, so a form left by a test that stopped early is still released.
  // Clearing the hooks keeps TestPalette from staying installed for tests that run later in the
  // same process.
  void TearDown() override {
    if (form_) DisposeObjectList(form_);
    GetFormLoadingHooks() = FormLoadingHooks{};
  }
  // Parses, fills the numbers a caller would resolve, writes and reads back.
  ::testing::AssertionResult Load(const std::string& text) {
    // Load hands problems back as an assertion result instead of asserting itself, so a test wraps
    // it in ASSERT_TRUE and stops there with the parser's or the reader's message.
    FormText parsed;
    std::string error;
    if (!ParseFormText(text, "t.form", &parsed, &error))
      return ::testing::AssertionFailure() << error;
    // This stands in for the caller that resolves names. It visits the objects placed directly on
    // a page and does not go down into a group's members, so a field or method inside a group
    // would keep the number 0.
    for (auto& page : parsed.pages)
      for (FormObjectText& o : page) {
        // Whatever source the text names, a field becomes table 2, field 3. The two numbers differ
        // so that a swap of table and field shows in the checks.
        if (o.kind == kItemField) o.table = 2, o.field = 3;
        if (!o.methodFile.empty()) o.methodId = 4321;
      }
    const std::vector<UInt8> bytes = WriteCompactForm(parsed);
    OSErr err = noErr;
    // Load may run many times in one test, as the table of kinds does, so the earlier form is
    // released before its handle is overwritten.
    if (form_) DisposeObjectList(form_);
    // form_ takes the result even when it is null. The old handle was already disposed, and
    // keeping it would make TearDown dispose it a second time.
    form_ = ReadCompactForm(bytes.data(), Size(bytes.size()), 77, &err);
    if (form_ == nullptr) return ::testing::AssertionFailure() << "not read back: " << err;
    return ::testing::AssertionSuccess();
  }
  // Collects a page's objects in list order by following the next links. Pages count from 1, and a
  // page without objects gives an empty vector because its first handle is null.
  std::vector<Handle> Page(SInt16 page) {
    std::vector<Handle> out;
    for (Handle r = GetFormPageObjects(form_, page); r; r = FormObjectRecord::next::GetHandle(r))
      out.push_back(r);
    return out;
  }
  // Null means there is nothing to dispose, which is the state each test starts in and the state
  // after a form was refused.
  Handle form_ = nullptr;
};

// Reads a string field through its getter and turns the Pascal string into a std::string. Byte 0
// is the length and the characters start at byte 1, so "vTotal" arrives as 6 followed by six
// characters.
std::string Str(Handle record, void (*get)(Handle, Str255)) {
  Str255 s;
  get(record, s);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The arguments follow the order of the text's rect= (top, left, bottom, right), so a case's
// numbers can be copied across unchanged. The rectangle is read through the common record and
// works for any kind of object.
void ExpectRect(Handle r, SInt16 t, SInt16 l, SInt16 b, SInt16 ri) {
  const Rect got = FormObjectRecord::GetRect(r);
  EXPECT_EQ(got.top, t);
  EXPECT_EQ(got.left, l);
  EXPECT_EQ(got.bottom, b);
  EXPECT_EQ(got.right, ri);
}

// One object line and what must come back from it. The line goes on the first page of a small form
// of its own, so it has to be complete in itself and cannot be a group or a list box, which need
// an end line.
struct KindCase {
  const char* line;
  // The kind of the record the reader makes (kFieldObject and so on), not the FormItemKind opcode
  // the writer puts in the bytes.
  UInt8 kind;
  // Receives the page's single record. It reads through the accessors of one record type, so its
  // results mean something only when the kind above matches.
  std::function<void(Handle)> check;
};

// To cover another property, add it to a case's line and check it in that case's lambda. Values
// are chosen to differ from the defaults and from their neighbours, so a lost or shifted number
// does not pass by chance.
TEST_F(FormTextTest, EveryKindRoundTripsThroughTheReader) {
  const KindCase cases[] = {
      {"field rect=10,20,30,120 source=[People]Name font=3,9,1 justify=2 colours=4,5 mask=1 "
       "format=\"###\" method=F.txt",
       kFieldObject,
       [](Handle r) {
         using namespace FieldObjectRecord;
         ExpectRect(r, 10, 20, 30, 120);
         // 2 and 3 are the numbers Load filled in; the names in source=[People]Name never reach
         // the bytes.
         EXPECT_EQ(tableNumber::Get(r), 2);
         EXPECT_EQ(fieldNumber::Get(r), 3);
         EXPECT_EQ(fontNumber::Get(r), 3);
         EXPECT_EQ(fontSize::Get(r), 9);
         EXPECT_EQ(fontStyle::Get(r), 1);
         EXPECT_EQ(justification::Get(r), 2);
         // TestPalette turns foreground index 4 into 0x100000 + 4 and background index 5 into
         // 0x200000 + 5. Swapped colours would therefore fail on the leading digit as well as on
         // the index.
         EXPECT_EQ(foreColor::Get(r), 0x100004);
         EXPECT_EQ(backColor::Get(r), 0x200005);
         EXPECT_EQ(maskChoice::Get(r), 1);
         // The line gives no events, so this mask is not taken from the text. A field has this
         // value even with mask=1, whereas a variable with mask=1 comes back with a different one,
         // checked further down.
         EXPECT_EQ(eventMask1::Get(r), 0x009801F0u);
         EXPECT_EQ(methodId::Get(r), 4321);
         EXPECT_EQ(Str(r, format::Get), "###");
         // With no entry option on the line the writer leaves the extra properties out, and the
         // reader then keeps no extra record at all, not one full of defaults.
         EXPECT_EQ(extraRecord::Get(r), nullptr);
       }},
      // The mandatory mark comes back in the extra properties, the rest of
      // them the defaults (enterable, no filter).
      {"field rect=10,20,30,120 source=[People]Name mandatory=1", kFieldObject,
       [](Handle r) {
         Handle extra = FieldObjectRecord::extraRecord::GetHandle(r);
         // ASSERT and not EXPECT, because the checks below read through this handle. It ends just
         // this lambda.
         ASSERT_NE(extra, nullptr);
         // option6 is where the mandatory mark ends up in the extra record.
         EXPECT_EQ(ObjectExtraRecord::option6::Get(extra), 1);
         EXPECT_EQ(ObjectExtraRecord::enterable::Get(extra), 1);
         // -1 is the "no list" value for a choice list, the same as the default of choiceListId in
         // the parsed object.
         EXPECT_EQ(ObjectExtraRecord::reference1::Get(extra), -1);
         Str255 filter;
         ObjectExtraRecord::filterText::Get(extra, filter);
         // The first byte of a Str255 is its length, so 0 here means an empty filter.
         EXPECT_EQ(filter[0], 0);
       }},
      {"field rect=10,20,30,120 source=[People]Name mandatory=0", kFieldObject,
       [](Handle r) { EXPECT_EQ(FieldObjectRecord::extraRecord::Get(r), nullptr); }},
      {"variable rect=0,5,20,50 name=vTotal font=4,12,2 justify=1 colours=6,7 display=1 "
       "action=12 format=\"0.00\" method=V.txt",
       kVariableObject,
       [](Handle r) {
         using namespace VariableObjectRecord;
         ExpectRect(r, 0, 5, 20, 50);
         EXPECT_EQ(Str(r, variableName::Get), "vTotal");
         EXPECT_EQ(fontNumber::Get(r), 4);
         EXPECT_EQ(fontSize::Get(r), 12);
         EXPECT_EQ(fontStyle::Get(r), 2);
         EXPECT_EQ(justification::Get(r), 1);
         EXPECT_EQ(foreColor::Get(r), 0x100006);
         EXPECT_EQ(backColor::Get(r), 0x200007);
         EXPECT_EQ(displayKind::Get(r), 1);
         EXPECT_EQ(standardAction::Get(r), 12);
         EXPECT_EQ(methodId::Get(r), 4321);
         // mask was not given, so it is 0. The event mask checked next depends on it: compare the
         // value here with the one for the variable written with mask=1.
         EXPECT_EQ(maskChoice::Get(r), 0);
         EXPECT_EQ(eventMask1::Get(r), 0x009801F0u);
         EXPECT_EQ(Str(r, format::Get), "0.00");
       }},
      // The longest name the format keeps.
      {"variable rect=1,2,3,4 name=abcdefghijk mask=1", kVariableObject,
       [](Handle r) {
         EXPECT_EQ(Str(r, VariableObjectRecord::variableName::Get), "abcdefghijk");
         // With mask=1 the variable's event mask has bits 1 and 3 set on top of the 0x009801F0 it
         // has without: 0xF0 becomes 0xFA in the low byte.
         EXPECT_EQ(VariableObjectRecord::eventMask1::Get(r), 0x009801FAu);
         // Without colours= the index stays 1000, which means none, and TestPalette answers -1 for
         // it.
         EXPECT_EQ(VariableObjectRecord::foreColor::Get(r), -1);
       }},
      {"text rect=1,2,3,4 font=4,10,1 justify=2 colours=1,7 text=\"Name: \\\"x\\\"\"", kTextObject,
       [](Handle r) {
         using namespace TextObjectRecord;
         ExpectRect(r, 1, 2, 3, 4);
         EXPECT_EQ(fontNumber::Get(r), 4);
         EXPECT_EQ(fontSize::Get(r), 10);
         EXPECT_EQ(fontStyle::Get(r), 1);
         EXPECT_EQ(justification::Get(r), 2);
         EXPECT_EQ(foreColor::Get(r), 0x100001);
         EXPECT_EQ(backColor::Get(r), 0x200007);
         Handle t = text::GetHandle(r);
         ASSERT_NE(t, nullptr);
         // The text handle has no length byte; its size is the length. The expected text has 9
         // characters, so the cut at 11 removes nothing and a stray tenth byte would still be
         // noticed. The backslashes of the form text are gone and the quotes they protected
         // remain.
         EXPECT_EQ(std::string(*t, *t + GetHandleSize(t)).substr(0, 11), "Name: \"x\"");
       }},
      {"groupbox rect=0,0,80,90 text=Box", kGroupBoxObject,
       [](Handle r) {
         // A group box keeps its caption in the same place as a static text, so the text record's
         // accessor reads it although the kind differs.
         Handle t = TextObjectRecord::text::GetHandle(r);
         ASSERT_NE(t, nullptr);
         EXPECT_EQ(std::string(*t, *t + 3), "Box");
       }},
      {"rectangle rect=5,6,25,46 pen=2,3 colours=3,1000", kRectObject,
       [](Handle r) {
         ExpectRect(r, 5, 6, 25, 46);
         EXPECT_EQ(ShapeObjectRecord::penWidth::Get(r), 2);
         EXPECT_EQ(ShapeObjectRecord::penHeight::Get(r), 3);
         EXPECT_EQ(ShapeObjectRecord::foreColor::Get(r), 0x100003);
         // A black border around an empty fill, not the other way round.
         UInt8 fill[8], border[8];
         ShapeObjectRecord::fillPattern::Get(r, fill);
         ShapeObjectRecord::borderPattern::Get(r, border);
         EXPECT_EQ(std::vector<UInt8>(fill, fill + 8), std::vector<UInt8>(8, 0));
         EXPECT_EQ(std::vector<UInt8>(border, border + 8), std::vector<UInt8>(8, 0xFF));
         EXPECT_EQ(ShapeObjectRecord::filled::Get(r), 0);
       }},
      {"roundrect rect=5,6,25,46", kRoundRectObject, [](Handle r) { ExpectRect(r, 5, 6, 25, 46); }},
      {"oval rect=5,6,25,46", kOvalObject, [](Handle r) { ExpectRect(r, 5, 6, 25, 46); }},
      // A line of no height gets the pen height at its bottom.
      {"line rect=10,10,10,40 pen=1,2", kLineObject,
       [](Handle r) { ExpectRect(r, 10, 10, 12, 40); }},
      {"picture rect=0,0,5,5 data=010203", kPictureObject,
       [](Handle r) {
         Handle p = PictureObjectRecord::picture::GetHandle(r);
         ASSERT_NE(p, nullptr);
         // data= is hexadecimal, two digits to a byte: 010203 becomes the three bytes 1, 2 and 3,
         // and the handle's size is exactly that.
         EXPECT_EQ(std::vector<UInt8>(*p, *p + GetHandleSize(p)), (std::vector<UInt8>{1, 2, 3}));
       }},
      {"picture rect=0,0,5,5", kPictureObject,
       [](Handle r) { EXPECT_EQ(PictureObjectRecord::picture::Get(r), nullptr); }},
      {"subform rect=0,0,50,60 source=3 form=Lines", kSubformObject,
       [](Handle r) {
         ExpectRect(r, 0, 0, 50, 60);
         EXPECT_EQ(SubformObjectRecord::source::Get(r), 3);
         // form= lands in the second form name; the first one belongs to list=, which this line
         // leaves out.
         EXPECT_EQ(Str(r, SubformObjectRecord::secondFormName::Get), "Lines");
       }},
      {"subform rect=0,0,50,60 source=-2 list=Invoices flags=26 selection=2 actions=12,29 "
       "form=Entry",
       kSubformObject,
       [](Handle r) {
         // A negative source names a listed table, here table 2. The case before used 3, a
         // subtable field, so the sign has to survive the 16-bit trip.
         EXPECT_EQ(SubformObjectRecord::source::Get(r), -2);
         EXPECT_EQ(Str(r, SubformObjectRecord::listFormName::Get), "Invoices");
         EXPECT_EQ(SubformObjectRecord::subformFlags::Get(r), 26);
         EXPECT_EQ(SubformObjectRecord::selectionMode::Get(r), 2);
         // actions=12,29 gives the action for a double click on a row first and the one below the
         // rows second.
         EXPECT_EQ(SubformObjectRecord::rowDoubleClickAction::Get(r), 12);
         EXPECT_EQ(SubformObjectRecord::emptyDoubleClickAction::Get(r), 29);
         EXPECT_EQ(Str(r, SubformObjectRecord::secondFormName::Get), "Entry")
             << "an 11-character list name leaves the second name whole";
       }},
      {"matrix rect=0,0,5,5 colours=2,9", kMatrixObject,
       [](Handle r) {
         ExpectRect(r, 0, 0, 5, 5);
         EXPECT_EQ(ShapeObjectRecord::foreColor::Get(r), 0x100002);
         EXPECT_EQ(ShapeObjectRecord::backColor::Get(r), 0x200009);
         // Without cells= both counts stay 0 and the matrix is its frame alone.
         EXPECT_EQ(ShapeObjectRecord::matrixRows::Get(r), 0);
         EXPECT_EQ(ShapeObjectRecord::matrixColumns::Get(r), 0);
       }},
      {"matrix rect=0,0,50,90 cells=2,3", kMatrixObject,
       [](Handle r) {
         EXPECT_EQ(ShapeObjectRecord::matrixRows::Get(r), 2);
         EXPECT_EQ(ShapeObjectRecord::matrixColumns::Get(r), 3);
         // pen= was left out, so this is the default width of 1 from the parsed object.
         EXPECT_EQ(ShapeObjectRecord::penWidth::Get(r), 1);
         UInt8 border[8];
         ShapeObjectRecord::borderPattern::Get(r, border);
         EXPECT_EQ(std::vector<UInt8>(border, border + 8), std::vector<UInt8>(8, 0xFF));
       }},
  };
  for (const KindCase& c : cases) {
    // Adds the object's line to any failure below, including those inside the lambda, which would
    // otherwise not tell which case they belong to.
    SCOPED_TRACE(c.line);
    // A form that cannot be loaded ends the whole test, since there are no objects to look at. The
    // remaining cases are then not tried.
    ASSERT_TRUE(Load(std::string("table People\nform F\npage\n") + c.line + "\n"));
    const std::vector<Handle> objects = Page(1);
    // Exactly one object must come back. This guards the objects[0] accesses below and also
    // catches a writer and reader out of step that produce extra records.
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(FormObjectRecord::kind::Get(objects[0]), c.kind);
    c.check(objects[0]);
  }
}

// Pages keep their objects in order; a group's members take its place, and
// the list after a group goes on.
TEST_F(FormTextTest, PagesAndGroupsKeepTheirOrder) {
  ASSERT_TRUE(
      Load("# a comment\n"
           "table People\nform F\n"
           "page\n"
           "  text rect=0,0,10,10 text=A\n"
           "  group rect=0,0,100,100\n"
           "    variable rect=0,0,20,20 name=a1 display=6 font=3,9\n"
           "    group rect=0,0,50,50\n"
           "      oval rect=1,1,2,2\n"
           "    end\n"
           "    variable rect=30,0,40,20 name=a2 display=6 font=3,12\n"
           "  end\n"
           "  line rect=0,0,0,9\n"
           "page\n"
           "page\n"
           "  rectangle rect=1,1,2,2\n"));
  // The page without objects counts too: three page lines give three pages.
  ASSERT_EQ(FormRecord::pageCount::Get(form_), 3);
  std::vector<UInt8> kinds;
  for (Handle r : Page(1)) kinds.push_back(FormObjectRecord::kind::Get(r));
  // Both groups have vanished as objects. The inner group's oval stands between a1 and a2, where
  // the group was written, and the line after the outer group's end follows a2.
  EXPECT_EQ(kinds, (std::vector<UInt8>{kTextObject, kVariableObject, kOvalObject, kVariableObject,
                                       kLineObject}));
  EXPECT_TRUE(Page(2).empty());
  ASSERT_EQ(Page(3).size(), 1u);
  EXPECT_EQ(FormObjectRecord::kind::Get(Page(3)[0]), kRectObject);
}

// The form method is the form's own, not an object's: it stays out of the
// compact bytes, which have no place for it.
// A list form's bands, given before its pages, are kept in order: header,
// detail, break, footer.
TEST(FormTextParse, AListFormsBandsAreReadBeforeThePages) {
  // Parsing is enough here, because the bands go to the table's form list entry and not into the
  // form's bytes.
  FormText form;
  std::string error;
  ASSERT_TRUE(ParseFormText("table T\nform F\nbands 16,32,40,48\npage\n", "t.form", &form, &error))
      << error;
  EXPECT_EQ(std::vector<SInt16>(form.bands, form.bands + 4), (std::vector<SInt16>{16, 32, 40, 48}));
}

TEST(FormTextParse, TheFormMethodIsReadBeforeThePages) {
  FormText form;
  std::string error;
  ASSERT_TRUE(
      ParseFormText("table T\nform F\nmethod Form.txt\npage\n"
                    "variable rect=1,2,3,4 name=b method=B.txt\n",
                    "t.form", &form, &error))
      << error;
  EXPECT_EQ(form.methodFile, "Form.txt");
  ASSERT_EQ(form.pages.size(), 1u);
  EXPECT_EQ(form.pages[0][0].methodFile, "B.txt");
  // The copy differs from the form in its method file alone, so equal bytes prove that the writer
  // does not store it. The button-like variable's own method stays in both.
  FormText plain = form;
  plain.methodFile.clear();
  EXPECT_EQ(WriteCompactForm(form), WriteCompactForm(plain));
}

// Entry options become the object's extra record: the lists' ids the caller
// resolved, and the limits as reals of type 1; an object without options
// keeps none.
TEST_F(FormTextTest, EntryOptionsBecomeTheObjectsExtraRecord) {
  // The steps of Load are written out here because the list ids must be set between parsing and
  // writing, and Load has no place for that.
  FormText parsed;
  std::string error;
  ASSERT_TRUE(
      ParseFormText("table T\nform F\npage\n"
                    "field rect=1,2,3,4 source=[T]F max=100 min=-2.5 required=Tens\n"
                    "variable rect=1,2,3,4 name=vPick display=5 choices=Dirs excluded=No\n"
                    "variable rect=1,2,3,4 name=vPlain\n",
                    "t.form", &parsed, &error))
      << error;
  // A reference, so the numbers filled in below are the ones WriteCompactForm sees. A copy would
  // leave the ids at -1.
  std::vector<FormObjectText>& objects = parsed.pages[0];
  EXPECT_EQ(objects[0].requiredList, "Tens");
  EXPECT_EQ(objects[1].choiceList, "Dirs");
  EXPECT_EQ(objects[1].excludedList, "No");
  objects[0].table = 2, objects[0].field = 3;
  // Three different ids, so that a list stored under the wrong reference shows. The lists not
  // named on a line keep -1.
  objects[0].requiredListId = 300;
  objects[1].choiceListId = 301;
  objects[1].excludedListId = 302;
  const std::vector<UInt8> bytes = WriteCompactForm(parsed);
  OSErr err = noErr;
  // Assigned straight to form_ so that TearDown releases it. Nothing has to be disposed first, as
  // the fixture is new for this test.
  form_ = ReadCompactForm(bytes.data(), Size(bytes.size()), 77, &err);
  ASSERT_NE(form_, nullptr) << err;
  const std::vector<Handle> page = Page(1);
  ASSERT_EQ(page.size(), 3u);
  // What one object's extra record must hold. A limit type of 1 means a real follows; where no
  // limit was given the type is 5 and the number in the row is a filler that is not compared.
  struct Expected {
    Handle extra;
    SInt16 choices, required, excluded;
    UInt8 maxType, minType;
    double maximum, minimum;
  };
  // The first row is the field with max=100, min=-2.5 and a required list. The second is the
  // variable with a choice list and an excluded list but no limits.
  const Expected expected[] = {
      {FieldObjectRecord::extraRecord::GetHandle(page[0]), -1, 300, -1, 1, 1, 100, -2.5},
      {VariableObjectRecord::extraRecord::GetHandle(page[1]), 301, -1, 302, 5, 5, 0, 0},
  };
  for (const Expected& e : expected) {
    ASSERT_NE(e.extra, nullptr);
    EXPECT_EQ(ObjectExtraRecord::reference1::Get(e.extra), e.choices);
    // option2 goes with the choice list: 1 when reference1 holds an id such as 301, 0 when it is
    // -1. A required or excluded list does not set it.
    EXPECT_EQ(ObjectExtraRecord::option2::Get(e.extra), e.choices != -1 ? 1 : 0);
    EXPECT_EQ(ObjectExtraRecord::reference2::Get(e.extra), e.required);
    EXPECT_EQ(ObjectExtraRecord::reference3::Get(e.extra), e.excluded);
    EXPECT_EQ(ObjectExtraRecord::enterable::Get(e.extra), 1);
    // A limit takes 12 bytes: its type in byte 0 and, for a real, a big-endian double starting at
    // byte 2.
    UInt8 value[12];
    ObjectExtraRecord::value1::Get(e.extra, value);
    EXPECT_EQ(value[0], e.maxType);
    // The bytes are decoded as a double just for type 1; for type 5 they hold no limit to compare.
    if (e.maxType == 1) {
      EXPECT_DOUBLE_EQ(platform::ReadBEDouble(value + 2), e.maximum);
    }
    ObjectExtraRecord::value2::Get(e.extra, value);
    EXPECT_EQ(value[0], e.minType);
    if (e.minType == 1) {
      EXPECT_DOUBLE_EQ(platform::ReadBEDouble(value + 2), e.minimum);
    }
  }
  // The third variable has no options, so the record of the one before it must not leak into it.
  EXPECT_EQ(VariableObjectRecord::extraRecord::GetHandle(page[2]), nullptr);
}

// An entry filter alone makes the extra record, which holds its text; an
// object without one keeps none.
TEST_F(FormTextTest, AnEntryFilterIsKeptInTheObjectsExtraRecord) {
  FormText parsed;
  std::string error;
  ASSERT_TRUE(
      ParseFormText("table T\nform F\npage\n"
                    "field rect=1,2,3,4 source=[T]F filter=\"~A##-##\"\n"
                    "variable rect=1,2,3,4 name=vCode filter=&9\n"
                    "variable rect=1,2,3,4 name=vPlain\n",
                    "t.form", &parsed, &error))
      << error;
  // Parsing leaves a field's numbers at 0, and Load, which would set them, is not used here.
  parsed.pages[0][0].table = 2, parsed.pages[0][0].field = 3;
  const std::vector<UInt8> bytes = WriteCompactForm(parsed);
  OSErr err = noErr;
  form_ = ReadCompactForm(bytes.data(), Size(bytes.size()), 77, &err);
  ASSERT_NE(form_, nullptr) << err;
  const std::vector<Handle> page = Page(1);
  ASSERT_EQ(page.size(), 3u);
  struct Expected {
    Handle extra;
    std::string filter;
  };
  // The quoted filter and the bare one, &9, must both arrive character for character, without the
  // quotes.
  for (const Expected& e :
       {Expected{FieldObjectRecord::extraRecord::GetHandle(page[0]), "~A##-##"},
        Expected{VariableObjectRecord::extraRecord::GetHandle(page[1]), "&9"}}) {
    SCOPED_TRACE(e.filter);
    ASSERT_NE(e.extra, nullptr);
    Str255 text;
    ObjectExtraRecord::filterText::Get(e.extra, text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), e.filter);
    EXPECT_EQ(ObjectExtraRecord::enterable::Get(e.extra), 1);
    // A filter brings the extra record into being but no choice list with it, so the reference
    // stays at none.
    EXPECT_EQ(ObjectExtraRecord::reference1::Get(e.extra), -1);
  }
  EXPECT_EQ(VariableObjectRecord::extraRecord::GetHandle(page[2]), nullptr);
}

// A list box's item lands in its record: names, scope, method, the event
// mask and border style, and the settings block as a handle the record owns
// (disposed with the form: the sanitizer's leak check sees it go).
TEST_F(FormTextTest, AListBoxReachesItsRecordWithItsSettingsBlock) {
  ASSERT_TRUE(
      Load("table T\nform F\npage\n"
           "text rect=1,1,9,9 text=\"before\"\n"
           "listbox rect=10,20,110,220 name=lbCustomers variable=<>lbPicked method=L.txt "
           "events=1,31,32 border=6\n"
           "  column name=c1 array=at1\n"
           "end\n"
           "listbox rect=5,5,50,50 variable=lbOther\nend\n"
           "variable rect=120,10,140,80 name=vAfter\n"
           "page\n"
           "variable rect=1,2,3,4 name=vNext\n"));
  const std::vector<Handle> objects = Page(1);
  // The column line belongs to the list box and makes no object: text, list box, list box and
  // variable are four.
  ASSERT_EQ(objects.size(), 4u);
  Handle box = objects[1];
  ASSERT_EQ(FormObjectRecord::kind::Get(box), kListBoxObject);
  ExpectRect(box, 10, 20, 110, 220);
  EXPECT_EQ(Str(box, FormObjectRecord::name::Get), "lbCustomers");
  // The "<>" is cut from the name and survives as scope 2, interprocess, checked next.
  EXPECT_EQ(Str(box, ListBoxObjectRecord::variableName::Get), "lbPicked");
  EXPECT_EQ(ListBoxObjectRecord::scope::Get(box), 2);
  EXPECT_EQ(ListBoxObjectRecord::methodId::Get(box), 4321);
  // Event code n is bit n of a 64-bit mask split in two. Codes 1 and 31 are bits 1 and 31 of the
  // first word, and code 32 is bit 0 of the second, so the case straddles the split.
  EXPECT_EQ(ListBoxObjectRecord::eventMask1::Get(box), (1u << 1) | (1u << 31));
  EXPECT_EQ(ListBoxObjectRecord::eventMask2::Get(box), 1u);
  // border=6 arrives as the record's look number.
  EXPECT_EQ(ListBoxObjectRecord::lookNumber::Get(box), 6);
  FormText parsed;
  std::string error;
  // This second text repeats the rectangle, the variable and the column but leaves out the name,
  // method, events and border. Its block must still equal the first one's, which shows that those
  // four live in the item's record fields and not in the settings block.
  ASSERT_TRUE(
      ParseFormText("table T\nform F\npage\nlistbox rect=10,20,110,220 "
                    "variable=<>lbPicked\n column name=c1 array=at1\nend\n",
                    "t.form", &parsed, &error));
  Handle block = ListBoxObjectRecord::settings::GetHandle(box);
  ASSERT_NE(block, nullptr);
  // Compared over the handle's whole size, so bytes missing from the block or trailing after it
  // fail as well.
  EXPECT_EQ(std::vector<UInt8>(*block, *block + GetHandleSize(block)),
            WriteListBoxSettings(parsed.pages[0][0]));
  // The second list box: a process variable, no name, no method.
  Handle other = objects[2];
  EXPECT_EQ(FormObjectRecord::kind::Get(other), kListBoxObject);
  EXPECT_EQ(Str(other, ListBoxObjectRecord::variableName::Get), "lbOther");
  // A name without "<>" is a process variable, scope 1.
  EXPECT_EQ(ListBoxObjectRecord::scope::Get(other), 1);
  EXPECT_EQ(ListBoxObjectRecord::methodId::Get(other), 0);
  // The objects after the list boxes and the next page are read in step.
  EXPECT_EQ(Str(objects[3], VariableObjectRecord::variableName::Get), "vAfter");
  const std::vector<Handle> next = Page(2);
  // A settings block read a byte too long or too short would throw off what follows it, and the
  // second page is the furthest point where that shows.
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(Str(next[0], VariableObjectRecord::variableName::Get), "vNext");
}

// A compact list box item the reader cannot trust refuses the form whole.
TEST_F(FormTextTest, ADamagedListBoxItemRefusesTheForm) {
  FormText parsed;
  std::string error;
  ASSERT_TRUE(
      ParseFormText("table T\nform F\npage\nlistbox rect=1,2,3,4 name=lb variable=v\n"
                    " column name=c array=a\nend\n",
                    "t.form", &parsed, &error));
  // The intact bytes. Each case below damages its own copy, so one kind of damage is tested at a
  // time.
  const std::vector<UInt8> bytes = WriteCompactForm(parsed);
  // After the version, the page count and the item's step: the rectangle,
  // "lb" (4 bytes with its length and pad), "v" (2), then the scope byte;
  // the settings length 14 bytes further.
  const size_t scopeAt = 4 + 2 + 8 + 4 + 2;
  // Checks the sum against the real bytes before anything is damaged: a process variable's scope
  // is 1. If the item's layout changes, the test stops here instead of spoiling some other byte.
  ASSERT_EQ(bytes[scopeAt], 1);
  const struct {
    const char* what;
    std::vector<UInt8> bytes;
  } cases[] = {
      {"a scope of 3",
       [&] {
         auto b = bytes;
         // Scope 3 is neither process (1), interprocess (2) nor none (10).
         b[scopeAt] = 3;
         return b;
       }()},
      {"a settings length past the end",
       [&] {
         auto b = bytes;
         // The length starts at byte 34. 0x7F there makes it far larger than the bytes that
         // remain, so the reader has to compare it with the end of the data before copying.
         b[scopeAt + 14] = 0x7F;
         return b;
       }()},
      {"cut inside the settings", std::vector<UInt8>(bytes.begin(), bytes.end() - 20)},
  };
  for (const auto& c : cases) {
    OSErr err = noErr;
    Handle form = ReadCompactForm(c.bytes.data(), Size(c.bytes.size()), 9, &err);
    EXPECT_EQ(form, nullptr) << c.what;
    // Refusal has two parts, a null handle and an error code; a caller that looks at err alone
    // must also learn of it.
    EXPECT_NE(err, noErr) << c.what;
    // Reached with a form just when the check above has failed; releasing it keeps a leak report
    // from hiding the real failure.
    if (form) DisposeObjectList(form);
  }
}

TEST(FormTextParse, AListBoxsFaultsNameTheLineAndWhatWasExpected) {
  const std::string head = "table T\nform F\npage\n";
  const struct {
    const char* text;
    // A part of the expected message, found anywhere in it, so the end of a long message can
    // change without touching the table.
    const char* fault;
  } cases[] = {
      {"listbox rect=1,2,3,4\n column name=c\n", "t.form:4: a list box is not closed with end"},
      {"listbox rect=1,2,3,4\ntext rect=1,2,3,4\nend\n",
       "t.form:5: a list box holds only column lines"},
      {"column name=c\n", "t.form:4: a column stands inside a listbox"},
      {"listbox rect=1,2,3,4\n column width=0\nend\n", "t.form:5: width=1 to 32767"},
      {"listbox rect=1,2,3,4\n column type=money\nend\n", "t.form:5: type=text, number"},
      {"listbox rect=1,2,3,4\n column array=<>\nend\n", "t.form:5: a variable's name is 1 to 31"},
      {"listbox rect=1,2,3,4\n column events=64\nend\n", "t.form:5: events=CODE"},
      {"listbox rect=1,2,3,4\n column enterable=yes\nend\n", "t.form:5: enterable=0 or 1"},
      {"listbox rect=1,2,3,4\n column rect=1,2,3,4\nend\n", "t.form:5: a column takes name"},
      {"listbox rect=1,2,3,4 selection=2\nend\n", "t.form:4: selection=1 (one row) or 3"},
      {"listbox rect=1,2,3,4 bars=1\nend\n", "t.form:4: bars=H,V"},
      {"listbox rect=1,2,3,4 rowheight=0\nend\n", "t.form:4: rowheight=1 to 255"},
      {"listbox rect=1,2,3,4 rows=a,b\nend\n", "t.form:4: rows=STYLE,FONTCOLOUR,BACKCOLOUR"},
      {"listbox rect=1,2,3,4 variable=abcdefghijklmnopqrstuvwxyz0123456\nend\n",
       "t.form:4: a variable's name is 1 to 31"},
      {"listbox name=lb\nend\n", "t.form:4: a listbox needs rect="},
      {"listbox rect=1,2,3,4 text=x\nend\n", "t.form:4: a listbox takes rect"},
  };
  for (const auto& c : cases) {
    FormText form;
    std::string error;
    EXPECT_FALSE(ParseFormText(head + c.text, "t.form", &form, &error)) << c.text;
    // Both texts are printed on a mismatch, because the loop goes on and several cases may fail in
    // one run.
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.text << "\n got: " << error;
  }
  // A layout stream keeps list boxes in chunks of their own, which the
  // stream writer has the list box's layout object write (refused there,
  // by the line, without the list box makers): the text takes it.
  FormText form;
  std::string error;
  EXPECT_TRUE(
      ParseFormText("table T\nform F\nformat stream\npage\ntext rect=1,1,2,2\n"
                    "listbox rect=1,2,3,4\nend\n",
                    "t.form", &form, &error))
      << error;
  ASSERT_EQ(form.pages.size(), 1u);
  ASSERT_EQ(form.pages[0].size(), 2u);
  EXPECT_EQ(form.pages[0][1].kind, kItemListBox);
  EXPECT_EQ(form.pages[0][1].line, 6);
}

TEST(FormTextParse, FaultsNameTheLineAndWhatWasExpected) {
  // Many cases sit one step past a limit: a 12-character name where 11 fit, a 32-character one
  // where a stream form takes 31, flags=256 where 255 is the highest. Faults found at the end of
  // the text, such as an open group, name the line after the last one.
  const struct {
    const char* text;
    const char* fault;
  } cases[] = {
      {"table T\nform F\npage\nbutton rect=1,2,3,4\n", "t.form:4: \"button\" is no kind"},
      {"table T\nform F\nfield rect=1,2,3,4 source=[T]F\n",
       "t.form:3: an object before the first page"},
      {"table T\nform F\npage\nfield rect=1,2,3 source=[T]F\n",
       "t.form:4: rect=TOP,LEFT,BOTTOM,RIGHT"},
      {"table T\nform F\npage\nfield rect=1,2,3,4\n", "t.form:4: a field needs source="},
      {"table T\nform F\npage\nfield rect=1,2,3,4 source=T.F\n", "t.form:4: source=[Table]Field"},
      {"table T\nform F\npage\nvariable rect=1,2,3,4\n", "t.form:4: a variable needs name="},
      {"table T\nform F\npage\nvariable rect=1,2,3,4 name=abcdefghijkl\n",
       "t.form:4: a variable's name is 1 to 11 characters in a compact form"},
      {"form F\nformat stream\npage\nvariable rect=1,2,3,4 name=abcdefghijklmnopqrstuvwxyz012345\n",
       "t.form:4: a variable's name is 1 to 11 characters (31 in a stream form)"},
      {"table T\nform F\npage\ntext rect=1,2,3,4 name=x\n", "t.form:4: a text takes rect font"},
      {"table T\nform F\npage\ntext rect=1,2,3,4 text=\"open\n",
       "t.form:4: a quoted value does not end"},
      {"table T\nform F\npage\nvariable rect=1,2,3,4 name=v mask=2\n", "mask=0 or 1"},
      {"table T\nform F\npage\npicture rect=1,2,3,4 data=ABC\n", "data=HEX"},
      {"table T\nform F\npage\nmatrix rect=1,2,3,4 cells=2,300\n", "cells=ROWS,COLUMNS"},
      {"table T\nform F\npage\nrectangle rect=1,2,3,4 cells=2,3\n", "a rectangle takes rect"},
      {"table T\nform F\npage\nrectangle pen=1,1\n", "t.form:4: a rectangle needs rect="},
      {"table T\nform F\npage\ngroup rect=1,2,3,4\n", "t.form:5: a group is not closed"},
      {"table T\nform F\npage\nend\n", "t.form:4: end closes a group"},
      {"table T\npage\n", "t.form:3: table NAME and form NAME expected"},
      {"table T\nform F\n", "a form needs a page line"},
      {"table T\ntable U\n", "t.form:2: table NAME expected once"},
      {"table T\nform F\nmethod A.txt\nmethod B.txt\npage\n",
       "t.form:4: method FILE expected once"},
      {"table T\nform F\npage\nmethod A.txt\n", "t.form:4: method FILE expected once, before"},
      {"table T\nform F\nmethod\npage\n", "t.form:3: method FILE expected"},
      {"table T\nform F\npage\nfield rect=1,2,3,4 source=[T]F max=ten\n", "t.form:4: max=NUMBER"},
      {"table T\nform F\npage\nvariable rect=1,2,3,4 name=v min=\n", "min=NUMBER"},
      {"table T\nform F\npage\nvariable rect=1,2,3,4 name=v choices=\n", "choices=LIST NAME"},
      {"table T\nform F\npage\ntext rect=1,2,3,4 required=L\n", "a text takes rect font"},
      {"table T\nform F\npage\nfield rect=1,2,3,4 source=[T]F mandatory=2\n",
       "t.form:4: mandatory=0 or 1 expected"},
      {"table T\nform F\npage\nvariable rect=1,2,3,4 name=v mandatory=1\n", "t.form:4:"},
      {"table T\nform F\npage\nsubform rect=1,2,3,4 list=abcdefghijkl\n",
       "t.form:4: list is at most 11 characters"},
      {"table T\nform F\npage\nsubform rect=1,2,3,4 selection=3\n", "selection=0, 1 or 2"},
      {"table T\nform F\npage\nsubform rect=1,2,3,4 flags=256\n", "flags=0 to 255"},
      {"table T\nform F\npage\nsubform rect=1,2,3,4 actions=12\n", "actions=ROW,EMPTY"},
      {"table T\nform F\nbands 16,16,20,30\npage\n", "t.form:3: bands HEADER,DETAIL"},
      {"table T\nform F\nbands 0,10,30,20\npage\n", "t.form:3: bands"},
      {"table T\nform F\npage\nbands 0,10,20,30\n", "t.form:4: bands"},
      {"table T\nform F\nformat chunks\npage\n", "t.form:3: format compact or format stream"},
      {"table T\nform F\nformat stream\nformat stream\npage\n", "t.form:4: format compact"},
      {"table T\nform F\nformat stream\norder little\npage\n", "t.form:4: order standard"},
      {"table T\nform F\norder swapped\npage\n", "t.form:3: order swapped needs format stream"},
  };
  for (const auto& c : cases) {
    // A new form and message for each case, so nothing parsed or reported in one can make the next
    // one pass.
    FormText form;
    std::string error;
    EXPECT_FALSE(ParseFormText(c.text, "t.form", &form, &error)) << c.text;
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.text << "\n got: " << error;
  }
}

}  // namespace
}  // namespace toolsform
