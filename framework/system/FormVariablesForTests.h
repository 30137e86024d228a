// A form's variables in memory, installed as the form variable access for
// the length of a test: what the forms subsystem's dialogs will answer.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/system/FormDialogHelpers.h"

namespace formtest {

// Keeps form variables in a map by name and routes the form variable access to it while a
// FormVariables object lives. The constructor saves the installed access and puts its own hooks
// in; the destructor restores what was saved. The hooks capture nothing and find the live object
// through Current(), so only one object may exist at a time. They ignore the dialog pointer, so
// every dialog sees the same variables.
struct Variable {
  SInt32 value = 0;
  std::string text;
  std::vector<std::string> elements;  // a text array: element 0 first
  bool enabled = true;
  bool shown = true;
};

class FormVariables {
 public:
  FormVariables() {
    // Must come before the hooks are replaced, or the destructor would restore this object's own
    // hooks. The members not set below (enter, leave, window) keep what was installed.
    saved_ = CurrentFormVariableAccess();
    Current() = this;
    FormVariableAccess& a = CurrentFormVariableAccess();
    a.setTextArray = [](void*, const std::string& n, const std::vector<std::string>& e, SInt32 c) {
      // Indexing creates a missing variable with default values, so the hooks, reads included,
      // accept unknown names.
      Variable& v = Current()->vars[n];
      v.elements = e;
      v.value = c;
    };
    a.getText = [](void*, const std::string& n) { return Current()->vars[n].text; };
    a.getLong = [](void*, const std::string& n) { return Current()->vars[n].value; };
    a.setLong = [](void*, const std::string& n, SInt32 value) { Current()->vars[n].value = value; };
    a.setText = [](void*, const std::string& n, const std::string& t) {
      Current()->vars[n].text = t;
    };
    a.getTextArray = [](void*, const std::string& n) { return Current()->vars[n].elements; };
    a.setFlag = [](void*, const std::string& n, SInt32 flag, bool on) {
      // Other flags are ignored.
      if (flag == kFormVariableEnabled) Current()->vars[n].enabled = on;
    };
    a.showVariable = [](void*, const std::string& n, bool on) { Current()->vars[n].shown = on; };
    // Shares the shown field with showVariable, so the later of the two calls wins.
    a.showObject = [](void*, const std::string& n, bool on) { Current()->vars[n].shown = on; };
  }
  ~FormVariables() {
    CurrentFormVariableAccess() = saved_;
    Current() = nullptr;
  }
  // A copy would restore the access and clear Current() when destroyed, while the first object was
  // still in use.
  FormVariables(const FormVariables&) = delete;
  FormVariables& operator=(const FormVariables&) = delete;

  Variable& operator[](const std::string& name) { return vars[name]; }
  // The text of the selected element of a pop-up.
  std::string Selected(const std::string& name) {
    const Variable& v = vars[name];
    // The range test covers an empty array too; with elements "", "a", "b", a value of 2 gives "b"
    // and 3 gives empty text.
    return v.value >= 0 && size_t(v.value) < v.elements.size() ? v.elements[size_t(v.value)]
                                                               : std::string();
  }

  std::map<std::string, Variable> vars;

 private:
  static FormVariables*& Current() {
    static FormVariables* current = nullptr;
    return current;
  }
  FormVariableAccess saved_;
};

}  // namespace formtest
