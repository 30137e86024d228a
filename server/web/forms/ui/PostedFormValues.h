// Posted form values: what a form page's posted body does to the form it
// came from. The decoder of WebFormWaits.h cuts the body into pairs; this
// file gives each pair its meaning for the shown page: a variable object's
// variable, a field of the record, a radio button, one coordinate of an
// image-button click; it resets the buttons that were not pressed, ends the
// form on "cancel", "accept" or "zzzdone", and runs the clicked object's
// standard action and method.
//
// Fields are guarded: a posted "Q7Field-t-f" is stored only when a field
// object for it lies on the posted page, the form modifies records and the
// user belongs to the table's save group. A page can only post what it
// shows, so any other field name is a forged one: it is ignored and logged
// once per post. In query mode the texts posted for the form's table are kept
// per field and no record changes.
//
// Every posted accept passes the data-entry validation first: the browser's
// entry checks are a convenience, and a post without the script must not
// store what the form would refuse.
//
// The logic reads object records (forms/runtime/FormRecords.h) and asks
// everything of the process (variables, records, methods, pages) of a
// PostedFormSource, which the form pages implement over their context and
// tests script.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "framework/system/HandleBuffer.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"
#include "server/web/forms/WebPostedForm.h"
#include "server/web/forms/ui/FormObjectHtml.h"

namespace server {

// The standard action codes the posted values set and run.
enum : UInt8 {
  kPostedActionCancel = 1,
  kPostedActionAccept = 2,
  kPostedActionLastRecord = 6,
  kPostedActionDelete = 7,
  kPostedActionNextPage = 8,
  kPostedActionPreviousPage = 9,
  kPostedActionFirstPage = 10,
  kPostedActionLastPage = 11,
  kPostedActionGotoPage = 15,
};

// The form events the clicked objects and refresh requests raise.
inline constexpr SInt32 kPostedClickEvent = 4;
inline constexpr SInt32 kPostedTimerEvent = 27;

// What the posted values leave for the form loop: it reads done, cancelled
// and action after each answer.
struct WebFormAnswer {
  bool done = false;
  bool cancelled = false;
  UInt8 action = 0;
  // The data-entry validation refused a posted accept: the form stays open.
  bool refused = false;
  // The clicked button or picture of the last post (an object record of the
  // page), and the click point relative to a clicked picture.
  Handle clicked = nullptr;
  SInt16 clickH = 0;
  SInt16 clickV = 0;
  // The variable name of the last object whose action ran.
  std::string clickedVariable;
};

// The shown form and its process, as the posted values reach them. Every call
// runs in the session's process.
class PostedFormSource {
 public:
  virtual ~PostedFormSource() = default;

  // The object records of the posted page: page 0's, then the current
  // page's.
  virtual std::vector<Handle> PageObjects() = 0;
  // The form's table, whether it is a query editor, shown in list mode, or
  // a form that modifies records (an input form, not a display or a
  // dialog), and whether the user belongs to the table's save group.
  virtual SInt16 FormTable() = 0;
  virtual bool QueryMode() = 0;
  virtual bool ListMode() = 0;
  virtual bool FormModifies() = 0;
  virtual bool UserMaySave(SInt16 table) = 0;

  // A variable (interprocess or process) of that name: the posted text
  // converted to its current type; a number stored as a longint when it is
  // one, else as a real; an array's selected element (false when it is no
  // array of reals, integers, longints, dates, texts or strings).
  virtual void AssignVariableText(const std::string& name, bool interprocess,
                                  const std::string& text) = 0;
  virtual void SetVariableNumber(const std::string& name, bool interprocess, SInt32 value) = 0;
  virtual bool SetArraySelection(const std::string& name, bool interprocess, SInt32 element) = 0;
  // The variable's value as a number (a tab control's or go-to-page
  // button's page); 0 when it has none.
  virtual SInt32 VariableNumber(const std::string& name, bool interprocess) = 0;

  // False when the table has no such field.
  virtual bool GetFieldInfo(SInt16 table, SInt16 field, WebFieldInfo* out) = 0;
  // Stores the value into the table's current record (the form's record for
  // the form's table), setting the field's modified mark when the value
  // differs (a text always counts as changed) and keeping one already set;
  // false without a record.
  virtual bool StoreFieldValue(SInt16 table, SInt16 field, const LangValue& value) = 0;
  // Query mode: the text kept for a field of the form's table replaces the
  // one before.
  virtual void KeepQueryText(SInt16 field, const std::string& text) = 0;

  // The data-entry validation of the form; false: the entry is refused.
  virtual bool ValidateEntry() = 0;
  // The "are you sure" confirmation; true for yes.
  virtual bool AskAreYouSure() = 0;
  // The form's pages (1 to PageCount) and the shown one.
  virtual SInt32 PageCount() = 0;
  virtual SInt32 CurrentPage() = 0;
  virtual void ShowPage(SInt32 page) = 0;

  // The object's method (methodId) runs with the object current; then the
  // form's own click handling (not in list mode), then the form method,
  // each for form event 4.
  virtual void RunObjectMethod(Handle object, SInt16 methodId) = 0;
  virtual void RunFormClickHandling(Handle object) = 0;
  virtual void RunFormMethod(SInt32 event) = 0;

  // Refresh requests: whether the form is a program dialog, whether an
  // outside call is pending (and its handling), and the timer event through
  // the object-and-form event path.
  virtual bool DialogMode() = 0;
  virtual bool HasPendingOutsideCall() = 0;
  virtual void RunPendingOutsideCall() = 0;
  virtual void RunObjectAndFormEvent(SInt32 event) = 0;
};

// The posted values of one form: one per shown form (its answer lives as
// long as the form's wait), applied through ApplyPostedFormValues(this, ...).
class PostedFormValues : public WebPostedForm {
 public:
  explicit PostedFormValues(PostedFormSource& source) : source_(source) {}

  WebFormAnswer& Answer() { return answer_; }

  // -- the decoder's steps (WebPostedForm) --
  void BeginPostedValues() override;
  void ApplyPostedVariable(const std::string& name, bool interprocess,
                           const std::string& value) override;
  void ApplyPostedField(const std::string& fieldSpec, const std::string& value) override;
  bool ApplyImageClick(const std::string& name, const std::string& value) override;
  void EndPostedValues(bool sawCancel, bool sawAccept) override;

  // A whole body through the one decoder.
  void Apply(const HandleBuffer* body);
  // A variable or refresh request (the form's internal event 100): a text
  // holding "Q7Var" is applied as a body; one holding "Q7Refresh" runs the
  // timer event (after a pending outside call), except in dialog mode.
  void HandleFormRefreshRequest(const std::string& requestText);

  // Every button-like variable of the page to 0, every array-fed list to
  // no selection.
  void ResetButtonVariables();
  // The first variable object of the page whose variable name equals `name`
  // (letter case aside; compiled references as references) with that
  // interprocess flag; null for none.
  Handle FindVariableObject(const std::string& name, bool interprocess);
  // The first picture object (kinds 10, 21) of the page with that number.
  Handle FindPictureObject(SInt32 pictureNumber);
  // The click on a picture reaches the clickable object under it (display
  // kinds 7, 8, 18, 22); a grid of buttons (22) gets the cell number.
  void RunPictureClick(Handle picture);
  // The object's standard action, then its method and the form's click.
  void RunClickedObject(Handle object);
  void RunObjectClickMethod(Handle object, SInt16 methodId);

 private:
  // Done and accepted unless the validation refuses (once per post).
  void EndAccepted(UInt8 action);
  bool FieldShownOnPage(SInt16 table, SInt16 field);
  void LogIgnoredField(SInt16 table, SInt16 field, const char* why);

  PostedFormSource& source_;
  WebFormAnswer answer_;
  // The validation's answer in this post (-1 not asked yet); outside a
  // post every accept asks.
  int validated_ = -1;
  bool inPost_ = false;
  // "zzzdone" was posted: the form ends accepted after the last pair.
  bool doneRequested_ = false;
  std::set<SInt32> loggedFields_;
};

// The value a posted text stores into a field of that type: alpha cut to
// the declared length (a double-byte character kept whole), real, date,
// time, integer and longint read from the first 80 characters, a text
// whole, a boolean true for "on". False for a type a post cannot set
// (pictures, subtables, BLOBs); the caller disposes of *out.
bool PostedFieldValue(const WebFieldInfo& field, const std::string& text, LangValue* out);

// The cell of a grid of buttons (columns, rows) over `rect` under the
// point, counted from 1 row by row; 0 outside the rectangle or for a grid
// without cells.
SInt32 ButtonGridCell(const Rect& rect, SInt32 columns, SInt32 rows, Point point);

}  // namespace server
