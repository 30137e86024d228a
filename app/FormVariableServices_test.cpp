// The framework's form dialog helpers inside the running server reach the
// variables of a real form dialog of the toolkit: what the lower layers'
// dialogs (the backup settings pages) put and read through them is what the
// dialog's own form sees, pop-ups select by their element numbers, and the
// dialog's nesting and window come from its record.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "forms/entry/ui/FormDialogRecord.h"
#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/FormDialogVariables.h"
#include "framework/system/FormDialogHelpers.h"
#include "platform/TestTempFolder.h"

namespace {

class FormVariableServicesTest : public apptest::InProcessServerFixture {};

std::string PText(ConstStr255Param text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

TEST_F(FormVariableServicesTest, TheHelpersReadAndWriteTheToolkitsDialogVariables) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7formvars.");
  ASSERT_FALSE(scratch.empty());
  Body() = [] {
    std::ostringstream out;
    forms::FormDialogRecord* record = forms::NewFormDialog(true);
    void* dialog = record;

    // Texts both ways: the helper's text is the form's, and the form's
    // digits are the helper's number.
    ::SetFormDialogText(dialog, "vName", "Archive");
    Str255 text = {0};
    forms::GetFormDialogText(record, "vName", text);
    out << "text " << PText(text) << "\n";
    forms::SetFormDialogText(record, "vSize", reinterpret_cast<ConstStr255Param>("\00512 MB"));
    out << "number " << GetFormVariableNumber(dialog, "vSize") << "\n";
    ::SetFormDialogLong(dialog, "vCount", 7);
    out << "long " << forms::GetFormDialogLong(record, "vCount") << " "
        << ::GetFormDialogLong(dialog, "vCount") << "\n";

    // A pop-up of sizes: element 0 shows the current size, the choices
    // follow, and a choice found by its text becomes the selected element.
    SetFontSizeChoiceList(dialog, "vSizes", 13);
    out << "sizes " << GetFormDialogArrayText(dialog, "vSizes", 0) << " "
        << GetFormDialogArrayText(dialog, "vSizes", 1) << " "
        << GetFormDialogArrayText(dialog, "vSizes", 12) << " ["
        << GetFormDialogArrayText(dialog, "vSizes", 13) << "] "
        << ::GetFormDialogLong(dialog, "vSizes") << "\n";
    struct Pick {
      const char* text;
      bool found;
      SInt32 selected;
    };
    for (const Pick& p : {Pick{"14", true, 6}, Pick{"13", false, 6}, Pick{"6", true, 1}}) {
      const bool found = SelectFormDialogPopUpByText(dialog, "vSizes", p.text);
      const SInt32 selected = ::GetFormDialogLong(dialog, "vSizes");
      out << "pick " << p.text << " " << (found == p.found && selected == p.selected ? "ok" : "BAD")
          << " " << GetFormDialogArrayText(dialog, "vSizes", selected) << "\n";
    }
    // A selection outside the elements selects nothing.
    ::SetFormDialogLong(dialog, "vSizes", 99);
    out << "outside " << ::GetFormDialogLong(dialog, "vSizes") << "\n";
    FillTextArrayFromStringList(dialog, "vDevices", {"Disk", "Tape"});
    out << "list [" << GetFormDialogArrayText(dialog, "vDevices", 0) << "] "
        << GetFormDialogArrayText(dialog, "vDevices", 2) << " "
        << ::GetFormDialogLong(dialog, "vDevices") << "\n";

    // The batch bracket is the dialog's nesting; a dialog whose form is
    // not loaded has no window.
    ::EnterFormDialog(dialog);
    out << "nesting " << record->nestingLevel;
    ::LeaveFormDialog(dialog);
    out << " " << record->nestingLevel << " window " << (GetFormDialogWindow(dialog) != nullptr)
        << "\n";
    forms::DisposeFormDialog(record, false);
    std::ofstream(scratch + "/results.txt") << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"),
            "text Archive\n"
            "number 12\n"
            "long 7 7\n"
            "sizes 13 6 36 [] 0\n"
            "pick 14 ok 14\n"
            "pick 13 ok 14\n"
            "pick 6 ok 6\n"
            "outside 0\n"
            "list [] Tape 0\n"
            "nesting 1 0 window 0\n")
      << log_;
  platform::test::RemoveTempFolder(scratch);
}

}  // namespace
