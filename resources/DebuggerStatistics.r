# The cache statistics of the watch lists (debugger/watches,
# AWatchCacheItems): the cache node and its sections, the per-table and
# per-index items, the hit ratios and the words of the detailed figures. A
# per-table label is followed by the table's name (or number) in brackets;
# a per-index one by the indexed field's full name (or the index number).
resource 'STR#' (541, "Cache statistics") {
  "Cache"                                # 1: the cache node
  "Address table hits"                   # 2: hit ratio of every address-table lookup
  "Blocks in use"                        # 3
  "Tags"                                 # 4: sections
  "Records"                              # 5
  "Index pages"                          # 6
  "Transactions"                         # 7
  "Record address tables"                # 8
  "Index address tables"                 # 9
  "Bit tables"                           # 10
  "Selections"                           # 11
  "Transaction data"                     # 12
  "Transaction pages"                    # 13
  "Transaction indexes"                  # 14
  "Record cache hits"                    # 15
  "Records "                             # 16: per table
  "Second path hits"                     # 17
  ""                                     # 18
  "Address table page hits"              # 19
  "Address table "                       # 20: per table
  "Index address table hits"             # 21
  "Allocation table hits"                # 22
  "Bit table "                           # 23: before its number
  "Selections "                          # 24: per table
  "Tags "                                # 25: per table
  "Transaction data "                    # 26: per table
  "Transaction pages "                   # 27: per table
  "blocks"                               # 28
  "handles"                              # 29
  "Index pages of "                      # 30: before the field's name
  "Index pages #"                        # 31: before the index number
  "Index address table of "              # 32
  "Index address table #"                # 33
}
