/*
 * Holds one shared table per service, created on first use with its hooks empty.
 */
#include "forms/runtime/FormDrawingServices.h"

namespace forms {

FormLookServices& GetFormLookServices() {
  static FormLookServices services;
  return services;
}

FormLayoutServices& GetFormLayoutServices() {
  static FormLayoutServices services;
  return services;
}

}  // namespace forms
