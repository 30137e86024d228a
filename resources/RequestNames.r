# The names the request log shows in its last column: item n names the
# client request of code n; codes with no request have an empty item.
resource 'STR#' (-9000, "Request names") {
  "Close connection"                       # 1
  "Load record"                            # 2
  "Load and select record"                 # 3
  "Save record image"                      # 4
  "Get record at position"                 # 5
  "Put record at position"                 # 6
  "Resize selection"                       # 7
  "Delete record"                          # 8
  "Delete record and clear selection"      # 9
  "Release record"                         # 10
  "Start transaction"                      # 11
  "Validate transaction"                   # 12
  "Cancel transaction"                     # 13
  "Take semaphore"                         # 14
  "Release semaphore"                      # 15
  "Delete selection"                       # 16
  "Select all"                             # 17
  "Count records"                          # 18
  "Selection from bitmap"                  # 19
  "Selection to bitmap"                    # 20
  "Go to selected record"                  # 21
  "Select one record"                      # 22
  "Get table state"                        # 23
  "Get resource"                           # 24
  "Add resource"                           # 25
  "Change resource"                        # 26
  ""                                       # 27
  ""                                       # 28
  "Remove resource"                        # 29
  "Get indexed resource"                   # 30
  ""                                       # 31
  "Get resource map"                       # 32
  "Get free resource id"                   # 33
  "Check protocol"                         # 34
  "Query"                                  # 35
  "Sort"                                   # 36
  "Record numbers of range"                # 37
  "Flush cache"                            # 38
  "Delete bitmap records"                  # 39
  "Remove from selection"                  # 40
  "Ask for notices"                        # 41
  "Get resource for editing"               # 42
  "Release editing lock"                   # 43
  "Log in"                                 # 44
  "Resource editor"                        # 45
  "Describe process"                       # 46
  "Delete index"                           # 47
  "Build index"                            # 48
  "Go to selection position"               # 49
  "Get field definitions"                  # 50
  "Count tables"                           # 51
  "Read field values"                      # 52
  "Unlock current record"                  # 53
  "Save current record"                    # 54
  "Save new record"                        # 55
  "Get application resource"               # 56
  ""                                       # 57
  ""                                       # 58
  ""                                       # 59
  "Get client plug-in table"               # 60
  "Get plug-in table"                      # 61
  ""                                       # 62
  "Find resource id"                       # 63
  "Read related field values"              # 64
  "Find table and field numbers"           # 65
  "Add table"                              # 66
  "Add table with fields"                  # 67
  "Replace field definitions"              # 68
  "List processes"                         # 69
  ""                                       # 70
  ""                                       # 71
  "Passwords in use"                       # 72
  "Check password"                         # 73
  "Get user and group lists"               # 74
  "Save user or group"                     # 75
  "Get user or group"                      # 76
  "Replace user table"                     # 77
  "Users change count"                     # 78
  "Find index key"                         # 79
  "Replace group table"                    # 80
  "Get users or groups"                    # 81
  "Replace users or groups"                # 82
  "Copy named selection"                   # 83
  "Use named selection"                    # 84
  "Clear named selection"                  # 85
  "Cut named selection"                    # 86
  ""                                       # 87
  "Reserve sequence number"                # 88
  "Load record with relations"             # 89
  ""                                       # 90
  "Selection to columns"                   # 91
  "Columns to selection"                   # 92
  "Relate one"                             # 93
  "Distinct index values"                  # 94
  "Make tables read-only"                  # 95
  "Make tables read-write"                 # 96
  "Query selection"                        # 97
  ""                                       # 98
  "Get table names"                        # 99
  ""                                       # 100
  "Count client machines"                  # 101
  "Count user processes"                   # 102
  "Sum"                                    # 103
  "Average"                                # 104
  "Minimum"                                # 105
  "Maximum"                                # 106
  "Read file"                              # 107
  "Write file"                             # 108
  "Get plug-in data"                       # 109
  "Send plug-in data"                      # 110
  "New log file"                           # 111
  "Back up"                                # 112
  "Wait for backup"                        # 113
  "Selection range to bitmap"              # 114
  "Cancel index build"                     # 115
  "Post to mailbox"                        # 116
  "Resource counter"                       # 117
  ""                                       # 118
  ""                                       # 119
  ""                                       # 120
  "Send structure file"                    # 121
  "Relate selection"                       # 122
  "Keep first records"                     # 123
  "Select all indexed"                     # 124
  "Record lock holder"                     # 125
  "Get server date"                        # 126
  "Get server time"                        # 127
  "Set relation options"                   # 128
  "Bitmap to list selection"               # 129
  "Set table bits"                         # 130
  "Append to selection"                    # 131
  "Reload plug-in access"                  # 132
  "Probe file name"                        # 133
  "Set sequence flags"                     # 134
  "Lock record"                            # 135
  "Lock record (second kind)"              # 136
  "Lock record (ordinary)"                 # 137
  ""                                       # 138
  ""                                       # 139
  ""                                       # 140
  "Read formatted values"                  # 141
  "Records created in transaction"         # 142
  "List cache folder"                      # 143
  "Send cached file"                       # 144
  ""                                       # 145
  "Start process"                          # 146
  "Find process"                           # 147
  "Set process variables"                  # 148
  "Get process variables"                  # 149
  "Set query limit"                        # 150
  "Set query destination"                  # 151
  "Record in set"                          # 152
  "Count set"                              # 153
  "Set from selection"                     # 154
  "Empty set"                              # 155
  "Add to set"                             # 156
  "Store set"                              # 157
  "Fetch set"                              # 158
  "Clear set"                              # 159
  "Use set"                                # 160
  "Combine sets"                           # 161
  "Copy set"                               # 162
  "Broadcast notices"                      # 163
  "List sets"                              # 164
  "List named selections"                  # 165
  "Distinct values"                        # 166
  "Get set table"                          # 167
  "Find structure resource id"             # 168
  "Get structure resource name"            # 169
  "Rename structure resource"              # 170
  "Set from record numbers"                # 171
  "Database parameter"                     # 172
  "Register client machine"                # 173
  "Unregister client machine"              # 174
  "List client machines"                   # 175
  "Post client message"                    # 176
  "Fetch client message"                   # 177
  ""                                       # 178
  "Password system message"                # 179
  "Check current user externally"          # 180
  "External password users"                # 181
  "Check password externally"              # 182
  "Named selection record numbers"         # 183
  "Query indexed value"                    # 184
  "Get data file name"                     # 185
  ""                                       # 186
  ""                                       # 187
  ""                                       # 188
  "Selection to rows"                      # 189
  "Data segment error mark"                # 190
  ""                                       # 191
  "Compiled structure state"               # 192
  "Compiled code state"                    # 193
  "List structure files"                   # 194
  "Get start-up values"                    # 195
  "Log in (long answer)"                   # 196
  "Set backup settings"                    # 197
  "Backup state"                           # 198
  "Get log file name"                      # 199
  ""                                       # 200
  "Get resources of type"                  # 201
}
