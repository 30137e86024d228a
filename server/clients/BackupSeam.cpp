/*
 * Each hook table is built empty on first use and shared by later callers.
 */
#include "server/clients/BackupSeam.h"

namespace server {

BackupHooks& Backup() {
  static BackupHooks hooks;
  return hooks;
}

}  // namespace server

namespace server {

ArchiveWriterHooks& ArchiveWriter() {
  static ArchiveWriterHooks hooks;
  return hooks;
}

}  // namespace server
