#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "forms/entry/ChoiceLists.h"
#include "forms/entry/HListModel.h"
#include "forms/entry/HListTestSupport.h"
#include "forms/listbox/ui/GridViewTestFixture.h"
#include "forms/listbox/ui/VGridControls.h"
#include "forms/listbox/ui/VGridInputControl.h"
#include "forms/listbox/ui/VGridTextEditor.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VByteString.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VLong.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VReal.h"
#include "framework/system/NumberText.h"
#include "framework/ui/controls/controls/VDropWindow.h"
#include "framework/ui/controls/text/TypedKeysForTests.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "language/core/LangValue.h"
#include "platform/Events.h"
#include "platform/ResponderTestSupport.h"
#include "platform/Scrap.h"

namespace listbox::test {
namespace {

std::string CellString(const VString& s) {
  char buffer[512] = {0};
  s.ToCString(buffer, sizeof buffer, kCharSetMacRoman);
  return buffer;
}

std::string EditorText(VGridInputControl* editor) {
  VText text;
  editor->GetTextEditor()->GetTextRange(text, 0, 0x7FFFFFFF);
  return CellString(text);
}

// A key as the keyboard gives it.
VKeySwitch KeyFor(UInt8 character) {
  EventRecord event;
  event.what = keyDown;
  event.message = UInt32(character);
  return VKeySwitch(event, true);
}

class GridCellEditorTest : public GridViewTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GridViewTest::SetUp());
    keys_.Install();
  }
  void TearDown() override {
    keys_.Release();
    platform::sim::ResetScrap();
    GridViewTest::TearDown();
  }
  // Types the characters into the editor as the user types them.
  void TypeKeys(VGridInputControl* editor, const char* characters) {
    for (const char* c = characters; *c; ++c) keys_.Type(window_.get(), editor, UInt8(*c), 0);
  }
  // One column bound to the array, its rows counted.
  VGridView* OneColumn(const char* name, UInt8 type) {
    VGridView* view = MakeView(1, 200, 100);
    Bind(view, 1, name, type);
    view->SetGridRowCount(3);
    return view;
  }
  std::unique_ptr<VGridInputControl> EditorFor(VGridView* view, SInt32 row) {
    return std::unique_ptr<VGridInputControl>(view->GetGridColumn(1)->NewCellEditor(view, row));
  }

  text::test::TypedKeyQueue keys_;
};

// Each kind converts its text into a value of the kind, or refuses it;
// texts are cut to their kind's length.
TEST_F(GridCellEditorTest, EditedTextBecomesAValueOfTheElementsKind) {
  Str255 trueWord;
  BooleanToText(true, trueWord);
  const std::string yes(reinterpret_cast<const char*>(trueWord + 1), trueWord[0]);
  struct Case {
    const char* name;
    std::string text;
    SInt32 kind;
    bool accepted;
    VValueKind madeKind;
    double number;  // numbers, times in seconds, booleans 0/1
    std::string madeText;
  };
  const std::vector<Case> cases = {
      {"real", "3.25", kRealType, true, kValueKindReal, 3.25, ""},
      {"real of no digits reads 0", "abc", kRealType, true, kValueKindReal, 0, ""},
      {"longint", "-42", kLongintType, true, kValueKindReal, -42, ""},
      {"integer out of range", "70000", kIntegerType, false, kValueKindEmpty, 0, ""},
      {"time", "10:30:15", kTimeType, true, kValueKindHour, 37815, ""},
      {"boolean true word", yes, kBooleanType, true, kValueKindBoolean, 1, ""},
      {"boolean other text", "maybe", kBooleanType, true, kValueKindBoolean, 0, ""},
      {"text", "hello there", kTextType, true, kValueKindString, 0, "hello there"},
      {"alpha cut to 80", std::string(100, 'x'), kAlphaType, true, kValueKindString, 0,
       std::string(80, 'x')},
      {"picture not made", "x", kPictureType, false, kValueKindEmpty, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VText text;
    text.FromCString(c.text.c_str(), kCharSetMacRoman);
    std::unique_ptr<VValue> made(MakeValueFromText(text, c.kind, -1, -1, -1));
    ASSERT_EQ(made != nullptr, c.accepted);
    if (!made) continue;
    EXPECT_EQ(made->GetValueKind(), c.madeKind);
    switch (c.madeKind) {
      case kValueKindReal: EXPECT_DOUBLE_EQ(made->GetReal(), c.number); break;
      case kValueKindHour: EXPECT_EQ(made->GetHour(), SInt32(c.number)); break;
      case kValueKindBoolean: EXPECT_EQ(made->GetBoolean(), c.number != 0); break;
      case kValueKindString: {
        VText out;
        made->GetString(out);
        EXPECT_EQ(CellString(out), c.madeText);
        break;
      }
      default: break;
    }
  }
}

// A date shown for editing reads back as the same date, its separators
// kept (the conversion reads them); a text that is no date is the null
// date, as in any date field.
TEST_F(GridCellEditorTest, ADateRoundTripsThroughItsEditingText) {
  DateRecord date;
  date.day = 25;
  date.month = 12;
  date.year = 2026;
  VDate value(date);
  VText text;
  FormatValueForEditing(value, VText(), VGridFormat(), text);
  ASSERT_GT(text.GetLength(), 0);
  std::unique_ptr<VValue> made(MakeValueFromText(text, kDateType, -1, -1, -1));
  ASSERT_NE(made, nullptr);
  DateRecord back;
  made->GetDate(back);
  EXPECT_EQ(back.day, 25);
  EXPECT_EQ(back.month, 12);
  EXPECT_EQ(back.year, 2026);
  VText junk;
  junk.FromCString("not a date", kCharSetMacRoman);
  std::unique_ptr<VValue> none(MakeValueFromText(junk, kDateType, -1, -1, -1));
  ASSERT_NE(none, nullptr);
  none->GetDate(back);
  EXPECT_EQ(back.day, 0);
  EXPECT_EQ(back.year, 0);
}

// Which cells get an editor, and of which class.
TEST_F(GridCellEditorTest, NewCellEditorMakesAnEditorOnlyForEditableCells) {
  Run("TEXT ARRAY(atNames;3)");
  Run("BOOLEAN ARRAY(abFlags;3)");
  Run("PICTURE ARRAY(agPictures;3)");
  Run("LONGINT ARRAY(alCounts;3)");
  struct Case {
    const char* name;
    const char* array;
    UInt8 type;
    SInt32 row;
    SInt16 choiceList, requiredList;
    UInt8 numberDisplay;
    bool made, dropDown;
  };
  const Case cases[] = {
      {"text row 1", "atNames", kGridTextColumn, 1, -1, -1, 1, true, false},
      {"text last row", "atNames", kGridTextColumn, 3, -1, -1, 1, true, false},
      {"row 0", "atNames", kGridTextColumn, 0, -1, -1, 1, false, false},
      {"row beyond", "atNames", kGridTextColumn, 4, -1, -1, 1, false, false},
      {"boolean", "abFlags", kGridBooleanColumn, 1, -1, -1, 1, false, false},
      {"picture", "agPictures", kGridPictureColumn, 1, -1, -1, 1, false, false},
      {"required list", "atNames", kGridTextColumn, 1, -1, 7, 1, false, false},
      {"number as check box", "alCounts", kGridNumberColumn, 1, -1, -1, 2, false, false},
      {"number", "alCounts", kGridNumberColumn, 2, -1, -1, 1, true, false},
      {"choice list", "atNames", kGridTextColumn, 1, 5, -1, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delete view_;
    VGridView* view = OneColumn(c.array, c.type);
    VGridColumn* column = view->GetGridColumn(1);
    column->SetChoiceList(c.choiceList);
    column->SetRequiredList(c.requiredList);
    column->SetNumberDisplay(c.numberDisplay);
    std::unique_ptr<VGridInputControl> editor = EditorFor(view, c.row);
    ASSERT_EQ(editor != nullptr, c.made);
    if (!editor) continue;
    EXPECT_EQ(dynamic_cast<VGridInputTextBoxWithDropDown*>(editor.get()) != nullptr, c.dropDown);
    ASSERT_NE(editor->GetTextEditor(), nullptr);
    EXPECT_EQ(editor->GetTextEditor()->GetFrameType(), OSType('LBTE'));
  }
}

// The editor shows the element, selected whole and not modified; typing
// replaces it and marks the edit; the text reads back in the array's kind;
// an unacceptable text gives no value.
TEST_F(GridCellEditorTest, TypingIntoANumberCellGivesTheTypedNumber) {
  Run("REAL ARRAY(arPrices;3)");
  Run("arPrices{2}:=12.5");
  VGridView* view = OneColumn("arPrices", kGridNumberColumn);
  std::unique_ptr<VGridInputControl> editor = EditorFor(view, 2);
  ASSERT_NE(editor, nullptr);
  editor->ResizeTo(80, 20, false);
  std::unique_ptr<VValue> element(view->GetGridColumn(1)->GetData()->GetValue(2));
  editor->SetValue(element.get(), nullptr);
  EXPECT_EQ(EditorText(editor.get()), "12.5");
  EXPECT_FALSE(editor->IsModified());
  ASSERT_NE(editor->GetOriginalValue(), nullptr);
  EXPECT_DOUBLE_EQ(editor->GetOriginalValue()->GetReal(), 12.5);
  SInt32 start = -1, end = -1;
  editor->GetTextEditor()->GetSelection(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 4);

  // The grid view gives the editor the target once it is filled.
  editor->BecomeTarget();
  TypeKeys(editor.get(), "7.75");
  EXPECT_EQ(EditorText(editor.get()), "7.75");
  EXPECT_TRUE(editor->IsModified());
  std::unique_ptr<VValue> typed(editor->GetValue());
  ASSERT_NE(typed, nullptr);
  EXPECT_DOUBLE_EQ(typed->GetReal(), 7.75);

  // An integer element refuses a number beyond its range.
  editor->GetTextEditor()->SetValueKind(kIntegerType);
  editor->SelectAll();
  TypeKeys(editor.get(), "99999");
  EXPECT_EQ(std::unique_ptr<VValue>(editor->GetValue()), nullptr);
}

// The area's change flag is consumed into the editor's own modified flag:
// an edit the editor saw stays marked when another reader clears the
// area's flag, until the editor is told otherwise or shows a new value.
TEST_F(GridCellEditorTest, AnEditSeenStaysModifiedWhenTheAreasFlagIsCleared) {
  Run("LONGINT ARRAY(alCounts;3)");
  VGridView* view = OneColumn("alCounts", kGridNumberColumn);
  std::unique_ptr<VGridInputControl> editor = EditorFor(view, 1);
  ASSERT_NE(editor, nullptr);
  editor->ResizeTo(80, 20, false);
  VGridTextEditor* area = editor->GetTextEditor();
  editor->BecomeTarget();
  EXPECT_FALSE(editor->IsModified());
  TypeKeys(editor.get(), "7");
  EXPECT_TRUE(area->IsChanged());
  EXPECT_TRUE(editor->IsModified());
  EXPECT_FALSE(area->IsChanged());
  // A key handler that reads the area's flag per key clears it.
  area->SetChanged(false);
  EXPECT_TRUE(editor->IsModified());
  editor->SetModified(false);
  EXPECT_FALSE(editor->IsModified());
  TypeKeys(editor.get(), "8");
  EXPECT_TRUE(editor->IsModified());
  // A value shown anew is no edit.
  VLong shown(5);
  editor->SetValue(&shown, nullptr);
  EXPECT_FALSE(editor->IsModified());
}

// The text area is made right to left (the option word 409937) exactly
// when the owner's dialect has both script flags; a view without an owner
// has no dialect.
TEST_F(GridCellEditorTest, TheAreaRunsRightToLeftWhereTheOwnersDialectHasBothScriptFlags) {
  Run("TEXT ARRAY(atNames;3)");
  constexpr UInt32 kRightToLeft = kGridEditorScriptOptions & ~kGridEditorOptions;
  ASSERT_EQ(kRightToLeft, 0x100u);
  int owner = 0;
  const struct {
    SInt32 dialect;
    bool owned, rightToLeft;
  } cases[] = {{1025, true, true},  {1037, true, true},   {1081, true, false},
               {1033, true, false}, {1025, false, false}, {0, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dialect << (c.owned ? " owned" : " no owner"));
    delete view_;
    VGridView* view = OneColumn("atNames", kGridTextColumn);
    view->SetOwner(c.owned ? &owner : nullptr);
    view->SetOwnerDialect(c.dialect);
    std::unique_ptr<VGridInputControl> editor = EditorFor(view, 1);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->GetTextEditor(), nullptr);
    EXPECT_EQ((editor->GetTextEditor()->GetOptionFlags() & kRightToLeft) != 0, c.rightToLeft);
    EXPECT_NE(editor->GetTextEditor()->GetOptionFlags() & kFrameTextEnterable, 0u);
    editor.reset();
    view->SetOwner(nullptr);
  }
}

// An empty cell's editor is as tall as a line of letters and digits, at
// the bottom of the cell inset by 2; a text fills its own height.
TEST_F(GridCellEditorTest, AnEmptyCellsEditorIsALineOfLettersTall) {
  Run("TEXT ARRAY(atNames;3)");
  VGridView* view = OneColumn("atNames", kGridTextColumn);
  std::unique_ptr<VGridInputControl> editor = EditorFor(view, 1);
  ASSERT_NE(editor, nullptr);
  VText empty;
  editor->ResizeTo(90, 40, false);
  editor->SetValue(nullptr, nullptr);
  VGridTextEditor* area = editor->GetTextEditor();
  VText line;
  line.FromCString("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
                   kCharSetMacRoman);
  SInt32 width = 0, height = 0;
  area->MeasureText(&width, &height, &line);
  ASSERT_GT(height, 0);
  SInt32 h = 0, v = 0;
  editor->GetOrigin(&h, &v);
  EXPECT_EQ(area->GetHeight(), height);
  EXPECT_EQ(area->GetTop(), v + 40 - 2 - height);
  EXPECT_EQ(area->GetLeft(), h + 2);
  EXPECT_EQ(area->GetWidth(), 86);
}

// Up and Down step through the choices and stop at both ends; with no
// current choice Up takes the last and Down the first; a message from the
// list puts the chosen text in.
TEST_F(GridCellEditorTest, ArrowKeysStepThroughTheChoicesAndStopAtTheEnds) {
  Run("TEXT ARRAY(atNames;3)");
  VGridView* view = OneColumn("atNames", kGridTextColumn);
  VArrayString choices;
  for (const char* item : {"red", "green", "blue"}) {
    choices.AppendStringObject(new VStr<255>(item), false);
  }
  VGridInputTextBoxWithDropDown editor(view, &choices, VGridFormat(), kTextType);
  ASSERT_NE(editor.GetTextEditor(), nullptr);
  editor.ResizeTo(90, 20, false);
  EXPECT_NE(editor.FindCommand(20000), nullptr);
  EXPECT_EQ(editor.FindCommand(20001), nullptr);
  struct Step {
    UInt8 key;
    SInt32 item;
    const char* text;
  };
  const Step steps[] = {
      {31, 1, "red"}, {30, 1, "red"}, {31, 2, "green"}, {31, 3, "blue"}, {31, 3, "blue"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(editor.HandleKey(KeyFor(s.key)), 0);
    EXPECT_EQ(editor.GetCurrentItem(), s.item);
    EXPECT_EQ(EditorText(&editor), s.text);
    EXPECT_TRUE(editor.IsModified());
  }
  VText green;
  green.FromCString("green", kCharSetMacRoman);
  VMacText value;
  value.FromString(green);
  editor.SetValue(&value, nullptr);
  EXPECT_EQ(editor.GetCurrentItem(), 2);
  EXPECT_FALSE(editor.IsModified());
  VText none;
  none.FromCString("purple", kCharSetMacRoman);
  value.FromString(none);
  editor.SetValue(&value, nullptr);
  EXPECT_EQ(editor.GetCurrentItem(), 0);
  editor.HandleKey(KeyFor(30));
  EXPECT_EQ(editor.GetCurrentItem(), 3);
  EXPECT_EQ(editor.HandleMessage(nullptr, -1000, 0), 0);

  // A click beside the arrow opens nothing; a click on it opens the list
  // over the editor, and the row clicked there comes back as 20000 and is
  // shown, the text area the target again.
  platform::test::ScriptedResponder script;
  VRect arrow;
  editor.GetArrowRect(arrow);
  VClic beside;
  beside.Set(5, 5);
  editor.DispatchClick(&beside);
  script.Check();
  editor.SetModified(false);
  SInt32 listWidth = 0;
  platform::sim::ExpectQuestionCall(
      platform::QuestionKind::kTracking, "drop-down list", [&](const platform::Question&) {
        VGridDropDownList* list = editor.GetArrow()->GetList();
        const VWindow* window = list ? list->GetDropWindow() : nullptr;
        if (!window) return platform::ItemAnswer(0);
        listWidth = window->GetWidth();
        const Point at{SInt16(window->GetTop() + 5), SInt16(window->GetLeft() + 10)};
        platform::sim::QueueMousePath({{at, true, 0}, {at, false, 0}});
        platform::sim::SetMouse(at, true);
        platform::sim::PostInput(mouseDown, 0, 0, at);
        return platform::ItemAnswer(1);
      });
  VClic onArrow;
  onArrow.Set(arrow.GetLeft() + 3, arrow.GetTop() + 3);
  editor.DispatchClick(&onArrow);
  platform::sim::ResetInputState();
  EXPECT_EQ(listWidth, 85);
  EXPECT_FALSE(editor.GetArrow()->IsOpen());
  EXPECT_EQ(EditorText(&editor), "red");
  EXPECT_EQ(editor.GetCurrentItem(), 1);
  EXPECT_TRUE(editor.IsModified());
  EXPECT_TRUE(editor.GetTextEditor()->IsTarget());
}

// A masked cell reads back its entered characters, but a date or a time
// keeps the mask's separators, which the conversion reads.
TEST_F(GridCellEditorTest, AMaskedDateKeepsItsSeparatorsAndATextLosesThem) {
  Run("TEXT ARRAY(atPhones;3)");
  Run("DATE ARRAY(adDays;3)");
  const struct {
    const char* array;
    UInt8 type;
    const char* filter;
    const char* keys;
    const char* read;
  } cases[] = {
      {"atPhones", kGridTextColumn, "&9(###) ###-####", "5551234567", "5551234567"},
      {"adDays", kGridDateColumn, "&9##/##/####", "12252026", "12/25/2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.array);
    delete view_;
    VGridView* view = OneColumn(c.array, c.type);
    view->GetGridColumn(1)->SetEntryFilter(VStr<255>(c.filter));
    std::unique_ptr<VGridInputControl> editor = EditorFor(view, 1);
    ASSERT_NE(editor, nullptr);
    editor->ResizeTo(120, 20, false);
    editor->BecomeTarget();
    TypeKeys(editor.get(), c.keys);
    VText read;
    editor->GetTextEditor()->GetTextForConversion(read);
    EXPECT_EQ(CellString(read), c.read);
  }
}

// A paste goes through the column's entry filter as typing does, and a
// pasted text longer than a string element is cut to the element when it
// is written back, as the language's own assignment cuts it.
TEST_F(GridCellEditorTest, APasteIsFilteredAndCutLikeTyping) {
  Run("LONGINT ARRAY(alCounts;3)");
  VGridView* view = OneColumn("alCounts", kGridNumberColumn);
  view->GetGridColumn(1)->SetEntryFilter(VStr<255>("&9"));
  std::unique_ptr<VGridInputControl> editor = EditorFor(view, 1);
  ASSERT_NE(editor, nullptr);
  editor->ResizeTo(80, 20, false);
  editor->BecomeTarget();
  const std::string copied = "a1b2c3";
  platform::sim::ReplaceScrapFromOutside(
      {{'TEXT', std::vector<UInt8>(copied.begin(), copied.end())}});
  editor->PasteText();
  EXPECT_EQ(EditorText(editor.get()), "123");
  std::unique_ptr<VValue> pasted(editor->GetValue());
  ASSERT_NE(pasted, nullptr);
  EXPECT_DOUBLE_EQ(pasted->GetReal(), 123);

  // The grid view deletes an editor left in it; this one goes first.
  editor.reset();
  delete view_;
  Run("STRING ARRAY(10;asNames;3)");
  view = OneColumn("asNames", kGridStringColumn);
  editor = EditorFor(view, 1);
  ASSERT_NE(editor, nullptr);
  editor->ResizeTo(80, 20, false);
  editor->BecomeTarget();
  const std::string longText(120, 'q');
  platform::sim::ReplaceScrapFromOutside(
      {{'TEXT', std::vector<UInt8>(longText.begin(), longText.end())}});
  editor->PasteText();
  std::unique_ptr<VValue> cut(editor->GetValue());
  ASSERT_NE(cut, nullptr);
  VText text;
  cut->GetString(text);
  EXPECT_EQ(text.GetLength(), 120);  // a string element's value, before the store
  // Written back, it keeps what the language's own assignment of the same
  // text to an element keeps.
  VGridData* data = view->GetGridColumn(1)->GetData();
  ASSERT_TRUE(data->SetValue(1, cut.get()));
  Run("asNames{2}:=\"" + longText + "\"");
  std::unique_ptr<VValue> stored(data->GetValue(1));
  std::unique_ptr<VValue> assigned(data->GetValue(2));
  VText storedText, assignedText;
  stored->GetString(storedText);
  assigned->GetString(assignedText);
  EXPECT_LT(storedText.GetLength(), 20);
  EXPECT_EQ(CellString(storedText), CellString(assignedText));
}

// The editor paints its cell white over what was there, with the grid
// lines it was asked for in the default line colour; the drop-down variant
// adds its arrow at the right bottom.
TEST_F(GridCellEditorTest, TheEditorPaintsItsCellAndTheLinesAskedFor) {
  Run("TEXT ARRAY(atNames;3)");
  VGridView* view = OneColumn("atNames", kGridTextColumn);
  const struct {
    bool horizontal, vertical, dropDown;
  } cases[] = {{true, true, false}, {false, false, false}, {true, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.horizontal << c.vertical << c.dropDown);
    std::unique_ptr<VGridInputControl> editor;
    if (c.dropDown)
      editor =
          std::make_unique<VGridInputTextBoxWithDropDown>(view, nullptr, VGridFormat(), kTextType);
    else
      editor = std::make_unique<VGridInputTextBox>(view, kTextType);
    editor->ResizeTo(30, 20, false);
    editor->SetDrawLines(c.horizontal, c.vertical);
    GWorldPtr world = MakeWorld(30, 20);
    {
      VPainter painter(world, true);
      painter.SetFillColorRGB(0x102030);
      painter.FillRectCoords(0, 0, 30, 20);
      editor->Draw(&painter);
    }
    EXPECT_EQ(PixelRGB(world, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(PixelRGB(world, 10, 19), c.horizontal ? 0xAAAAAAu : 0xFFFFFFu);
    EXPECT_EQ(PixelRGB(world, 29, 5), c.vertical ? 0xAAAAAAu : 0xFFFFFFu);
    // The arrow's top line: the box of 7 at the right bottom, inset by 1.
    EXPECT_EQ(PixelRGB(world, 30 - 2 - 7 + 1 + 2, 20 - 2 - 7 + 1) != 0xFFFFFFu, c.dropDown);
  }
}

// A text the required list does not hold, or the excluded list holds,
// gives no value (the array keeps its element); numbers are judged as
// numbers.
TEST_F(GridCellEditorTest, TheRequiredAndExcludedListsJudgeTheEditedText) {
  MemoryPseudoResVolume volume;
  SetPseudoResVolume(&volume);
  InitPseudoResources();
  ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
  const auto save = [](SInt16 id, const std::vector<std::string>& texts) {
    forms::HListRecord* list = forms::NewHList(255);
    SInt32 reference = 1;
    for (const std::string& text : texts) forms::testing::AppendTop(list, text, reference++);
    EXPECT_EQ(forms::SaveChoiceList(id, list), noErr);
    forms::FreeHList(list);
  };
  save(7, {"red", "green", "10"});
  save(8, {"green"});
  const struct {
    const char* text;
    SInt32 kind;
    SInt16 required, excluded;
    bool accepted;
  } cases[] = {
      {"red", kTextType, 7, -1, true},       {"blue", kTextType, 7, -1, false},
      {"green", kTextType, 7, 8, false},     {"blue", kTextType, -1, 8, true},
      {"red", kAlphaType, 7, -1, true},      {"blue", kFixedStringType, 7, -1, false},
      {"10", kLongintType, 7, -1, true},     {"11", kLongintType, 7, -1, false},
      {"anything", kTextType, -1, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.text << " kind " << c.kind << " lists " << c.required << "/" << c.excluded);
    VText text;
    text.FromCString(c.text, kCharSetMacRoman);
    std::unique_ptr<VValue> made(MakeValueFromText(text, c.kind, -1, c.required, c.excluded));
    EXPECT_EQ(made != nullptr, c.accepted);
  }
  while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
  engine_structure::ResetForTests();
  SetPseudoResVolume(nullptr);
}

// Every vertical alignment places the text's line in the box; any value
// but 0 and 1 places it at the bottom.
TEST(GridAlignTextRect, PlacesTheLineByTheAlignment) {
  const VRect box(10, 20, 50, 30);
  const struct { SInt32 mode, top; } cases[] = {{0, 20}, {1, 29}, {2, 38}, {3, 38}, {-1, 38}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    VRect out;
    AlignTextRect(box, 12, c.mode, &out);
    EXPECT_EQ(out.GetTop(), c.top);
    EXPECT_EQ(out.GetHeight(), 12);
    EXPECT_EQ(out.GetLeft(), 10);
    EXPECT_EQ(out.GetWidth(), 50);
  }
}

}  // namespace
}  // namespace listbox::test
