// Connects the page template tags, the page renderer and the picture
// replies to the running server: raw HTML texts, status pages and parsed
// pages (".shtml") are rendered with their tags, Q7SCRIPT and Q7ACTION tags
// run their methods as action URLs do, and "/Q7ImgField/" pictures are
// answered from the record.
#pragma once

namespace app {

// Installs the renderer's and the tags' hooks and the dispatch's page and
// picture seams, and reads `web-template-passes`; before the settings are
// checked for unknown keys.
void InstallWebTemplateServices();

}  // namespace app
