# The application's own forms, run as dialogs by name in application-forms
# mode: the alerts, confirmations and request of the program and of the
# language, the offer to create a related record, the spell checker's
# dialog and the tool bars dialog.
# Their texts are under forms/.
resource 'FOQ7' (21001, "attention") { form "forms/attention.form" }
resource 'FOQ7' (21002, "daccord") { form "forms/daccord.form" }
resource 'FOQ7' (21003, "areyousur") { form "forms/areyousur.form" }
resource 'FOQ7' (21004, "runAlert") { form "forms/runAlert.form" }
resource 'FOQ7' (21005, "doconfirm") { form "forms/doconfirm.form" }
resource 'FOQ7' (21006, "Ask2") { form "forms/Ask2.form" }
resource 'FOQ7' (21007, "CreateLinkedRecord") { form "forms/CreateLinkedRecord.form" }
resource 'FOQ7' (21008, "Spelling") { form "forms/Spelling.form" }
resource 'FOQ7' (21009, "ToolbarsUser") { form "forms/ToolbarsUser.form" }

# The choice lists' dialogs: choosing a value and modifying a list.
resource 'FOQ7' (21010, "GetEnumList") { form "forms/GetEnumList.form" }
resource 'FOQ7' (21011, "ModifyEnumList") { form "forms/ModifyEnumList.form" }

# The runtime explorer's dialog: a layout stream (its objects' names are
# longer than a compact form keeps).
resource 'FOQ7' (21012, "RuntimeInfos") { form "forms/RuntimeInfos.form" }

# A print job's built-in progress display and its preview, whose stop
# button is the default one.
resource 'FOQ7' (21030, "Print_Progress") { form "forms/Print_Progress.form" }
resource 'FOQ7' (21031, "Print_Preview") { form "forms/Print_Preview.form" }

# The quick report's borders and break spacing dialogs.
resource 'FOQ7' (21045, "NQR Borders") { form "forms/NQR_Borders.form" }
resource 'FOQ7' (21046, "NQR Break Properties") { form "forms/NQR_BreakProperties.form" }
# The quick report's header and footer dialog.
resource 'FOQ7' (21047, "NQR Headers Footers") { form "forms/NQR_HeadersFooters.form" }

# --- column: the column chart's options dialog ---
resource 'FOQ7' (21100, "ct_ColumnOptions") { form "forms/ct_ColumnOptions.form" }
# --- end column ---

# --- line2d: the line and area charts' options dialogs ---
resource 'FOQ7' (21102, "ct_LineChartOptions") { form "forms/ct_LineChartOptions.form" }
resource 'FOQ7' (21103, "ct_AreaChartOptions") { form "forms/ct_AreaChartOptions.form" }
# --- end line2d ---

# -- the 3D column, line and area charts' options dialogs --
resource 'FOQ7' (21110, "ct_3DColumnOptions") { form "forms/ct_3DColumnOptions.form" }
resource 'FOQ7' (21111, "ct_3DLineOptions") { form "forms/ct_3DLineOptions.form" }
resource 'FOQ7' (21112, "ct_3DAreaOptions") { form "forms/ct_3DAreaOptions.form" }
# -- end of the 3D column, line and area charts' options dialogs --
# --- 3D surface, triangle and spike chart options (chart/engine/types3d)
resource 'FOQ7' (21113, "ct_3DSurfaceOptions") { form "forms/ct_3DSurfaceOptions.form" }
resource 'FOQ7' (21114, "ct_3DTriangleOptions") { form "forms/ct_3DTriangleOptions.form" }
resource 'FOQ7' (21115, "ct_3DSpikeOptions") { form "forms/ct_3DSpikeOptions.form" }
# --- end 3D surface, triangle and spike chart options
# --- pie: the pie and picture charts' options dialogs ---
resource 'FOQ7' (21104, "ct_PieOptions") { form "forms/ct_PieOptions.form" }
resource 'FOQ7' (21105, "ct_PictureChartOptions") { form "forms/ct_PictureChartOptions.form" }
# --- end pie ---

# --- protocol: the chart area's question before a modified document goes ---
resource 'FOQ7' (21116, "ct_SaveChanges") { form "forms/ct_SaveChanges.form" }
# --- end protocol ---

# --- xy: the XY chart's options dialog ---
resource 'FOQ7' (21106, "CT_XYOptions") { form "forms/CT_XYOptions.form" }
# --- end xy ---
