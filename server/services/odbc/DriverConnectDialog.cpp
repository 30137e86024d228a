/*
 * Runs the log-in form as one question and keeps what the answer gives. Run calls OnInit and
 * OnLoad to fill the form, builds the question from that state, asks it, parses the answer's text
 * back into the entries and finishes through OnObjectEvent. The getters for source, user and
 * password have values after "bOk" alone, so a caller tests Run's result first.
 */
#include "server/services/odbc/DriverConnectDialog.h"

#include <cstdlib>
#include <cstring>

#include "framework/system/StringLists.h"
#include "server/services/odbc/OdbcApi.h"

namespace {

// The title is item 1 of this string list.
constexpr SInt16 kDriverConnectTitleList = 1115;
constexpr SQLSMALLINT kDataSourceRoom = 1024;

// What the question shows of the password: one bullet per byte, never the
// characters.
std::string MaskedPassword(const std::string& password) {
  return std::string(password.size(), '*');
}

}  // namespace

DriverConnectDialog::DriverConnectDialog(OdbcHandle environment) : fEnvironment(environment) {}

bool DriverConnectDialog::OnInit() {
  fDataSourceList.clear();
  fSelected = 0;
  return true;
}

// Position 1 is selected even if no data source was found; OnObjectEvent checks it against the
// list later.
bool DriverConnectDialog::OnLoad() {
  Str255 title = {0};
  GetIndStringText(title, kDriverConnectTitleList, 1);
  fTitle.assign(reinterpret_cast<const char*>(title + 1), title[0]);
  fUserEntry.clear();
  fPasswordEntry.clear();
  (void)FillDataSources(true);
  fSelected = 1;
  return true;
}

SInt16 DriverConnectDialog::FillDataSources(bool all) {
  // Also returns 1 when the driver manager offers no SQLDataSources entry point.
  if (!fEnvironment || !Odbc().SQLDataSources) return 1;
  SQLCHAR name[kDataSourceRoom];
  SQLCHAR description[kDataSourceRoom];
  SQLSMALLINT nameLength = 0, descriptionLength = 0;
  // The first call chooses between all sources and the user's own; SQL_FETCH_NEXT then continues
  // that list. Leaving the first direction in place would return the same entry again and again.
  SQLUSMALLINT direction = all ? SQL_FETCH_FIRST : SQL_FETCH_FIRST_USER;
  for (;;) {
    const SQLRETURN rc =
        Odbc().SQLDataSources(fEnvironment, direction, name, kDataSourceRoom, &nameLength,
                              description, kDataSourceRoom, &descriptionLength);
    // SQL_NO_DATA ends the list like any failure.
    if (!OdbcSucceeded(rc)) break;
    // The length is found by looking for the zero within the buffer, so the search stops after
    // 1024 bytes at the latest.
    fDataSourceList.emplace_back(reinterpret_cast<const char*>(name),
                                 strnlen(reinterpret_cast<const char*>(name), kDataSourceRoom));
    direction = SQL_FETCH_NEXT;
  }
  return 0;
}

void DriverConnectDialog::OnObjectEvent(const char* objectName) {
  if (std::strcmp(objectName, "bCancel") == 0) {
    fCancelled = true;
  } else if (std::strcmp(objectName, "bOk") == 0) {
    // Positions count from 1. One outside the list gives an empty name and is still accepted,
    // which leaves the refusal to the connect.
    const bool chosen = fSelected >= 1 && size_t(fSelected) <= fDataSourceList.size();
    fDataSourceName = chosen ? fDataSourceList[size_t(fSelected - 1)] : std::string();
    fUserName = fUserEntry;
    fPassword = fPasswordEntry;
    fAccepted = true;
  }
}

platform::Question DriverConnectDialog::MakeQuestion() const {
  platform::Question question;
  question.kind = platform::QuestionKind::kModalDialog;
  question.label = "ODBC log-in";
  question.source = kDriverConnectForm;
  question.texts.push_back(fTitle);
  for (const std::string& name : fDataSourceList)
    question.texts.push_back("aODBCLogDSName=" + name);
  question.texts.push_back("vODBCLogUserName=" + fUserEntry);
  question.texts.push_back("vODBCLogPassword=" + MaskedPassword(fPasswordEntry));
  question.defaultItem = kDriverConnectCancel;
  question.cancelItem = kDriverConnectCancel;
  return question;
}

bool DriverConnectDialog::Run() {
  if (!OnInit() || !OnLoad()) return false;
  const platform::Question question = MakeQuestion();
  const platform::Answer answer = platform::Ask(question);
  // Anything but an explicit OK counts as a cancel.
  if (platform::IsCancelAnswer(question, answer) || answer.item != kDriverConnectOk) {
    OnObjectEvent("bCancel");
    return false;
  }
  // The entries as the person left them: the pop-up's position, the user
  // name and the password, a line each.
  const std::string& text = answer.text;
  const size_t first = text.find('\n');
  const size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
  if (first != std::string::npos) {
    // For "2\nbob\npw" the line feeds lie at 1 and 5, so the user name is the 5 - 1 - 1 = 3
    // characters from 2. Text that is no number gives position 0, no source. An answer without a
    // line feed leaves the entries as loaded.
    fSelected = SInt32(std::strtol(text.substr(0, first).c_str(), nullptr, 10));
    fUserEntry = text.substr(first + 1, second == std::string::npos ? second : second - first - 1);
    // Takes everything after the second line feed, so a password may itself contain one.
    if (second != std::string::npos) fPasswordEntry = text.substr(second + 1);
  }
  OnObjectEvent("bOk");
  return fAccepted;
}

platform::Answer DriverConnectAnswer(SInt32 item, SInt32 selected, const std::string& userName,
                                     const std::string& password) {
  // Writes the same three lines that Run parses; the two must change together.
  platform::Answer answer = platform::ItemAnswer(item);
  answer.text = std::to_string(selected) + "\n" + userName + "\n" + password;
  return answer;
}
