#!/usr/bin/env python3
"""Writes a small BIFF8 workbook (.xls) from a ";"-separated CSV file.

A compound document holding one "Workbook" stream: the globals (code page, date system,
formats, cell formats, one sheet, the shared strings) and the sheet's cells. Numbers become
NUMBER cells, dd/mm/yyyy values date-formatted numbers (the first date column with the built-in
format 14, later ones with the custom "dd/mm/yyyy"), TRUE/FALSE boolean cells, the rest shared
strings.

    make_xls.py input.csv output.xls [--1904] [--encrypted]

--encrypted adds a FILEPASS record, the mark of a password-protected workbook.
"""
import csv
import datetime
import re
import struct
import sys

END_OF_CHAIN, FAT_SECTOR, FREE, NO_STREAM = 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF, 0xFFFFFFFF


def record(kind, data=b""):
    return struct.pack("<HH", kind, len(data)) + data


def unicode_string(text, length_bytes=2):
    raw = text.encode("utf-16-le")
    head = struct.pack("<H" if length_bytes == 2 else "<B", len(text))
    return head + b"\x01" + raw


def serial(date, date1904):
    epoch = datetime.date(1904, 1, 1) if date1904 else datetime.date(1899, 12, 30)
    return float((date - epoch).days)


def workbook_stream(rows, date1904, encrypted):
    strings, index = [], {}
    cells = []  # (row, col, kind, value)
    date_columns = []
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value == "":
                continue
            if r > 0 and re.fullmatch(r"\d{2}/\d{2}/\d{4}", value):
                d, m, y = map(int, value.split("/"))
                if c not in date_columns:
                    date_columns.append(c)
                xf = 1 if date_columns.index(c) == 0 else 2
                cells.append((r, c, "number", serial(datetime.date(y, m, d), date1904), xf))
            elif r > 0 and re.fullmatch(r"-?\d+(\.\d+)?", value):
                cells.append((r, c, "number", float(value), 0))
            elif r > 0 and value in ("TRUE", "FALSE"):
                cells.append((r, c, "bool", 1 if value == "TRUE" else 0, 0))
            else:
                if value not in index:
                    index[value] = len(strings)
                    strings.append(value)
                cells.append((r, c, "string", index[value], 0))

    bof = lambda kind: record(0x0809, struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0, 6))
    globals_ = bof(0x0005)
    if encrypted:
        globals_ += record(0x002F, struct.pack("<HHH", 1, 1, 1) + b"\x11" * 48)
    globals_ += record(0x0042, struct.pack("<H", 1200))
    globals_ += record(0x0022, struct.pack("<H", 1 if date1904 else 0))
    globals_ += record(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0)
                       + struct.pack("<B", 5) + b"\x00" + b"Arial")
    globals_ += record(0x041E, struct.pack("<H", 164) + unicode_string("dd/mm/yyyy"))
    for fmt in (0, 14, 164):
        globals_ += record(0x00E0, struct.pack("<HHH", 0, fmt, 0x0001) + b"\x00" * 14)
    sheet_name = unicode_string("Empregados", 1)
    boundsheet_size = 4 + 6 + len(sheet_name)
    sst = struct.pack("<II", len(strings), len(strings))
    for s in strings:
        sst += unicode_string(s)
    tail = record(0x00FC, sst) + record(0x000A)
    sheet_offset = len(globals_) + boundsheet_size + len(tail)
    globals_ += record(0x0085, struct.pack("<IBB", sheet_offset, 0, 0) + sheet_name) + tail

    last_row = max(c[0] for c in cells)
    last_col = max(c[1] for c in cells)
    sheet = bof(0x0010)
    sheet += record(0x0200, struct.pack("<IIHHH", 0, last_row + 1, 0, last_col + 1, 0))
    for r, c, kind, value, xf in cells:
        if kind == "string":
            sheet += record(0x00FD, struct.pack("<HHHI", r, c, xf, value))
        elif kind == "number":
            sheet += record(0x0203, struct.pack("<HHHd", r, c, xf, value))
        else:
            sheet += record(0x0205, struct.pack("<HHHBB", r, c, xf, value, 0))
    # Streams of up to 4096 bytes would live in the mini stream; a record the readers skip keeps
    # this one in ordinary sectors (inside the sheet: after its EOF only a BOF may follow).
    short = 4200 - (len(globals_) + len(sheet) + 4 + 4)
    if short > 0:
        sheet += record(0x00EF, b"\x00" * short)
    sheet += record(0x000A)
    return globals_ + sheet


def compound_document(stream):
    sectors = (len(stream) + 511) // 512
    data = stream + b"\x00" * (sectors * 512 - len(stream))
    directory_sector = 1 + sectors
    fat = [FAT_SECTOR] + [i + 2 for i in range(sectors - 1)] + [END_OF_CHAIN, END_OF_CHAIN]
    fat += [FREE] * (128 - len(fat))

    def entry(name, kind, child, start, size):
        raw = name.encode("utf-16-le") + b"\x00\x00" if name else b""
        return (raw.ljust(64, b"\x00") + struct.pack("<HBB", len(raw), kind, 1)
                + struct.pack("<III", NO_STREAM, NO_STREAM, child) + b"\x00" * 16
                + struct.pack("<I", 0) + b"\x00" * 16 + struct.pack("<IIi", start, size, 0))

    directory = (entry("Root Entry", 5, 1, END_OF_CHAIN, 0) + entry("Workbook", 2, NO_STREAM, 1, len(stream))
                 + entry("", 0, NO_STREAM, 0, 0) * 2)
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\x00" * 16
    header += struct.pack("<HHHHH", 0x003E, 0x0003, 0xFFFE, 9, 6) + b"\x00" * 6
    header += struct.pack("<IIIIIIII", 0, 1, directory_sector, 0, 4096, END_OF_CHAIN, 0, END_OF_CHAIN)
    header += struct.pack("<I", 0) + struct.pack("<I", 0)  # DIFAT count, first FAT sector
    header += struct.pack("<108I", *([FREE] * 108))
    return header + struct.pack("<128I", *fat) + data + directory


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    with open(args[0], encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f, delimiter=";"))
    stream = workbook_stream(rows, "--1904" in sys.argv, "--encrypted" in sys.argv)
    with open(args[1], "wb") as f:
        f.write(compound_document(stream))


if __name__ == "__main__":
    main()
