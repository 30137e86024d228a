# The title of the ODBC log-in dialog (server/services/odbc/DriverConnectDialog.h).
resource 'STR#' (1115, "ODBC log-in title") {
  "ODBC Login"       # 1 the dialog's title
}
