# Texts of the document selection dialog.
resource 'STR#' (376, "Document selection") {
  @1 "All documents"   # 1 the filter for every document
}
