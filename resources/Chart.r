# The chart module's own resources (plug-in 14500): the command names of its
# language commands, its preferences and templates, its texts, alerts,
# cursors and icons. The wording and the images are ours.

# -- the entry point, the globals and the commands' names --
# The language commands of the chart module, item n for command n: each
# name with its parameters' and result's letters (see plugins/loading/
# PluginTable.h), so methods tokenize them. The first parameter of an area
# command is the area's reference (-1 the default area).
resource 'STR#' (14500, "Chart commands") {
  "_Q7 Chart"  # 1: the chart area (the module's area events)
  "CT_OpenDocument(&L;&S;&I)"  # 2
  "CT_SaveDocument(&L;&S;&S;&I)"  # 3
  "CT_NewDocument(&L)"  # 4
  "CT_LoadFromField(&L;&I;&I)"  # 5
  "CT_CopyArea(&L;&L;&I)"  # 6
  "CT_LoadFromPicture(&L;&P)"  # 7
  "CT_StoreInField(&L;&L;&I;&I;&I)"  # 8
  "CT_GetPicture(&L;&L):P"  # 9
  "CT_NewOffscreenArea:L"  # 10
  "CT_DisposeOffscreenArea(&L)"  # 11
  "CT_GetDocumentRect(&L;&I;&8;&8;&8;&8)"  # 12
  "CT_GetLastError(&S):L"  # 13
  "CT_SetErrorMethod(&S)"  # 14
  "CT_SetEventMask(&L;&L)"  # 15
  "CT_SetEventMethod(&S)"  # 16
  "CT_GetLastEvent(&L):L"  # 17
  "CT_SetCommandMethod(&L;&S)"  # 18
  "CT_DoMenuItem(&L;&L)"  # 19
  "CT_GetMenuItem(&L;&L;&I;&I;&S)"  # 20
  "CT_UseMenuMasks(&L;&I)"  # 21
  "CT_EnableMenuItem(&L;&L;&I)"  # 22
  "CT_GetDisplayOption(&L;&I):L"  # 23
  "CT_SetDisplayOption(&L;&I;&I)"  # 24
  "CT_SetAreaFlags(&L;&I;&I)"  # 25
  "CT_ChartFromFieldList(&L;&I;&I;&I;&I;&I;&Y):L"  # 26
  "CT_ChartFromArrays(&L;&I;&I;&Y;&Y;&Y):L"  # 27
  "CT_ChartFromFields(&L;&I;&I;&I;&I;&I;&I;&I;&I):L"  # 28
  "CT_UpdateChart(&L;&L;&I)"  # 29
  "CT_GetAxisLabels(&L;&I;&I;&I;&S;&I)"  # 30
  "CT_SetAxisLabels(&L;&I;&I;&I;&S;&I)"  # 31
  "CT_SetAxisLineFlag(&L;&I;&I;&I)"  # 32
  "CT_GetAxisOptions(&L;&I;&I;&I;&8;&I)"  # 33
  "CT_SetAxisOptions(&L;&I;&I;&I;&8;&I)"  # 34
  "CT_SetPartLine(&L;&I;&L;&I;&L;&8)"  # 35
  "CT_SetPartFill(&L;&I;&L;&I;&L)"  # 36
  "CT_SetPartText(&L;&I;&L;&I;&I;&I;&L)"  # 37
  "CT_GetLegend(&L;&I;&I;&I;&I;&I;&I;&I)"  # 38
  "CT_SetLegend(&L;&I;&I;&I;&I;&I;&I;&I)"  # 39
  "CT_GetValueScale(&L;&I;&I;&I;&I;&8;&8;&8;&8)"  # 40
  "CT_SetValueScale(&L;&I;&I;&I;&I;&8;&8;&8;&8)"  # 41
  "CT_GetDateScale(&L;&I;&I;&I;&I;&D;&D;&I;&I;&I;&I)"  # 42
  "CT_SetDateScale(&L;&I;&I;&I;&I;&D;&D;&I;&I;&I;&I)"  # 43
  "CT_GetAxisTitle(&L;&I;&I;&I;&S)"  # 44
  "CT_SetAxisTitle(&L;&I;&I;&I;&S)"  # 45
  "CT_GetTypeOffsets(&L;&I;&I)"  # 46
  "CT_SetTypeOffsets(&L;&I;&I)"  # 47
  "CT_GetViewAngles(&L;&8;&8)"  # 48
  "CT_SetViewAngles(&L;&8;&8)"  # 49
  "CT_GetSelectedPart(&L;&I;&L)"  # 50
  "CT_PublishObjects(&L;&L;&S)"  # 51
  "CT_Unpublish(&L;&S)"  # 52
  "CT_Subscribe(&L;&S):L"  # 53
  "CT_RemoveSubscription(&L;&S)"  # 54
  "CT_AddToPublication(&L;&L;&S)"  # 55
  "CT_Print(&L;&I;&I)"  # 56
  "CT_PrintMerge(&L;&I;&I;&I)"  # 57
  "CT_NewText(&L;&8;&8;&8;&8;&T):L"  # 58
  "CT_NewLine(&L;&8;&8;&8;&8;&I):L"  # 59
  "CT_NewRoundRect(&L;&8;&8;&8;&8;&8):L"  # 60
  "CT_NewOval(&L;&8;&8;&8;&8):L"  # 61
  "CT_NewPolygon(&L;&Y;&Y):L"  # 62
  "CT_NewPicture(&L;&P;&8;&8):L"  # 63
  "CT_GetGroupMember(&L;&L;&I):L"  # 64
  "CT_GetObjectType(&L;&L):L"  # 65
  "CT_GetObjectValue(&L;&L):L"  # 66
  "CT_SetObjectValue(&L;&L;&L)"  # 67
  "CT_GetObjectRect(&L;&L;&8;&8;&8;&8)"  # 68
  "CT_GetTextAttributes(&L;&L;&I;&I;&I;&L;&I)"  # 69
  "CT_SetTextAttributes(&L;&L;&I;&I;&I;&L;&I)"  # 70
  "CT_GetLineAttributes(&L;&L;&I;&L;&8)"  # 71
  "CT_SetLineAttributes(&L;&L;&I;&L;&8)"  # 72
  "CT_GetFillAttributes(&L;&L;&I;&L)"  # 73
  "CT_SetFillAttributes(&L;&L;&I;&L)"  # 74
  "CT_SelectObjects(&L;&L;&I)"  # 75
  "CT_MoveObjects(&L;&L;&8;&8)"  # 76
  "CT_ResizeObjects(&L;&L;&8;&8)"  # 77
  "CT_PackColour(&L;&L;&L):L"  # 78
  "CT_UnpackColour(&L;&L;&L;&L)"  # 79
  "CT_PaletteColour(&I):L"  # 80
  "CT_NearestPaletteIndex(&L):L"  # 81
  "CT_PutPictureOnClipboard(&P)"  # 82
  "CT_GetPictureFromClipboard:P"  # 83
  "CT_GetFontName(&I):S"  # 84
  "CT_GetFontNumber(&S):L"  # 85
  "CT_GetTypeOptions(&L;&Y)"  # 86
  "CT_SetTypeOptions(&L;&Y)"  # 87
  "CT_CountObjects(&L;&L):L"  # 88
  "CT_GetPartLine(&L;&I;&L;&I;&L;&8)"  # 89
  "CT_GetPartFill(&L;&I;&L;&I;&L)"  # 90
  "CT_GetPartText(&L;&I;&L;&I;&I;&I;&L)"  # 91
  "CT_GetChartType(&L;&L):L"  # 92
  "CT_SetChartType(&L;&L;&I)"  # 93
  "CT_GetEntryText(&L;&I):T"  # 94
  "CT_SetEntryText(&L;&I;&T)"  # 95
  "CT_GetPartPicture(&L;&I;&L):P"  # 96
  "CT_SetPartPicture(&L;&I;&L;&P)"  # 97
  "CT_SetPieOption(&L;&I;&I)"  # 98
  "CT_AlignObjects(&L;&L;&I;&I)"  # 99
  "CT_GetTextSelection(&L;&I;&I)"  # 100
  "CT_SetTextSelection(&L;&L;&I;&I)"  # 101
  "CT_InsertFieldReference(&L;&L;&I;&I;&I;&I;&S)"  # 102
  "CT_InsertReference(&L;&L;&I;&I;&S;&S)"  # 103
  "CT_GetPreferences(&L;&I;&I;&I;&I)"  # 104
  "CT_SetPreferences(&L;&I;&I;&I;&I)"  # 105
  "CT_GetDocumentSize(&L;&8;&8)"  # 106
  "CT_SetDocumentSize(&L;&8;&8)"  # 107
  "CT_GetValueDisplay(&L;&I;&I;&I;&S)"  # 108
  "CT_SetValueDisplay(&L;&I;&I;&I;&S)"  # 109
  "CT_GetInnerRect(&L;&I;&I;&I;&I)"  # 110
  "CT_SetInnerRect(&L;&I;&I;&I;&I)"  # 111
  "CT_GetXScale(&L;&I;&I;&I;&I;&8;&8;&8;&8)"  # 112
  "CT_SetXScale(&L;&I;&I;&I;&I;&8;&8;&8;&8)"  # 113
  "CT_GetXDateScale(&L;&I;&I;&I;&I;&D;&D;&I;&I;&I;&I)"  # 114
  "CT_SetXDateScale(&L;&I;&I;&I;&I;&D;&D;&I;&I;&I;&I)"  # 115
  "CT_GetFormatTexts(&L;&I;&I;&I;&I;&S;&S;&S)"  # 116
  "CT_SetFormatTexts(&L;&I;&I;&I;&I;&S;&S;&S)"  # 117
  "CT_SetLineAttributesArrays(&L;&Y;&Y;&Y;&Y)"  # 118
  "CT_SetFillAttributesArrays(&L;&Y;&Y;&Y)"  # 119
  "CT_SetDocumentAccess(&L;&L;&L)"  # 120
  "CT_GetDocumentAccess(&L;&L;&L)"  # 121
  @500 "CT_CreateChartDialog(&L;&I):L"
}

# The module's drawing preferences: the flag word (0x1000: the large
# placeholder only in an area large enough for it), the suffix of a chart
# window's title, a spare word.
resource 'DPRF' (14500, "Chart preferences") { word 0x1000 pstring 16 "(CT)" word 0 }
# The area menu bar's style: height, font (1: the application font), size,
# title spacing and baseline offset (-1: taken from the font), a spare word,
# the face (bold) and a spare byte.
resource 'MSTL' (14500, "Chart menu style") { word -1 1 9 -1 -1 0 byte 1 0 }
# The new areas' defaults: the default chart is saved through the host and
# asked of the host first.
resource 'Tmpl' (14500, "Chart area defaults") { byte 1 1 }
# The module's characters: 1 the menus' check mark, 2 and 3 the separators
# of a value's parts, 4 and 5 around a table's name in a field's label, 6 and
# 7 around a linked item's name.
resource 'CHR#' (14510, "Chart characters") { word 7 byte 0x12 0x2D 0x3A 0x5B 0x5D 0x7B 0x7D }

# -- the end of the entry point's block --

# -- the utilities: texts, alerts, questions, cursors, the progress dialog --

# -- the end of the utilities' block --
