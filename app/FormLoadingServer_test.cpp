// Forms checked by the language as the running server loads them: a sample
// structure built by the real q7sample, its forms given here as compact bytes
// or compiled by q7sample from the form texts of app/form-loading-forms,
// served by the real q7server; a method run with the real q7cli checks each
// form with CHECK FORM and leaves OK in variables read with getvar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "app/ServerStartup.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructure.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"
#include "framework/system/VShape.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/controls/text/StyledTextBoxes.h"
#include "language/core/StructureLookups.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace {

namespace ft = forms::test;

constexpr SInt16 kFormList = 900;

void Add(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
  if (Handle old = Get1PseudoResource(type, id)) RemovePseudoResource(old);
  Handle h = NewHandle(Size(bytes.size()));
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  AddPseudoResource(h, type, id);
  ASSERT_EQ(PseudoResError(), noErr);
}

class FormLoadingServerTest : public apptest::MethodsServerFixture {
 protected:
  // The sample with the methods of app/form-loading-methods, and
  // [Customers] given the forms: name and stored bytes (ids from 5001).
  // Opens the generated structure for changes; 0 when it does not open.
  SInt16 OpenStructure() {
    InitPseudoResources();
    return OpenPseudoResFile(platform::ColonPathFromPosix(dir_ + "/Sample.Q7B"), false);
  }
  // The structure of [Customers] (table 1), which names its form list.
  Handle CustomersStructure() {
    Handle tables = Get1PseudoResource('PRQ7', 0);
    if (tables == nullptr) return nullptr;
    const SInt16 structureId =
        SInt16(platform::ReadBE16(reinterpret_cast<UInt8*>(*tables) + 64 + 14));
    return Get1PseudoResource('FIQ7', structureId);
  }
  // Runs CheckForms (app/form-loading-methods) through q7cli: the two sound
  // forms load, the damaged one (damagedId) gives -9750 and a log line
  // naming it, and no sound form (soundIds) is named in the log. Then
  // AskForms asks the form query about them.
  void ExpectCheckFormsRefusesOnlyTheDamaged(SInt16 damagedId, std::vector<SInt16> soundIds) {
    const apptest::CliOutcome run = Cli({"run", "CheckForms"});
    EXPECT_NE(run.out.find("ended: yes"), std::string::npos) << run.out << run.err << Log();
    EXPECT_EQ(Value("<>vMain"), "1\n");
    EXPECT_EQ(Value("<>vSample"), "1\n");
    EXPECT_EQ(Value("<>vDamaged"), "0\n");
    EXPECT_EQ(Value("<>vErrors"), "-9750;\n");
    EXPECT_TRUE(harness_->server().WaitFor("form " + std::to_string(damagedId) +
                                           ": damaged compact form (error 9001)"))
        << Log();
    EXPECT_TRUE(harness_->server().WaitFor("-9750")) << Log();
    for (SInt16 id : soundIds)
      EXPECT_EQ(Log().find("form " + std::to_string(id) + ":"), std::string::npos)
          << "a sound form was refused";

    // AskForms: the form query loads the form into a context of
    // [Customers]; with the database's text set right to left (parameter
    // 37 at 2) a form that loads answers 0, the damaged one 1; a name no
    // form has and selector 1 write nothing; left to right again, 1.
    const apptest::CliOutcome ask = Cli({"run", "AskForms"});
    EXPECT_NE(ask.out.find("ended: yes"), std::string::npos) << ask.out << ask.err << Log();
    for (const auto& [variable, value] :
         std::vector<std::pair<const char*, const char*>>{{"<>vAskMain", "0\n"},
                                                          {"<>vAskDamaged", "1\n"},
                                                          {"<>vAskMissing", "7\n"},
                                                          {"<>vAskSelector", "7\n"},
                                                          {"<>vAskLeftToRight", "1\n"}}) {
      EXPECT_EQ(Value(variable), value) << variable;
    }
  }
  // `alsoStore` adds more of the structure's resources before it is served.
  void ServeWithForms(const std::vector<std::pair<std::string, ft::Bytes>>& forms,
                      const std::function<void()>& alsoStore = {}) {
    ASSERT_TRUE(apptest::GenerateFromTestMethods("form-loading-methods", "q7forms.", &dir_));
    const SInt16 ref = OpenStructure();
    ASSERT_GT(ref, 0);
    Handle customers = CustomersStructure();
    ASSERT_NE(customers, nullptr);
    platform::WriteBE16(reinterpret_cast<UInt8*>(*customers) + 4, UInt16(kFormList));
    ChangedPseudoResource(customers);
    std::vector<UInt8> list(size_t(kFormListHeadSize + kFormListEntrySize * forms.size()), 0);
    platform::WriteBE16(list.data(), UInt16(forms.size()));
    for (size_t i = 0; i < forms.size(); ++i) {
      UInt8* entry = list.data() + kFormListHeadSize + i * kFormListEntrySize;
      const std::string& name = forms[i].first;
      entry[0] = UInt8(name.size());
      std::memcpy(entry + 1, name.data(), name.size());
      platform::WriteBE16(entry + kFormListEntryId, UInt16(5001 + i));
      Add('FOQ7', SInt16(5001 + i), forms[i].second.b);
    }
    Add('TFQ7', kFormList, list);
    if (alsoStore) alsoStore();
    ClosePseudoResFile(ref, true);
    ServeFolder();
  }
};

// A sound form of three pages passes; a form whose stored bytes end inside
// an item is -9750, the reader's log line naming its id, and OK 0.
TEST_F(FormLoadingServerTest, CheckFormLoadsTheFormAndRefusesADamagedOne) {
  const ft::Bytes threePages = ft::FormHead(3)
                                   .Append(ft::FieldItem(0, "###", false, nullptr))
                                   .Append(ft::TextItem(5, "Name"))
                                   .Step(0)
                                   .Append(ft::ShapeItem(2, 0, 0, 10, 10))
                                   .Step(0)
                                   .Append(ft::VariableItem("vTotal", 1, 12, 0, ""))
                                   .Step(0);
  ft::Bytes damaged = threePages;
  damaged.b.resize(damaged.b.size() - 20);
  ServeWithForms({{"Main", threePages}, {"Sample", ft::SampleForm()}, {"Damaged", damaged}});
  ExpectCheckFormsRefusesOnlyTheDamaged(5003, {5001, 5002});
}

// OPEN FORM WINDOW with a lone asterisk places the window where the
// user's entry of the form's 'POSW' says, the user being the entry's whole
// 16-bit number as a closing form window writes it. Before each plausible
// user's own entry stands a decoy whose high byte is that user's number:
// a reader of the first byte alone takes the decoy (500 wide).
TEST_F(FormLoadingServerTest, ARememberedWindowPlaceBelongsToTheWholeUserNumber) {
  std::vector<UInt8> entries;
  auto add = [&](SInt16 user, SInt16 width) {
    const SInt16 words[5] = {user, 200, 100, 300, SInt16(100 + width)};
    for (SInt16 w : words) {
      entries.push_back(UInt8(UInt16(w) >> 8));
      entries.push_back(UInt8(UInt16(w) & 0xFF));
    }
  };
  for (SInt16 user = -3; user <= 3; ++user) add(SInt16((UInt16(UInt8(user)) << 8) | 0x55), 500);
  for (SInt16 user = -3; user <= 3; ++user) add(user, SInt16(200 + 10 * (user + 3)));
  ServeWithForms({{"Main", ft::SampleForm()}}, [&] { Add('POSW', 5001, entries); });
  const apptest::CliOutcome run = Cli({"run", "RememberedPlace"});
  EXPECT_NE(run.out.find("ended: yes"), std::string::npos) << run.out << run.err << Log();
  EXPECT_EQ(Value("<>vPlaceTop"), "200\n") << Log();
  const std::string width = Value("<>vPlaceWidth");
  EXPECT_NE(width, "500\n") << "a decoy's place: the user was read from one byte";
  bool own = false;
  for (SInt16 user = -3; user <= 3; ++user)
    own = own || width == std::to_string(200 + 10 * (user + 3)) + "\n";
  EXPECT_TRUE(own) << width << Log();
}

// The same check over forms written as text: `q7sample --methods --forms`
// compiles app/form-loading-forms (a form of three pages with object
// methods, one of every kind the text allows, and one whose stored bytes
// are cut short here) into the structure, its listing prints each form's
// objects, and the served forms pass CHECK FORM as they were written. The
// stream forms: "Edit" gives an export its columns, and "EditSwapped", cut
// here in the middle, does not load.
TEST_F(FormLoadingServerTest, FormsWrittenAsTextLoadInTheRunningServer) {
  const char* source = std::getenv("Q7_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  dir_ = platform::test::MakeTempFolder("q7formtexts.");
  ASSERT_FALSE(dir_.empty());
  ASSERT_TRUE(
      apptest::RunQ7sample({"--methods", std::string(source) + "/app/form-loading-methods",
                            "--forms", std::string(source) + "/app/form-loading-forms", dir_}));
  std::ifstream in(dir_ + "/Sample.txt");
  const std::string listing((std::istreambuf_iterator<char>(in)), {});
  for (const char* line :
       {"[Customers] form \"Main\", 'FOQ7' ", ", 3 pages\n",
        "  page 1: field (10, 90, 26, 300) [Customers]Name, method 'CCQ7' ",
        "  page 3: variable (10, 10, 30, 120) vTotal, display kind 1, method 'CCQ7' ",
        "  page 2: line (40, 10, 42, 300)\n", "[Customers] form \"Sample\", 'FOQ7' ",
        "  page 2: subform (10, 0, 60, 50) table 2 form \"Lines\"\n",
        "  page 1: variable (50, 200, 90, 300) a2, display kind 6\n",
        // "Edit" and "EditSwapped" are layout streams, read back by the
        // run-time stream reader.
        "[Customers] form \"Edit\", 'FOQ7' ", ", a layout stream, 1 page\n",
        "[Customers] form \"EditSwapped\", 'FOQ7' ", ", a swapped layout stream, 1 page\n",
        "  page 1: variable (90, 160, 110, 230) bOK, display kind 28\n",
        // "Pick"'s list box, its settings block in its record; its copies
        // as layout streams in both orders, read back by the run-time
        // stream reader with their list boxes.
        "[Customers] form \"Pick\", 'FOQ7' ",
        "  page 1: listbox (80, 10, 180, 230) \"lbCustomers\" variable lbCustomers, settings ",
        "[Customers] form \"PickStream\", 'FOQ7' ", "[Customers] form \"PickSwapped\", 'FOQ7' "})
    EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
  for (const char* form : {"PickStream\", 'FOQ7' ", "PickSwapped\", 'FOQ7' "}) {
    const size_t at = listing.find(form);
    ASSERT_NE(at, std::string::npos) << form;
    const size_t next = listing.find("[Customers] form", at + 1);
    const std::string entry = listing.substr(at, next - at);
    EXPECT_NE(entry.find(std::string(form).find("Swapped") != std::string::npos
                             ? ", a swapped layout stream, 1 page\n"
                             : ", a layout stream, 1 page\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("  page 1: listbox (80, 10, 180, 230) \"lbCustomers\" variable "
                         "lbCustomers, settings "),
              std::string::npos)
        << entry;
  }

  // The damaged form: found through [Customers]' form list, its bytes cut
  // inside an item.
  const SInt16 ref = OpenStructure();
  ASSERT_GT(ref, 0);
  Handle customers = CustomersStructure();
  ASSERT_NE(customers, nullptr);
  Handle list = Get1PseudoResource(
      'TFQ7', SInt16(platform::ReadBE16(reinterpret_cast<UInt8*>(*customers) + 4)));
  ASSERT_NE(list, nullptr);
  const auto* bytes = reinterpret_cast<const UInt8*>(*list);
  const SInt32 size = SInt32(GetHandleSize(list));
  std::vector<SInt16> ids;
  for (const char* name : {"Main", "Sample", "Damaged", "EditSwapped"}) {
    Str255 pname;
    pname[0] = UInt8(std::strlen(name));
    std::memcpy(pname + 1, name, pname[0]);
    const SInt16 at = language::FindFormInFormList(pname, -1, bytes, size);
    ASSERT_GT(at, 0) << name << " is not in the form list";
    ids.push_back(language::FormEntryId(language::FormListEntryAt(bytes, size, at)));
  }
  const SInt16 damagedId = ids[2];
  Handle damaged = Get1PseudoResource('FOQ7', damagedId);
  ASSERT_NE(damaged, nullptr);
  SetHandleSize(damaged, GetHandleSize(damaged) - 20);
  ChangedPseudoResource(damaged);
  // "EditSwapped", a layout stream least significant byte first, cut in
  // the middle of its objects.
  const SInt16 cutId = ids[3];
  Handle cut = Get1PseudoResource('FOQ7', cutId);
  ASSERT_NE(cut, nullptr);
  ASSERT_EQ(std::memcmp(*cut, "MROF", 4), 0);
  SetHandleSize(cut, GetHandleSize(cut) / 2);
  ChangedPseudoResource(cut);
  ClosePseudoResFile(ref, true);

  ServeFolder();
  ExpectCheckFormsRefusesOnlyTheDamaged(damagedId, {ids[0], ids[1]});

  // GET FORM PROPERTIES of "Main": the window its first page gives, by the
  // form's own size rule (the text declares no size, so the automatic size
  // with the record's margin of 1: rightmost edge 300, lowest 46), its three
  // pages, and neither direction fixed.
  const apptest::CliOutcome properties = Cli({"run", "FormProperties"});
  EXPECT_NE(properties.out.find("ended: yes"), std::string::npos)
      << properties.out << properties.err << Log();
  for (const auto& [variable, value] :
       std::vector<std::pair<const char*, const char*>>{{"<>vWidth", "301\n"},
                                                        {"<>vHeight", "47\n"},
                                                        {"<>vPages", "3\n"},
                                                        {"<>vFixedWidth", "false\n"},
                                                        {"<>vFixedHeight", "false\n"}})
    EXPECT_EQ(Value(variable), value) << variable;

  // ExportEditForm: with "Edit" (a layout stream) the table's input and
  // output form, EXPORT TEXT without columns of its own writes the form's
  // fields in form order; RUN FORM DIALOG of the cut stream shows nothing,
  // OK 0, and the log names the form.
  const apptest::CliOutcome exported = Cli({"run", "ExportEditForm"});
  EXPECT_NE(exported.out.find("ended: yes"), std::string::npos)
      << exported.out << exported.err << Log();
  EXPECT_EQ(Value("<>vExportOK"), "1\n") << Log();
  const std::string text = platform::test::ReadWholeFile(harness_->folder() + "/edit-export.txt");
  // Name, Credit in its format, Active, then the three buttons' variables,
  // which the method's process never set.
  EXPECT_EQ(text, "Ann\t12.50\tTrue\t\t\t\rBob\t3.00\tFalse\t\t\t\r") << Value("<>vExported");
  EXPECT_EQ(Value("<>vCutOK"), "0\n") << Log();
  EXPECT_TRUE(
      harness_->server().WaitFor("form " + std::to_string(cutId) + ": damaged layout stream"))
      << Log();
  EXPECT_EQ(Log().find("dialog (EditSwapped)"), std::string::npos) << Log();

  // PickCustomers: "Pick"'s list box over three customers' arrays; on load
  // the form method inserts the IDs' column, selects row 2 (Bo) and sorts
  // by the credits, highest first, the selection moving with its row; the
  // daemon accepts the dialog. No click arrives, so the names' column
  // method sees no event.
  // The same method over "Pick"'s copies stored as layout streams, in both
  // byte orders, leaves the same.
  for (const char* method : {"PickCustomers", "PickStreamCustomers", "PickSwappedCustomers"}) {
    SCOPED_TRACE(method);
    const apptest::CliOutcome picked = Cli({"run", method});
    EXPECT_NE(picked.out.find("ended: yes"), std::string::npos)
        << picked.out << picked.err << Log();
    for (const auto& [variable, value] :
         std::vector<std::pair<const char*, const char*>>{{"<>vLbOK", "1\n"},
                                                          {"<>vLbRows", "3\n"},
                                                          {"<>vLbNames", "Bo;Cy;Ann;\n"},
                                                          {"<>vLbIDs", "702;703;701;\n"},
                                                          {"<>vLbSelected", "1;\n"},
                                                          {"<>vLbEvents", "\n"}})
      EXPECT_EQ(Value(variable), value) << variable << "\n" << Log();
  }
}

// The forms compiled from app/form-loading-forms served by the real
// q7server; the methods of app/form-loading-methods run through q7cli.
class FormWindowCommandsServerTest : public FormLoadingServerTest {
 protected:
  void ServeFormTexts() {
    const char* source = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    dir_ = platform::test::MakeTempFolder("q7formcommands.");
    ASSERT_FALSE(dir_.empty());
    ASSERT_TRUE(
        apptest::RunQ7sample({"--methods", std::string(source) + "/app/form-loading-methods",
                              "--forms", std::string(source) + "/app/form-loading-forms", dir_}));
    ServeFolder();
  }
  void RunMethod(const char* method) {
    const apptest::CliOutcome run = Cli({"run", method});
    EXPECT_NE(run.out.find("ended: yes"), std::string::npos) << run.out << run.err << Log();
  }
  SInt32 Number(const char* variable) { return SInt32(std::atol(Value(variable).c_str())); }
};

// OPEN FORM WINDOW opens a window as large as the largest page of "Main"
// (its third, a rectangle 320 wide and 60 high, with the record's margin of
// 1), and SET OUTPUT FORM with the asterisk presets the next window a
// method opens, given an empty rectangle, to that size. The asterisk after
// a second name counts too, and presets from the output form whichever
// command names it ("Measured": 300 by 110 and the margin); without it
// nothing is preset.
TEST_F(FormWindowCommandsServerTest, FormWindowsTakeTheSizeOfTheFormsLargestPage) {
  ServeFormTexts();
  RunMethod("FormWindows");
  EXPECT_NE(Number("<>vFormWindow"), 0) << Log();
  for (const auto& [variable, value] :
       std::vector<std::pair<const char*, SInt32>>{{"<>vOpenedWidth", 321},
                                                   {"<>vOpenedHeight", 61},
                                                   {"<>vPresetWidth", 321},
                                                   {"<>vPresetHeight", 61},
                                                   {"<>vSecondWidth", 301},
                                                   {"<>vSecondHeight", 111},
                                                   {"<>vPlainWidth", 0},
                                                   {"<>vPlainHeight", 0}})
    EXPECT_EQ(Number(variable), value) << variable << "\n" << Log();
}

// GET BEST OBJECT SIZE of the Name field, run by the form method of a
// dialog the server shows, gives the field's text measured as a styled text
// box in the field's font (plus 1), and within a maximum of 5 no more than
// 5; a method with no form gets 0 x 0 and no page. The measure is taken
// here the same way, with the same fonts.
TEST_F(FormWindowCommandsServerTest, TheBestSizeOfAFieldIsItsTextMeasuredInItsFont) {
  ServeFormTexts();
  RunMethod("MeasureDialog");
  EXPECT_EQ(Value("<>vMeasuredOK"), "1\n") << Log();
  EXPECT_EQ(Number("<>vNoFormWidth"), 0);
  EXPECT_EQ(Number("<>vNoFormPage"), 0);
  EXPECT_EQ(Number("<>vPageAtLoad"), 1);
  EXPECT_NE(Number("<>vFormWindow"), 0) << "the dialog's window";

  // Measured here from a framework started as the server starts it, on the
  // server's fonts.
  app::InstallFrameworkHooks();
  FakeHost::Instance().Reset();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  ASSERT_TRUE(HasSharedTextFrames());
  GWorldPtr world = nullptr;
  const Rect bounds{0, 0, 100, 300};
  ASSERT_EQ(NewGWorld(&world, 1, &bounds, nullptr, nullptr, 0), noErr);
  SetGWorld(world, nullptr);
  TextFont(3);
  TextSize(12);
  FontInfo info{};
  GetFontInfo(&info);
  const SInt32 line = info.ascent + info.descent + info.leading;
  VText name;
  name.FromBlock("Bea", 0, 3, kCharSetMacRoman, nullptr);
  SInt32 width = -1, height = -1;
  MeasureStyledTextBox(nullptr, name, 0, VRect(0, 0, 10, line), false, &width, &height, false,
                       true);
  SInt32 narrowWidth = -1, narrowHeight = -1;
  MeasureStyledTextBox(nullptr, name, 0, VRect(0, 0, 5, 2 * line), false, &narrowWidth,
                       &narrowHeight, false, false);
  DisposeGWorld(world);
  framework_ui_controls::ResetForTests();
  framework::ResetForTests();
  ASSERT_GT(width, 0);
  EXPECT_EQ(Number("<>vBestWidth"), width + 1) << Log();
  EXPECT_EQ(Number("<>vBestHeight"), height);
  EXPECT_EQ(Number("<>vBestNarrowWidth"), std::min<SInt32>(narrowWidth + 1, 5));
  EXPECT_EQ(Number("<>vBestNarrowHeight"), narrowHeight);
}

}  // namespace
