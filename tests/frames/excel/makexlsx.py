# Writes the template workbook the tests fill: a cover sheet (bold merged title, a wide
# column, a comment) and a data sheet (a filled header, a bold cell), cover active.
import sys

import openpyxl
from openpyxl.comments import Comment
from openpyxl.styles import Font, PatternFill

book = openpyxl.Workbook()
cover = book.active
cover.title = "Cover"
cover["A1"] = "表紙"
cover["A1"].font = Font(bold=True, size=16)
cover.merge_cells("A1:C1")
cover.column_dimensions["A"].width = 30
cover["A2"] = 42
cover["A2"].comment = Comment("note", "me")
cover.page_setup.orientation = "landscape"
data = book.create_sheet("Data")
data["A1"] = "header"
data["A1"].fill = PatternFill("solid", fgColor="FFFF00")
data["C4"].font = Font(bold=True)
data.row_dimensions[2].height = 30
book.active = 0
book.save(sys.argv[1])
