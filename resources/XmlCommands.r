# Texts of the XML commands.

# The titles of the XML command errors: 1 for what a parser reported (its
# message and place follow), 2 for a command refused.
resource 'STR#' (93, "XML error titles") {
  "The XML parser reported an error."                                   # 1
  "An XML command could not be carried out."                            # 2
}

# The words of a parser message's place (STR# 440 items 9 and 14) share
# their list with the import and export progress texts: see ImportExport.r.
