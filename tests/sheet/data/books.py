#!/usr/bin/python3
"""Makes the workbooks the sheet tests read, and reads back what the programs wrote.

    books.py make <folder>                      the test books, each as .xlsx and .xls
    books.py dump <book.xlsx> <out> <sheet> <cell>...
                                                per cell: "<cell>=<type>:<value>" and
                                                "<cell>.format=<number format>"
    books.py entries <book.xlsx> <out>          one line per zip entry: "<name> <sha256>"
    books.py toxls <book.xlsx> <book.xls>       a converter stand-in: values copied into .xls
    books.py office <folder> <name>             one book as offices and scripts make them, or a
                                                broken one (see OFFICE_BOOKS); "-office" books
                                                are saved by LibreOffice
    books.py calc <book.xlsx> <out>             "fullCalcOnLoad=<value>", "cached=<count of
                                                formula cells with a stored result>" and
                                                "calcChain=<mentions of the calculation chain>"
    books.py big <book.xlsx> <rows>             one sheet of many rows, written as a stream

Every book is made here from nothing; none is copied from anywhere.
"""

import datetime
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

import openpyxl
import xlwt
import xlwt.BIFFRecords

KANJI64 = "加" * 32  # 64 bytes in CP932

# Each book: sheets of (name, cells); a cell is (reference, value, number format or None).
# A value ("=", formula, cached) is a formula with the value a spreadsheet would have cached.
FORMATS_BOOK = [
    ("指示書1", [
        ("A1", 1234.5, "0.00"),
        ("A2", 1234567, "#,##0"),
        ("A3", 0.125, "0%"),
        ("A4", 3.7, "0"),
        ("A5", datetime.datetime(2026, 12, 13), "yyyy/m/d"),
        ("A6", datetime.time(0, 5, 30), "h:mm:ss"),
        ("A7", "0123", "@"),
        ("A8", True, None),
        ("A9", ("=", "A1*2", 2469.0), "0.0"),
        ("A10", KANJI64, None),
        ("A11", 1234567.891, None),
        ("A12", -1234.5, "#,##0.00;[Red]-#,##0.00"),
        ("A13", datetime.datetime(2026, 12, 13, 14, 5), 'yyyy"年"m"月"d"日" h:mm'),
        ("B1", "名称", None),
    ]),
    ("加工指示書", [
        ("A1", "二枚目", None),
    ]),
]

# An instruction sheet for Sheetreader: fixed cells in rows 1 and 2, header row 3, job rows
# from 4; a second sheet of the same name with a trailing blank; a third of another name.
READER_BOOK = [
    ("指示書1", [
        ("A1", "工番", None), ("B1", "PRJ-A", None), ("C1", "ワーク", None), ("D1", "WORK-7", None),
        ("B2", 10.5, None), ("C2", -20, None), ("D2", 30, None),
        ("A3", "No", None), ("B3", "プログラム", None), ("C3", "工具", None), ("D3", "径", None),
        ("A4", 1, None), ("B4", "O1001", None), ("C4", "EM", None), ("D4", 10, None),
        ("A5", "2", None), ("B5", "O1002,B", None), ("C5", "BALL", None), ("D5", 6.5, None),
        ("A6", "x", None), ("B6", "O1003", None),
        ("B7", "O1004", None),
        ("A8", 3, None), ("C8", "EM", None),
        ("A9", 4, None), ("B9", "行1\n行2", None), ("C9", "EM", None), ("D9", 8, None),
        ("A10", 5, None), ("B10", KANJI64, None), ("C10", "工" * 20, None), ("D10", "具" * 20, None),
        ("A303", 6, None), ("B303", "O-LAST", None),
        ("A304", 7, None), ("B304", "O-BEYOND", None),
    ]),
    ("指示書1 ", [
        ("A4", 9, None), ("B4", "O2001", None),
    ]),
    ("加工指示書", [
        ("A4", 1, None), ("B4", "O3001", None),
    ]),
]

# Home cells for Sheetreader: numbers in a fraction's format, exact (row 2: 0.5 shows " 1/2",
# 100.25 "100 1/4") and near (100.3 shows "100 2/7"), a negative one, fewer decimals than the
# number has, and a fraction typed as text.
HOME_BOOK = [
    ("指示書1", [
        ("B2", 0.5, "# ?/?"), ("C2", 100.25, "# ?/?"), ("D2", 100.3, "# ?/?"),
        ("B3", -0.375, "# ?/?"), ("C3", 12.3456, "0.0"), ("D3", "7 1/2", None),
    ]),
]

# Instruction sheets for Sheetwriter. Type 0: sheets named 指示書..., the NC program in column A
# (the first job row 8, so that the summary block fits above it). Type 1: the first sheet, the
# origin in G2, the NC program in column D.
WRITER_BOOK = [
    ("指示書1", [
        ("A1", "加工指示書", None), ("V7", "old", None),
        ("A8", "O1001.nc", None), ("B8", 3, None), ("O8", 10, None), ("P8", 20.5, None),
        ("Q8", -5, None), ("V8", "styled", "0.00"),
        ("A9", "1234", None), ("A10", " O100", None), ("A11", "加工O1.nc", None),
        ("A12", 12345, None), ("B12", 4, None),
    ]),
    ("加工指示書", [
        ("A3", "X0001.nc", None),
    ]),
    ("指示書2", [
        ("A3", "P2001.nc", None), ("B3", 7, None),
    ]),
]
TYPE1_BOOK = [
    ("加工", [
        ("G2", "(10.5, -20, 30)", None),
        ("D3", "N0001.nc", None), ("J3", 5, None), ("G3", "φ10", None),
        ("D4", "abc", None),
        ("D5", "N0002.nc", None), ("J5", 6, None),
    ]),
]


def excel_serial(value):
    base = datetime.datetime(1899, 12, 30)
    if isinstance(value, datetime.time):
        return (value.hour * 3600 + value.minute * 60 + value.second) / 86400.0
    return (value - base).total_seconds() / 86400.0


def make_xlsx(path, sheets, shared=True):
    book = openpyxl.Workbook()
    book.remove(book.active)
    cached = {}
    for index, (name, cells) in enumerate(sheets):
        sheet = book.create_sheet(name)
        for ref, value, number_format in cells:
            if isinstance(value, tuple):
                cached[(index + 1, ref)] = value[2]
                value = "=" + value[1]
            sheet[ref] = value
            if number_format:
                sheet[ref].number_format = number_format
    book.save(path)
    if cached:
        add_cached_values(path, cached)
    if shared:
        share_strings(path)


def add_cached_values(path, cached):
    """openpyxl writes formulas without the value a spreadsheet caches; put it in."""
    with zipfile.ZipFile(path) as source:
        entries = [(info, source.read(info.filename)) for info in source.infolist()]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
        for info, data in entries:
            match = re.fullmatch(r"xl/worksheets/sheet(\d+)\.xml", info.filename)
            if match:
                text = data.decode("utf-8")
                for (sheet, ref), value in cached.items():
                    if sheet != int(match.group(1)):
                        continue
                    text = re.sub(r'(<c r="%s"[^>]*>)<f>([^<]*)</f><v\s*/?>(</v>)?' % ref,
                                  r"\1<f>\2</f><v>%r</v>" % value, text)
                    text = re.sub(r'(<c r="%s"[^>]*>)<f>([^<]*)</f>(?!<v>)' % ref,
                                  r"\1<f>\2</f><v>%r</v>" % value, text)
                data = text.encode("utf-8")
            target.writestr(info, data)


def share_strings(path):
    """Moves the inline strings openpyxl writes into a shared-string table, as spreadsheets
    store them."""
    with zipfile.ZipFile(path) as source:
        entries = [(info, source.read(info.filename)) for info in source.infolist()]
    strings = []

    def shared(match):
        strings.append(match.group(2))
        return '%s t="s"><v>%d</v></c>' % (match.group(1), len(strings) - 1)

    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
        for info, data in entries:
            text = data.decode("utf-8")
            if re.fullmatch(r"xl/worksheets/sheet\d+\.xml", info.filename):
                text = re.sub(r'(<c r="[A-Z]+\d+"[^>]*?) t="inlineStr"><is>(<t>[^<]*</t>)</is></c>',
                              shared, text)
            elif info.filename == "[Content_Types].xml":
                text = text.replace("</Types>", '<Override PartName="/xl/sharedStrings.xml" '
                                    'ContentType="application/vnd.openxmlformats-officedocument.'
                                    'spreadsheetml.sharedStrings+xml"/></Types>')
            elif info.filename == "xl/_rels/workbook.xml.rels":
                text = text.replace("</Relationships>", '<Relationship Id="rIdShared" '
                                    'Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                                    'relationships/sharedStrings" Target="sharedStrings.xml"/>'
                                    "</Relationships>")
            target.writestr(info, text.encode("utf-8"))
        items = "".join("<si>%s</si>" % t for t in strings)
        target.writestr("xl/sharedStrings.xml",
                        '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                        'count="%d" uniqueCount="%d">%s</sst>' % (len(strings), len(strings), items))


def make_xls(path, sheets):
    cached = {}
    original = xlwt.BIFFRecords.FormulaRecord.__init__

    def with_cached_value(self, row, col, xf_index, rpn, calc_flags=0):
        original(self, row, col, xf_index, rpn, calc_flags)
        if (row, col) in cached:
            data = bytearray(self._rec_data)
            data[6:14] = struct.pack("<d", cached[(row, col)])
            self._rec_data = bytes(data)

    xlwt.BIFFRecords.FormulaRecord.__init__ = with_cached_value
    book = xlwt.Workbook(encoding="utf-8")
    for name, cells in sheets:
        sheet = book.add_sheet(name)
        for ref, value, number_format in cells:
            row, col = split_ref(ref)
            style = xlwt.XFStyle()
            if number_format:
                style.num_format_str = number_format
            if isinstance(value, tuple):
                cached[(row, col)] = value[2]
                value = xlwt.Formula(value[1])
            elif isinstance(value, (datetime.datetime, datetime.time)):
                value = excel_serial(value)
            sheet.write(row, col, value, style)
    book.save(path)
    xlwt.BIFFRecords.FormulaRecord.__init__ = original


def split_ref(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    col = 0
    for letter in letters:
        col = col * 26 + ord(letter) - ord("A") + 1
    return int(ref[len(letters):]) - 1, col - 1


def describe(value):
    if value is None:
        return "none:"
    if isinstance(value, bool):
        return "bool:%s" % value
    if isinstance(value, (int, float)):
        return "number:%r" % float(value)
    if isinstance(value, datetime.datetime):
        return "date:%s" % value.isoformat()
    return "text:%s" % value


def dump(path, out, sheet_name, refs):
    book = openpyxl.load_workbook(path)
    sheet = book[sheet_name]
    with open(out, "w", encoding="utf-8") as f:
        for ref in refs:
            f.write("%s=%s\n" % (ref, describe(sheet[ref].value)))
            f.write("%s.format=%s\n" % (ref, sheet[ref].number_format))
        f.write("sheets=%s\n" % ",".join(book.sheetnames))


def entries(path, out):
    with zipfile.ZipFile(path) as book, open(out, "w", encoding="utf-8") as f:
        for info in book.infolist():
            f.write("%s %s\n" % (info.filename, hashlib.sha256(book.read(info.filename)).hexdigest()))


def to_xls(source, target):
    book = openpyxl.load_workbook(source)
    out = xlwt.Workbook(encoding="utf-8")
    for sheet in book.worksheets:
        copy = out.add_sheet(sheet.title)
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is not None:
                    copy.write(cell.row - 1, cell.column - 1, cell.value)
    out.save(target)


def rewrite_parts(path, change):
    """Rewrites the book with change(name, data) -> data or None (left out) for every entry."""
    with zipfile.ZipFile(path) as source:
        entries = [(info, source.read(info.filename)) for info in source.infolist()]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
        for info, data in entries:
            data = change(info.filename, data)
            if data is not None:
                target.writestr(info, data)


def make_totals(path):
    """Totals over cells the write-back writes, in the sheet and on another sheet, with the
    calculation chain an office program keeps of them."""
    make_xlsx(path, [
        ("指示書1", [("A8", "O1001.nc", None), ("W8", 1.5, None), ("W9", 2.5, None),
                   ("W10", ("=", "SUM(W8:W9)", 4.0), None)]),
        ("集計", [("W10", ("=", "'指示書1'!W10*2", 8.0), None)]),
    ])

    def with_chain(name, data):
        # An office program's book is not marked for recalculation (openpyxl marks its own).
        if name == "xl/workbook.xml":
            return data.replace(b' fullCalcOnLoad="1"', b"")
        if name == "xl/_rels/workbook.xml.rels":
            return data.replace(b"</Relationships>", CHAIN_RELATIONSHIP + b"</Relationships>")
        if name == "[Content_Types].xml":
            return data.replace(b"</Types>", CHAIN_OVERRIDE + b"</Types>")
        return data

    rewrite_parts(path, with_chain)
    with zipfile.ZipFile(path, "a", zipfile.ZIP_DEFLATED) as target:
        target.writestr("xl/calcChain.xml",
                        '<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/'
                        'main"><c r="W10" i="1"/><c r="W10" i="2"/></calcChain>')


CHAIN_RELATIONSHIP = (b'<Relationship Id="rIdChain" Type="http://schemas.openxmlformats.org/'
                      b'officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/>')
CHAIN_OVERRIDE = (b'<Override PartName="/xl/calcChain.xml" ContentType="application/'
                  b'vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>')


def make_noresult(path):
    """Formulas as a script library writes them: no stored results."""
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "指示書1"
    sheet["A2"], sheet["B2"] = "O100", "EM"
    sheet["C2"], sheet["D2"] = '=A2&"-"&B2', "=LEN(A2)*2"
    book.create_sheet("工具")["C2"] = "='指示書1'!C2&\"!\""
    book.save(path)


# A Japanese date format and a duration of a day and a half.
DATES_BOOK = [("指示書1", [("A2", datetime.datetime(2026, 12, 13), "[$-411]yyyy/mm/dd\\(ddd\\)"),
                          ("B2", 1.5, "[h]:mm")])]


# Cells as an office shows them: fractions and Japanese era dates through their formats (column
# A and B, rows 2 to 5), and shared strings holding the escapes an office writes for characters a
# part cannot hold: a carriage return, and an underscore that would begin an escape (row 6).
DISPLAY_BOOK = [("指示書1", [
    ("A2", 1.5, "# ?/?"), ("B2", datetime.datetime(2026, 12, 13), '[$-411]ggge"年"m"月"d"日"'),
    ("A3", 1.333, "# ??/??"), ("B3", datetime.datetime(2019, 4, 30), '[$-411]ggge"年"m"月"d"日"'),
    ("A4", 1.5, "?/?"), ("B4", datetime.datetime(1989, 1, 7), "[$-411]g ee"),
    ("A5", 2.5, "# ?/8"), ("B5", datetime.datetime(1912, 7, 30), "[$-411]ggge"),
    ("A6", "ESCAPED-RETURN", None), ("B6", "ESCAPED-UNDERSCORE", None),
])]


def make_display(path):
    make_xlsx(path, DISPLAY_BOOK)
    rewrite_parts(path, lambda name, data: data.replace(
        b"ESCAPED-RETURN", "行1_x000D_\n行2".encode("utf-8")).replace(
        b"ESCAPED-UNDERSCORE", b"O1_x005F_x000D_.nc") if name == "xl/sharedStrings.xml" else data)


def make_unwritable(path):
    """A program name holding a character that CP932 lacks (U+20BB7), written as the escapes of
    its two UTF-16 halves."""
    make_xlsx(path, [("指示書1", [("A2", "ESCAPED-PAIR", None), ("B2", "EM", None)])])
    rewrite_parts(path, lambda name, data: data.replace(b"ESCAPED-PAIR", b"O_xD842__xDFB7_1.nc")
                  if name == "xl/sharedStrings.xml" else data)


def make_longpieces(path):
    """A sheet part of 34 MB that an office reads, whose pieces are long: 17 MB of blanks between
    two of its elements, and a data validation over two million scattered cells whose list of
    cells, one attribute, takes 19 MB."""
    make_xlsx(path, [("指示書1", [("A8", "O1001.nc", None), ("W8", 1.5, None)])])
    cells = " ".join("%s%d" % (column, row) for column in "CDEF" for row in range(1, 1048576, 2))
    validation = ('<dataValidations count="1"><dataValidation type="whole" allowBlank="1" '
                  'sqref="%s"><formula1>0</formula1></dataValidation></dataValidations>' % cells)
    rewrite_parts(path, lambda name, data: data.replace(
        b"</sheetData>", b"</sheetData>" + b" " * (17 << 20) + validation.encode("utf-8"))
        if name == "xl/worksheets/sheet1.xml" else data)


def make_brokenstrings(path):
    make_xlsx(path, READER_BOOK)
    rewrite_parts(path, lambda name, data: data[:len(data) // 2]
                  if name == "xl/sharedStrings.xml" else data)


def make_phonetic(path):
    """Texts with their readings, as a Japanese spreadsheet keeps them: a shared string of two
    runs and an inline string, each with a phonetic run that is not part of the text."""
    make_xlsx(path, [("指示書1", [("A2", "O1001.nc", None), ("B2", "工具", None)])])

    def with_readings(name, data):
        text = data.decode("utf-8")
        if name == "xl/sharedStrings.xml":
            text = text.replace("<si><t>O1001.nc</t></si>",
                                '<si><r><t>O10</t></r><r><rPr><b/></rPr><t>01.nc</t></r>'
                                '<rPh sb="0" eb="3"><t>オー</t></rPh>'
                                '<phoneticPr fontId="1" type="noConversion"/></si>')
        elif name == "xl/worksheets/sheet1.xml":
            text = re.sub(r'<c r="B2"([^>]*) t="s"><v>1</v></c>',
                          r'<c r="B2"\1 t="inlineStr"><is><t>工具</t><rPh sb="0" eb="2">'
                          r'<t>コウグ</t></rPh><phoneticPr fontId="1"/></is></c>', text)
        return text.encode("utf-8")

    rewrite_parts(path, with_readings)


def make_outside(path):
    """A sheet relation that points outside the book."""
    make_xlsx(path, READER_BOOK)
    rewrite_parts(path, lambda name, data: data.replace(b"worksheets/sheet1.xml",
                                                        b"../../etc/passwd")
                  if name == "xl/_rels/workbook.xml.rels" else data)


def make_bomb(path):
    """A sheet part that unpacks to 500 MB of blanks (half a megabyte packed)."""
    make_xlsx(path, [("指示書1", [("A1", 1, None)])])
    rewrite_parts(path, lambda name, data: None if name == "xl/worksheets/sheet1.xml" else data)
    blank = b" " * (1 << 20)
    with zipfile.ZipFile(path, "a", zipfile.ZIP_DEFLATED) as target:
        with target.open("xl/worksheets/sheet1.xml", "w") as part:
            part.write(b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
                       b'2006/main"><sheetData>')
            for _ in range(500):
                part.write(blank)
            part.write(b"</sheetData></worksheet>")


def make_brokensheet(path):
    """A sheet part whose end tag does not match its start tag."""
    make_xlsx(path, [("指示書1", [("A8", "O1001.nc", None), ("W8", 1.5, None)])])
    rewrite_parts(path, lambda name, data: data.replace(b"</sheetData>", b"</sheetdata>")
                  if name == "xl/worksheets/sheet1.xml" else data)


def replace_sheet(path, xml):
    make_xlsx(path, [("指示書1", [("A1", 1, None)])])
    rewrite_parts(path, lambda name, data: xml.encode("utf-8")
                  if name == "xl/worksheets/sheet1.xml" else data)


# A sheet part as other writers make them: prefixed names, single quotes, a comment, references
# in text, CDATA, and a row and a cell that do not say where they stand.
UNUSUAL_SHEET = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
    "<!-- made by hand --><x:dimension ref='A8:W9'/><x:sheetData>"
    "<x:row r='8' spans='1:23'><x:c r='A8' t='inlineStr'><x:is><x:t>O1001.nc &amp; &#x41;</x:t>"
    '</x:is></x:c><x:c r="W8"><x:v>1.5</x:v></x:c></x:row>'
    '<x:row><x:c t="inlineStr"><x:is><x:t><![CDATA[<O1002>]]></x:t></x:is></x:c></x:row>'
    "</x:sheetData></x:worksheet>")

EMPTY_SHEET = ('<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
               "<sheetData/></worksheet>")


def many_texts(n):
    """Job name and tool of row n of texts.xls: a Japanese text (16-bit characters) and a Latin
    one (8-bit characters) of changing lengths, so that texts cross the continuation records of
    the shared-text table at every kind of place."""
    return "工程%d" % n + "加" * (n % 50), "T%04d" % n + "x" * (n * 7 % 150)


def make_texts(path):
    make_xls(path, [("指示書1", [(ref % (n + 1), text, None)
                                 for n in range(1, 601)
                                 for ref, text in zip(("A%d", "B%d"), many_texts(n))])])


def biff5_record(kind, data):
    return struct.pack("<HH", kind, len(data)) + data


def biff5_text(text, count_format):
    data = text.encode("cp932")
    return struct.pack(count_format, len(data)) + data


def make_biff5(path):
    """A book as spreadsheets before 1997 saved it (BIFF5, the stream "Book"): texts in the
    book's code page, CP932, a number with a format of the book's own, and a chart sheet, which
    is no worksheet."""
    def sheet(cells):
        return (biff5_record(0x0809, struct.pack("<HHHH", 0x0500, 0x0010, 0, 0)) + cells +
                biff5_record(0x000A, b""))
    first = sheet(biff5_record(0x0204, struct.pack("<HHH", 1, 0, 0) + biff5_text("加工ＡＢ", "<H")) +
                  biff5_record(0x0203, struct.pack("<HHHd", 1, 1, 1, 12.5)))
    second = sheet(biff5_record(0x0204, struct.pack("<HHH", 3, 0, 0) + biff5_text("二枚目", "<H")))
    names = [("指示書1", 0, first), ("グラフ", 2, b""), ("加工", 0, second)]

    def globals_part(offsets):
        records = [biff5_record(0x0809, struct.pack("<HHHH", 0x0500, 0x0005, 0, 0)),
                   biff5_record(0x0042, struct.pack("<H", 932)),
                   biff5_record(0x041E, struct.pack("<H", 164) + biff5_text("0.00", "<B")),
                   biff5_record(0x00E0, struct.pack("<HH", 0, 0) + bytes(12)),
                   biff5_record(0x00E0, struct.pack("<HH", 0, 164) + bytes(12))]
        for (name, kind, _), offset in zip(names, offsets):
            records.append(biff5_record(0x0085, struct.pack("<IBB", offset, 0, kind) +
                                        biff5_text(name, "<B")))
        return b"".join(records) + biff5_record(0x000A, b"")

    size = len(globals_part([0] * len(names)))
    offsets = []
    for _, _, part in names:
        offsets.append(size)
        size += len(part)
    stream = globals_part(offsets) + b"".join(part for _, _, part in names)
    # Past the mini-stream cut-off, so that the stream lies in sectors of its own.
    stream += bytes(max(0, 4096 - len(stream)))
    write_bytes(path, compound_document("Book", stream))


def compound_document(name, stream):
    """A compound document of one stream in 512-byte sectors: the allocation table in sector 0,
    the stream from sector 1 on, the directory after it."""
    sectors = (len(stream) + 511) // 512
    directory = 1 + sectors
    end, free = 0xFFFFFFFE, 0xFFFFFFFF
    fat = [0xFFFFFFFD] + list(range(2, directory)) + [end, end]
    fat += [free] * (128 - len(fat))
    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(16) +
              struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + bytes(6) +
              struct.pack("<IIIIIIIII", 0, 1, directory, 0, 4096, end, 0, end, 0) +
              struct.pack("<I", 0) + struct.pack("<I", free) * 108)

    def entry(entry_name, kind, child, start, length):
        encoded = (entry_name + "\0").encode("utf-16-le")
        return (encoded + bytes(64 - len(encoded)) + struct.pack("<HBB", len(encoded), kind, 1) +
                struct.pack("<III", free, free, child) + bytes(16 + 4 + 16) +
                struct.pack("<III", start, length, 0))
    entries = entry("Root Entry", 5, 1, end, 0) + entry(name, 2, free, 1, len(stream))
    return (header + struct.pack("<128I", *fat) + stream + bytes(sectors * 512 - len(stream)) +
            entries + bytes(512 - len(entries)))


def by_office(path, make):
    """The book make() writes, saved again by LibreOffice in the format of the path's
    extension, as an office hands its books on."""
    with tempfile.TemporaryDirectory() as folder:
        stem, extension = os.path.splitext(os.path.basename(path))
        source = os.path.join(folder, stem + ".xlsx")
        make(source)
        subprocess.run([shutil.which("soffice"), "-env:UserInstallation=file://" + folder +
                        "/profile", "--headless", "--convert-to", extension[1:], "--outdir",
                        folder + "/out", source], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
        shutil.move(os.path.join(folder, "out", stem + extension), path)


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


OFFICE_BOOKS = {
    "totals.xlsx": make_totals,
    "totals-office.xlsx": lambda path: by_office(path, make_totals),
    "dates-office.xls": lambda path: by_office(path, lambda source: make_xlsx(source, DATES_BOOK)),
    "noresult.xlsx": make_noresult,
    "dates.xlsx": lambda path: make_xlsx(path, DATES_BOOK),
    "dates.xls": lambda path: make_xls(path, DATES_BOOK),
    "brokenstrings.xlsx": make_brokenstrings,
    "outside.xlsx": make_outside,
    "phonetic.xlsx": make_phonetic,
    "bomb.xlsx": make_bomb,
    "brokensheet.xlsx": make_brokensheet,
    "badreference.xlsx": lambda path: replace_sheet(path, UNUSUAL_SHEET.replace("&amp;", "&nbsp;")),
    "unusual.xlsx": lambda path: replace_sheet(path, UNUSUAL_SHEET),
    "emptysheet.xlsx": lambda path: replace_sheet(path, EMPTY_SHEET),
    "longpieces.xlsx": make_longpieces,
    "display.xlsx": make_display,
    "unwritable.xlsx": make_unwritable,
    "plain.xlsx": lambda path: make_xlsx(path, TYPE1_BOOK),  # no sheet named 指示書...
    "text.xlsx": lambda path: write_bytes(path, b"PROJECT,a\r\n"),
    "texts.xls": make_texts,
    "biff5.xls": make_biff5,
    "noworkbook.xls": lambda path: write_bytes(path, compound_document("Contents", bytes(4096))),
    "broken.xlsx": lambda path: write_bytes(path, b"PK\x03\x04" + b"\x00" * 60),
}


def calc(path, out):
    count = 0
    full = ""
    chain = 0  # the calculation chain's part, relationship and content type
    with zipfile.ZipFile(path) as book:
        for name in book.namelist():
            text = book.read(name).decode("utf-8")
            chain += text.count("calcChain") if name != "xl/calcChain.xml" else 1
            if name == "xl/workbook.xml":
                match = re.search(r'fullCalcOnLoad="([^"]*)"', text)
                full = match.group(1) if match else ""
            elif name.startswith("xl/worksheets/"):
                count += len(re.findall(r"</f><v>", text))
    with open(out, "w", encoding="utf-8") as f:
        f.write("fullCalcOnLoad=%s\ncached=%d\ncalcChain=%d\n" % (full, count, chain))


def big(path, rows):
    """A sheet of many rows as a large book has them: numbers, texts of the shared table and
    inline texts, in 14 columns (about 450 bytes a row); written through a stream, never whole
    in memory."""
    make_xlsx(path, [("指示書1", [("A1", "No", None)])])
    rewrite_parts(path, lambda name, data: None if name == "xl/worksheets/sheet1.xml" else data)
    cells = ('<c r="B{r}" t="s"><v>0</v></c><c r="C{r}" t="inlineStr"><is><t>O{r:06d}.nc</t>'
             '</is></c><c r="D{r}" t="inlineStr"><is><t>EM-10</t></is></c><c r="E{r}" s="0">'
             '<v>12.25</v></c><c r="F{r}"><v>3.5</v></c><c r="G{r}"><v>1500</v></c>'
             '<c r="H{r}"><v>0.125</v></c><c r="I{r}"><v>-20</v></c><c r="J{r}"><v>5</v></c>'
             '<c r="K{r}" t="inlineStr"><is><t>工程</t></is></c><c r="L{r}"><v>0</v></c>'
             '<c r="M{r}"><v>100</v></c><c r="N{r}"><v>1</v></c>')
    with zipfile.ZipFile(path, "a", zipfile.ZIP_DEFLATED) as target:
        with target.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as part:
            part.write(b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
                       b'2006/main"><dimension ref="A1:N%d"/><sheetData>' % rows)
            chunk = []
            for r in range(1, rows + 1):
                chunk.append('<row r="%d"><c r="A%d"><v>%d</v></c>' % (r, r, r) +
                             cells.format(r=r) + "</row>")
                if len(chunk) == 10000:
                    part.write("".join(chunk).encode("utf-8"))
                    chunk = []
            part.write("".join(chunk).encode("utf-8"))
            part.write(b"</sheetData></worksheet>")


def main(args):
    if args[0] == "make":
        folder = args[1]
        make_xlsx(folder + "/formats.xlsx", FORMATS_BOOK)
        make_xls(folder + "/formats.xls", FORMATS_BOOK)
        make_xlsx(folder + "/reader.xlsx", READER_BOOK)
        make_xls(folder + "/reader.xls", READER_BOOK)
        make_xlsx(folder + "/writer.xlsx", WRITER_BOOK)
        make_xls(folder + "/writer.xls", WRITER_BOOK)
        make_xlsx(folder + "/type1.xlsx", TYPE1_BOOK)
        make_xlsx(folder + "/home.xlsx", HOME_BOOK)
        make_xls(folder + "/home.xls", HOME_BOOK)
        book1904 = openpyxl.Workbook()
        book1904.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
        book1904.active["A1"] = datetime.datetime(2026, 12, 13)
        book1904.active["A1"].number_format = "yyyy/m/d"
        book1904.save(folder + "/date1904.xlsx")
    elif args[0] == "dump":
        dump(args[1], args[2], args[3], args[4:])
    elif args[0] == "entries":
        entries(args[1], args[2])
    elif args[0] == "toxls":
        to_xls(args[1], args[2])
    elif args[0] == "office":
        OFFICE_BOOKS[args[2]](args[1] + "/" + args[2])
    elif args[0] == "calc":
        calc(args[1], args[2])
    elif args[0] == "big":
        big(args[1], int(args[2]))
    elif args[0] == "sheet":
        with open(args[2], encoding="utf-8") as f:
            replace_sheet(args[1], f.read())
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
