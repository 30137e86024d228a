// The log at the opening of a database. The data file names its log
// (LogFileLocation.h); when that log holds actions the data file lacks (a
// crash after the log was synced and before the journal's commit, or a data
// file brought back from a backup), they are integrated before anyone works
// on the records: replayed in order, transactions whole or not at all. Then
// the log is opened again for appending. A database that names no log but
// keeps a pending name gets its new log now.
//
// Whether to integrate is asked of the one Responder, as a dialog would:
// integrate (the default, which loses nothing), start a new log instead
// (the lacking actions are given up: the old log is deleted), or leave the
// log as it is (it is not opened, so nothing is appended behind actions the
// file lacks). Headless, the policy integrates.
#pragma once

#include "engine/data/txn/LogReplay.h"
#include "platform/MacTypes.h"

// The dialog's items.
enum : SInt32 {
  kLogIntegrationIntegrate = 1,
  kLogIntegrationNewLog = 2,
  kLogIntegrationCancel = 3,
};

struct LogOpeningReport {
  bool named = false;    // the data file names a log
  bool lacking = false;  // the log held actions the data file lacked
  SInt32 choice = 0;     // the dialog's answer when it was asked
  bool opened = false;   // a log is open for appending afterwards
  LogIntegrationReport integration;
};

// The open structure's tables and fields as a log structure description
// (kind 7), written at the start of every new log (the start-up installs it
// with LogHooks().writeStructure).
[[nodiscard]] OSErr WriteOpenStructureToLog();

// Runs after the data file and the record layer opened. noErr, or the
// integration's or the log's error (the database opens anyway; the log is
// then not in use, and the error is logged).
[[nodiscard]] OSErr OpenLogAtOpening(LogOpeningReport* report = nullptr);
