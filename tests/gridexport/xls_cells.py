"""Reads an .xls workbook with xlrd and prints what the grid export tests compare, as JSON:
the sheet names, the first sheet's cells row by row, whether each title cell is bold, and
the column widths in 1/256 of a character. xlrd's complaints about the file go to stderr."""

import json
import sys

import xlrd


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True, logfile=sys.stderr)
    sheet = book.sheet_by_index(0)

    def bold(row, col):
        xf = book.xf_list[sheet.cell_xf_index(row, col)]
        return bool(book.font_list[xf.font_index].bold)

    result = {
        "sheets": book.sheet_names(),
        "cells": [[sheet.cell_value(r, c) for c in range(sheet.ncols)]
                  for r in range(sheet.nrows)],
        "titlesBold": [bold(0, c) for c in range(sheet.ncols)] if sheet.nrows else [],
        "cellsBold": [bold(1, c) for c in range(sheet.ncols)] if sheet.nrows > 1 else [],
        "widths": [sheet.colinfo_map[c].width if c in sheet.colinfo_map else 0
                   for c in range(sheet.ncols)],
    }
    sys.stdout.reconfigure(encoding="utf-8")
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
