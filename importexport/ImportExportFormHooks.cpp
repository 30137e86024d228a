/*
 * Builds the hook set on first call, so installers need no start-up order.
 */
#include "importexport/ImportExportFormHooks.h"

ImportExportFormHooks& ImportExportForms() {
  static ImportExportFormHooks hooks;
  return hooks;
}
