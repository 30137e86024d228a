#include "app/LanguageCommandServices.h"

#include "app/HostEntryPoint.h"
#include "language/commands/LanguageCommands.h"
#include "language/commands/compression/Codecs.h"

namespace app {

void InstallLanguageCommands() {
  language::commands::RegisterLanguageCommands();
  // The command families' seams are filled here as the families need them.

  // The plug-in host's compression selector runs the raw codecs.
  namespace compression = language::compression;
  CurrentCompressionCodecs() =
      CompressionCodecs{compression::LZ3aCompress, compression::LZ3aExpand,
                        compression::LZSSCompress, compression::LZSSExpand};
}

}  // namespace app
