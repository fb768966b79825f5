# Prints what a workbook holds, as the tests compare it: every sheet's cells with their
# type, value and number format, column widths, the active sheet and its selection.
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": book.sheetnames, "active": book.active.title, "cells": {}, "widths": {},
       "selection": book.active.sheet_view.selection[0].activeCell if book.active.sheet_view.selection else "A1"}
for ws in book.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            v = c.value
            if c.data_type == "d":
                v = v.isoformat(sep=" ")
            elif c.data_type == "n":
                v = repr(v)
            cells[c.coordinate] = [c.data_type, str(v), c.number_format,
                                   bool(c.font.b)]
    out["cells"][ws.title] = cells
    out["widths"][ws.title] = {k: d.width for k, d in ws.column_dimensions.items() if d.width}
print(json.dumps(out, ensure_ascii=False))
