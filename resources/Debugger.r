# Where the language's HTML documentation lives when the database does not
# say (debugger/DocumentationLocation.h).
resource 'STR#' (875, "Documentation location") {
  "https://doc.q7server.org/language/"   # 1 the online documentation
  ":HTML Documentation:"                 # 2 the folder beside the application
}
