// The [Invoices] report the quick report's server tests compute: customer,
// number and amount of the sample's invoices (app/quick-report-methods'
// "QRInvoices" selects them), sorted on the customer with a break per
// customer (the invoice count and the amount sum) and the grand total's sum.
// DressedInvoiceReport adds what the printed and HTML outputs show: a page
// header with the page number, a footer with the date, borders on every
// cell and an alternate colour on the detail lines.
#pragma once

#include <memory>
#include <vector>

#include "engine/index/selection/Selection.h"
#include "framework/core/VUniString.h"
#include "platform/MacTypes.h"
#include "reports/quickreport/QRBorders.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/QRFontInfo.h"

namespace apptest {

// The sample's [Invoices] table.
constexpr SInt16 kInvoicesTable = 2;

// The dressed report's texts and colours, for the tests that read them back.
inline constexpr const char* kInvoicesHeaderLeft = "Invoices by customer";
inline constexpr const char* kInvoicesHeaderRight = "Page #p";
inline constexpr const char* kInvoicesFooterCentre = "Printed #d";
// Light blue (0x00BBGGRR) on every other detail line.
inline constexpr SInt32 kInvoicesAltColor = 0x00FFE0C0;

// A document owner for reports no editor shows.
class NoCommandsOwner : public quickreport::QRDocumentOwner {
 public:
  void DocumentChanged(const quickreport::CQR_Document&) override {}
  void ShowEditorForKind(SInt32) override {}
};

inline VStr<255> InvoicesText(const char* text) {
  VStr<255> out;
  out.FromCString(text, kCharSetMacRoman);
  return out;
}

// Customer, number and amount, sorted on the customer: break level 0 (one
// line per customer) counts the numbers and sums the amounts, the grand
// total sums the amounts.
inline std::unique_ptr<quickreport::CQR_Document> InvoiceReport(
    quickreport::QRDocumentOwner* owner) {
  using namespace quickreport;
  auto doc = std::make_unique<CQR_Document>(owner, kInvoicesTable);
  for (const char* column : {"[Invoices]Customer", "[Invoices]Number", "[Invoices]Amount"})
    doc->InsertColumn(doc->Count(), InvoicesText(column));
  doc->SetSortOrder({1});
  doc->SetBreakFunctions(1, 0, kQRAggregateCount);
  doc->SetBreakFunctions(2, 0, kQRAggregateSum);
  doc->SetBreakFunctions(2, 1, kQRAggregateSum);
  return doc;
}

// InvoiceReport with the header "Invoices by customer" (left) and
// "Page #p" (right), the footer "Printed #d" (centre), one-point black
// borders on every edge of the titles, detail and break cells, and
// kInvoicesAltColor on every other detail line.
inline std::unique_ptr<quickreport::CQR_Document> DressedInvoiceReport(
    quickreport::QRDocumentOwner* owner) {
  using namespace quickreport;
  std::unique_ptr<CQR_Document> doc = InvoiceReport(owner);
  doc->SetHeaderFooterText(true, 0, InvoicesText(kInvoicesHeaderLeft));
  doc->SetHeaderFooterText(true, 2, InvoicesText(kInvoicesHeaderRight));
  doc->SetHeaderFooterText(false, 1, InvoicesText(kInvoicesFooterCentre));
  QRBorderSet boxed;
  for (QRBorder& border : boxed.borders) border = QRBorder{kQRBorderOne, 0, 0, 0};
  for (SInt32 i = 0; i < doc->Count(); ++i) {
    for (SInt16 code :
         {SInt16(kQRLineTitle), SInt16(kQRLineDetail), SInt16(1), SInt16(kQRLineGrandTotal)})
      doc->SetBorders(i, code, boxed);
    CQR_FontInfo detail;
    if (doc->GetFontInfo(i, kQRStyleDetail, detail)) {
      detail.altBackColor = kInvoicesAltColor;
      doc->SetFontInfo(i, kQRStyleDetail, detail);
    }
  }
  return doc;
}

// The invoices table's current selection, record numbers in order.
inline std::vector<SInt32> InvoiceSelection() {
  std::vector<SInt32> out;
  for (SInt32 i = 0; i < SelectionCount(kInvoicesTable); ++i)
    out.push_back(GetSelectedRecordNumber(i, kInvoicesTable));
  return out;
}

}  // namespace apptest
