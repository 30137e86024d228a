// DriverConnectDialog: the "ODBC Login" dialog that CODBCDatabase runs when a
// caller logs in without naming a data source. It lists the data sources the
// driver manager knows (SQLDataSources) in the pop-up "aODBCLogDSName" and
// takes a user name ("vODBCLogUserName") and a password ("vODBCLogPassword").
//
// Nothing in the server waits for a person: the form's run is one Responder
// question (kind kModalDialog, source "ODBC Login"). Its texts are the title,
// then "aODBCLogDSName=" with each data source name, "vODBCLogUserName=" and
// "vODBCLogPassword=" with the entries as they stand, the password masked.
// The answer's item is 1 for "bOk", 2 for "bCancel" (also the default, so the
// daemon cancels); its text is the chosen pop-up position (from 1), a line
// feed, the user name, a line feed, the password. The answer's text never
// reaches the log, and the question's record holds no password.
#pragma once

#include <string>
#include <vector>

#include "platform/Responder.h"
#include "server/services/odbc/OdbcTypes.h"

inline constexpr const char* kDriverConnectForm = "ODBC Login";

enum : SInt32 {
  kDriverConnectOk = 1,
  kDriverConnectCancel = 2,
};

class DriverConnectDialog {
 public:
  // environment: the connection's environment handle (not owned).
  explicit DriverConnectDialog(OdbcHandle environment);

  // Empties the pop-up; true to go on.
  bool OnInit();
  // Title from 'STR#' 1115 item 1, empty entries, the data sources listed,
  // the first selected; true to go on.
  bool OnLoad();
  // "bCancel" cancels; "bOk" takes the selected data source, the user name
  // and the password; any other name is ignored.
  void OnObjectEvent(const char* objectName);
  // Appends every data source (all) or the user data sources to the pop-up.
  // 1 when there is no environment handle, else 0 (a failing SQLDataSources
  // ends the list where it is).
  SInt16 FillDataSources(bool all);

  // Runs the hooks and the Responder question; true when accepted.
  bool Run();

  // What "bOk" collected (UTF-8).
  const std::string& GetDataSourceName() const { return fDataSourceName; }
  const std::string& GetUserName() const { return fUserName; }
  const std::string& GetPassword() const { return fPassword; }

  // The form's state, as the hooks leave it.
  const std::string& GetTitle() const { return fTitle; }
  const std::vector<std::string>& GetDataSourceList() const { return fDataSourceList; }
  SInt32 GetSelectedDataSource() const { return fSelected; }
  bool IsCancelled() const { return fCancelled; }

 private:
  platform::Question MakeQuestion() const;

  OdbcHandle fEnvironment;
  std::string fDataSourceName;
  std::string fUserName;
  std::string fPassword;
  // The form's objects.
  std::string fTitle;
  std::vector<std::string> fDataSourceList;  // "aODBCLogDSName"
  SInt32 fSelected = 0;                      // its selected element, from 1
  std::string fUserEntry;                    // "vODBCLogUserName"
  std::string fPasswordEntry;                // "vODBCLogPassword"
  bool fAccepted = false;
  bool fCancelled = false;
};

// The answer a test script gives to the "ODBC Login" question.
platform::Answer DriverConnectAnswer(SInt32 item, SInt32 selected, const std::string& userName,
                                     const std::string& password);
