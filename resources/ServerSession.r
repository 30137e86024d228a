# Texts of the server's run: the names of its own processes and its
# messages to the operator.

# Process names, as the process list shows them.
resource 'STR#' (204, "Server processes") {
  "Q7 Server"            # 1 the server window process
  "Listener"             # 2 the client/server listener
  "Cache manager"        # 3 the cache flush process
  "Background indexer"   # 4 the background indexing process
}

# Messages of the server; item 4 follows the name of a network component
# that refused to publish the server, before the error number.
resource 'STR#' (214, "Server messages") {
  ""                     # 1-3 unused here
  ""
  ""
  ": the server cannot be published on this component, error "   # 4
}
