// The form half of the posted-values decoder. ApplyPostedFormValues
// (WebFormWaits.h) cuts a posted body into pairs and decodes them; what a
// pair means to the shown form (its variables, fields, radio buttons and
// image buttons, the end of the form, the clicked object's action) is asked
// of a WebPostedForm, which the form pages implement over the form being
// shown (server/web/forms/ui/PostedFormValues.h). Without one every name is
// a process variable.
#pragma once

#include <string>

namespace server {

class WebPostedForm {
 public:
  virtual ~WebPostedForm() = default;

  // Before the first pair: the page's buttons are reset and no object is
  // clicked.
  virtual void BeginPostedValues() = 0;
  // A "Q7var" name: the variable named after the separator, and its value.
  virtual void ApplyPostedVariable(const std::string& name, bool interprocess,
                                   const std::string& value) = 0;
  // A "Q7field" name: the table "-" field after the separator.
  virtual void ApplyPostedField(const std::string& fieldSpec, const std::string& value) = 0;
  // A picture number "." x or y: false when the name is no picture's of the
  // page (the pair is then a process variable).
  virtual bool ApplyImageClick(const std::string& name, const std::string& value) = 0;
  // After the last pair: whether any pair held "cancel" and "accept" (accept
  // wins), then the clicked object's action and method.
  virtual void EndPostedValues(bool sawCancel, bool sawAccept) = 0;
};

}  // namespace server
