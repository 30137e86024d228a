// The XML libraries' life and the XML manager as the running program drives
// them: started by the start-up's XML step, replaced by each opening, ended
// at the final quit.
#include "app/XmlServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <xercesc/dom/DOM.hpp>

#include "app/OpeningSteps.h"
#include "server/services/xml/XMLMgr.h"
#include "server/services/xml/XMLQ7Doc.h"
#include "server/services/xml/XmlLibrary.h"
#include "shell/ApplicationSteps.h"

namespace {

using namespace server::xml;

UInt32 AddCreatedDocument() {
  auto* impl = xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core");
  xercesc::DOMDocument* doc = impl->createDocument(nullptr, u"r", nullptr);
  return TheXmlManager().AddDocument(
      std::make_unique<XMLQ7Doc>(nullptr, doc, doc->getDocumentElement(), nullptr, true));
}

TEST(XmlServicesTest, StartOpeningAndFinalQuitDriveTheLibraryAndTheManager) {
  app::InstallXmlServices();
  shell::RunStartupStep(shell::StartupStep::kInitXml);
  ASSERT_TRUE(XmlLibrariesInitialised());
  const UInt32 before = AddCreatedDocument();
  ASSERT_TRUE(TheXmlManager().IsOpenDocument(before));
  // An opening: the manager is new and empty, the number is not given again.
  ASSERT_EQ(app::RunOpeningStep(app::OpeningStep::kNewXmlManager), noErr);
  EXPECT_FALSE(TheXmlManager().IsOpenDocument(before));
  const UInt32 after = AddCreatedDocument();
  EXPECT_NE(after, before);
  // The final quit releases the documents, then ends the libraries.
  shell::RunQuitStep(shell::QuitStep::kTerminateXml, true);
  EXPECT_FALSE(XmlLibrariesInitialised());
  shell::SetStartupStep(shell::StartupStep::kInitXml, nullptr);
  shell::SetQuitStep(shell::QuitStep::kTerminateXml, nullptr);
  app::SetOpeningStep(app::OpeningStep::kNewXmlManager, nullptr);
}

}  // namespace
