/*
 * Takes a snapshot of the port, resource file, default table and one table's record state, and
 * writes it back later. The guard's constructor saves and its destructor restores, so the scope
 * bounds the work. Saving goes in stages and may stop early; the defaults then left in the
 * snapshot tell the restore which stages to skip.
 */
#include "reports/quickreport/ui/CEnvironmentRestorer.h"

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "platform/Resources.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace quickreport {

void SaveDialogEnvironment(QRDialogEnvironment& out, SInt16 table) {
  out = QRDialogEnvironment();
  GetPort(&out.port);
  out.resourceFile = CurResFile();
  const shell::taskuser* process = shell::CurrentProcessRecord();
  if (process == nullptr) return;
  out.hadProcess = true;
  out.defaultTable = process->defaultTable;
  if (table <= 0 || table > kMaxTableContexts) return;
  const TableState* state = GetTableState(table);
  if (state == nullptr) return;
  // Set only once the state is found, so 0 makes the restore leave records alone.
  out.table = table;
  out.currentRecord = state->currentRecord;
  out.recordLoaded = state->loaded;
  out.selectionPosition = state->position;
}

void RestoreDialogEnvironment(const QRDialogEnvironment& saved) {
  if (saved.hadProcess) {
    shell::taskuser* process = shell::CurrentProcessRecord();
    if (process != nullptr) process->defaultTable = saved.defaultTable;
    if (saved.table > 0) {
      TableState* state = GetTableState(saved.table);
      if (state != nullptr) {
        // An unchanged record isn't loaded again.
        if (state->currentRecord != saved.currentRecord || state->loaded != saved.recordLoaded) {
          if (saved.recordLoaded != 0 && saved.currentRecord >= 0)
            IgnoreError(GotoRecord(saved.currentRecord, saved.table),
                        "a record deleted meanwhile stays not current, as the engine leaves it");
          else
            UnloadCurrentRecord(saved.table);
        }
        // Comes after the record change, so the saved position has the last word.
        state->position = saved.selectionPosition;
      }
    }
  }
  UseResFile(saved.resourceFile);
  SetPort(saved.port);
}

CEnvironmentRestorer::CEnvironmentRestorer(SInt16 table) { SaveDialogEnvironment(fSaved, table); }

CEnvironmentRestorer::~CEnvironmentRestorer() { RestoreDialogEnvironment(fSaved); }

}  // namespace quickreport
