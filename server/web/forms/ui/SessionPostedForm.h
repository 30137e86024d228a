// The posted values of a form a session process shows: a PostedFormSource
// over the data-entry context (forms::saisierec) and the running process, so
// that a page posted back reaches the variables, the records and the methods
// the form itself uses. The form loops of a web process build one per shown
// form and apply each posted body through it.
//
// Its entry validation is the one a form window runs before it saves: the
// mandatory fields and objects, then every enterable field and variable of
// the page against its entry-control limits; a refusal is logged with the
// message the window would have shown.
#pragma once

#include <map>
#include <string>

#include "server/web/forms/ui/PostedFormValues.h"

namespace forms {
class saisierec;
}

namespace server {

class SessionPostedForm : public PostedFormSource {
 public:
  explicit SessionPostedForm(forms::saisierec* context) : context_(context) {}

  std::vector<Handle> PageObjects() override;
  SInt16 FormTable() override;
  bool QueryMode() override;
  bool ListMode() override;
  bool FormModifies() override;
  bool UserMaySave(SInt16 table) override;
  void AssignVariableText(const std::string& name, bool interprocess,
                          const std::string& text) override;
  void SetVariableNumber(const std::string& name, bool interprocess, SInt32 value) override;
  bool SetArraySelection(const std::string& name, bool interprocess, SInt32 element) override;
  SInt32 VariableNumber(const std::string& name, bool interprocess) override;
  bool GetFieldInfo(SInt16 table, SInt16 field, WebFieldInfo* out) override;
  bool StoreFieldValue(SInt16 table, SInt16 field, const LangValue& value) override;
  void KeepQueryText(SInt16 field, const std::string& text) override;
  bool ValidateEntry() override;
  bool AskAreYouSure() override;
  SInt32 PageCount() override;
  SInt32 CurrentPage() override;
  void ShowPage(SInt32 page) override;
  void RunObjectMethod(Handle object, SInt16 methodId) override;
  void RunFormClickHandling(Handle object) override;
  void RunFormMethod(SInt32 event) override;
  bool DialogMode() override;
  bool HasPendingOutsideCall() override;
  void RunPendingOutsideCall() override;
  void RunObjectAndFormEvent(SInt32 event) override;

  // Query mode: the texts posted per field of the form's table, which the
  // query's loop reads.
  const std::map<SInt16, std::string>& QueryTexts() const { return queryTexts_; }

 private:
  std::map<SInt16, std::string> queryTexts_;
  forms::saisierec* context_;
};

}  // namespace server
