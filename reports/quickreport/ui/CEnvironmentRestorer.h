// The scope guard of report work (evaluating report formulas, computing,
// writing a report to a file): what the work may change of the calling
// process goes back when the guard goes, so that a report run in a method's
// process leaves the method where it was: the current port, the current
// resource file, the process's default table, and the report table's
// current record and selection position.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

namespace quickreport {

// What SaveDialogEnvironment keeps.
struct QRDialogEnvironment {
  GrafPtr port = nullptr;
  SInt16 resourceFile = -1;
  SInt16 defaultTable = 0;
  // The report's table (0 none) and its state when saved.
  SInt16 table = 0;
  SInt32 currentRecord = -1;
  UInt8 recordLoaded = 0;
  SInt32 selectionPosition = 0;
  // Whether a process was running (without one only the port and the
  // resource file are kept).
  bool hadProcess = false;
};

// Saves the environment of the running process around work on table (0
// for none).
void SaveDialogEnvironment(QRDialogEnvironment& out, SInt16 table);
// Puts back what was saved: the port, the resource file, the default
// table; the table's current record is made current again when another one
// (or none) became current, and its selection position is put back.
void RestoreDialogEnvironment(const QRDialogEnvironment& saved);

class CEnvironmentRestorer : public VObject {
 public:
  explicit CEnvironmentRestorer(SInt16 table);
  ~CEnvironmentRestorer() override;
  CEnvironmentRestorer(const CEnvironmentRestorer&) = delete;
  CEnvironmentRestorer& operator=(const CEnvironmentRestorer&) = delete;

  const QRDialogEnvironment& Saved() const { return fSaved; }

 private:
  QRDialogEnvironment fSaved;
};

}  // namespace quickreport
