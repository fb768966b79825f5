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

if len(sys.argv) > 2 and sys.argv[2] == "report":
    # The definition report's form: a title row, a two-row block from row 3 with its
    # labels and a bordered cell, and a footer below it.
    from openpyxl.styles import Border, Side
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = "定義書"
    ws["A1"] = "テーブル"
    ws["A3"] = "列"
    ws["A4"] = "型"
    ws["B3"].border = Border(bottom=Side(style="thin"))
    ws["A6"] = "以上"
    book.save(sys.argv[1])
