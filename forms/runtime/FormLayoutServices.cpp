/*
 * Holds the process-wide table through which passive objects reach their drawers.
 */
#include "forms/runtime/FormLayoutServices.h"

namespace forms {

FormLayoutServicesTable& FormLayoutServices() {
  // Built on the first call, empty until drawers are installed.
  static FormLayoutServicesTable table;
  return table;
}

}  // namespace forms
