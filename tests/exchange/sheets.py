#!/usr/bin/env python3
"""Writes the spreadsheet fixtures of the exchange tests.

usage: sheets.py <fixture> <out-file>

The workbooks are written by openpyxl, as a teacher's spreadsheet program
would write them; the hostile ones are put together by hand where openpyxl
would refuse to write them.
"""
import io
import sys
import zipfile

HEADER = ["章节", "题型", "组号", "题干"] + [chr(ord("A") + i) for i in range(12)] + ["答案", "解析"]


def row(chapter, kind, group, stem, options=(), answer="", explain=None):
    cells = [chapter, kind, group, stem] + list(options) + [None] * (12 - len(options))
    return cells + [answer, explain]


def filled_template(out):
    from openpyxl import Workbook

    wb = Workbook()
    ws = wb.active
    ws.title = "题目"
    ws.append(HEADER)
    ws.append(row("药理学/导入章", "单选", None, "首选药物是", ["甲", "乙", "丙", "丁"], "B", "因为乙"))
    ws.append(row(None, "多选", None, "属于β内酰胺类的有", ["青霉素", "头孢", "红霉素"], "a,b"))
    ws.append(row(None, "配伍", 1, None, ["药A", "药B", "药C"]))
    ws.append(row(None, "配伍", 1, "第一问", answer="C"))
    ws.append(row(None, "配伍", 1, "第二问", answer="a"))
    ws.append(row(None, "共用题干", 2, "患者，男，65岁。"))
    ws.append(row(None, "共用题干", 2, "诊断是", ["甲", "乙"], "A", "解1"))
    ws.append(row(None, "案例", 3, "病例：妊娠12周。"))
    ws.append(row(None, "案例", 3, 42, [1.5, "x<y"], "AB"))
    # The chapter written once over every row, as teachers merge it.
    ws.merge_cells("A2:A10")
    # A formula; its cached value is put in afterwards (openpyxl keeps none).
    ws["R2"] = "=\"因为\"&\"乙\""
    wb.save(out)
    add_cached_value(out, "R2", "因为乙")


def add_cached_value(path, ref, value):
    with zipfile.ZipFile(path) as z:
        members = {n: z.read(n) for n in z.namelist()}
    sheet = members["xl/worksheets/sheet1.xml"].decode()
    start = sheet.index('<c r="%s"' % ref)
    end = sheet.index("</c>", start)
    cell = sheet[start:end]
    cell = cell.replace("<v></v>", "").replace("<v />", "")
    cell = cell.replace("<c r=\"%s\"" % ref, "<c r=\"%s\" t=\"str\"" % ref, 1) + "<v>%s</v>" % value
    sheet = sheet[:start] + cell + sheet[end:]
    members["xl/worksheets/sheet1.xml"] = sheet.encode()
    rewrite(path, members)


def rewrite(path, members):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members.items():
            z.writestr(name, data)


def formula_without_value(out):
    from openpyxl import Workbook
    wb = Workbook()
    ws = wb.active
    ws.append(HEADER)
    ws.append(row("药理学/导入章", "单选", None, "=1+1", ["甲", "乙"], "A"))
    wb.save(out)


def numbers(out):
    from openpyxl import Workbook
    wb = Workbook()
    ws = wb.active
    ws.append(HEADER)
    ws.append(row("药理学/导入章", "单选", None, 12345, [0.5, 2], "A"))
    ws.append(row("药理学/导入章", "单选", None, "答案是数字", ["甲", "乙"], 1))
    wb.save(out)


def formats(out):
    """Numbers typed into cells with formats, as a spreadsheet program saves
    them: the value as a number and the format in the styles."""
    import datetime
    from openpyxl import Workbook
    wb = Workbook()
    ws = wb.active
    ws.append(HEADER)
    values = [
        [(0.1, "0%"), (0.255, "0.0%"), (0.5, "0.00"), (1234.5, "#,##0.00")],
        [(datetime.time(1, 10), "h:mm"), (datetime.time(13, 30), "h:mm AM/PM"),
         (datetime.datetime(2024, 3, 5), "yyyy/m/d"), (datetime.datetime(2024, 3, 5), 'yyyy"年"m"月"d"日"')],
        [(-1234.5, "#,##0.00;(#,##0.00)"), (1.5, "# ?/?"), (12345, "0.00E+00"), (3, '"第"0"章"')],
    ]
    for n, options in enumerate(values):
        ws.append(row("药理学/格式章", "单选", None, "第%d题" % (n + 1), [v for v, _ in options], "A"))
        for cell, (_, fmt) in zip(ws[n + 2][4:8], options):
            cell.number_format = fmt
    wb.save(out)


def excel_formats(out, date1904=False):
    """The same sheet put together as a spreadsheet program on a Chinese
    system writes it: shared strings, cell styles (s="N") pointing into
    cellXfs, built-in format ids and custom ones from 176 on."""
    styles = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
              '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
              '<numFmts count="5"><numFmt numFmtId="176" formatCode="0.0%"/>'
              '<numFmt numFmtId="177" formatCode="[$-F400]h:mm:ss\ AM/PM"/>'
              '<numFmt numFmtId="178" formatCode="h:mm\ AM/PM;@"/>'
              '<numFmt numFmtId="179" formatCode="&quot;第&quot;0&quot;章&quot;"/>'
              '<numFmt numFmtId="180" formatCode="#,##0.00_);\(#,##0.00\)"/></numFmts>'
              '<fonts count="1"><font><sz val="11"/><name val="等线"/></font></fonts>'
              '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
              '<cellXfs count="12"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
              '<xf numFmtId="9" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
              '<xf numFmtId="176" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
              '<xf numFmtId="2" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
              '<xf numFmtId="4" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
              '<xf numFmtId="20" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
              '<xf numFmtId="178" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
              '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
              '<xf numFmtId="31" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
              '<xf numFmtId="180" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
              '<xf numFmtId="12" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
              '<xf numFmtId="11" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
              '<xf numFmtId="179" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
              '</cellXfs></styleSheet>')
    strings = HEADER + ["药理学/格式章", "单选", "第1题", "第2题", "第3题", "A"]
    index = {text: i for i, text in enumerate(strings)}
    shared = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
              '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">' % (len(strings), len(strings))
              + "".join("<si><t>%s</t></si>" % t for t in strings) + "</sst>")
    shift = 1462 if date1904 else 0  # the same day counted from 1904
    day = 45356 - shift
    numbers = [
        [(0.1, 1), (0.255, 2), (0.5, 3), (1234.5, 4)],
        [(0.0486111111111111, 5), (0.5625, 6), (day, 7), (day, 8)],
        [(-1234.5, 9), (1.5, 10), (12345, 11), (3, 12)],
    ]

    def text_cell(ref, text):
        return '<c r="%s" t="s"><v>%d</v></c>' % (ref, index[text])

    rows = ['<row r="1" spans="1:18">' + "".join(text_cell("%s1" % chr(ord("A") + i), h) for i, h in enumerate(HEADER)) + "</row>"]
    for n, options in enumerate(numbers):
        r = n + 2
        cells = [text_cell("A%d" % r, "药理学/格式章"), text_cell("B%d" % r, "单选"), text_cell("D%d" % r, "第%d题" % (n + 1))]
        cells += ['<c r="%s%d" s="%d"><v>%r</v></c>' % (chr(ord("E") + i), r, style, value) for i, (value, style) in enumerate(options)]
        cells.append(text_cell("Q%d" % r, "A"))
        rows.append('<row r="%d" spans="1:18">%s</row>' % (r, "".join(cells)))
    sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
             'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
             '<dimension ref="A1:R4"/><sheetData>' + "".join(rows) + "</sheetData></worksheet>")
    hand_made(out, sheet.encode(), shared.encode(), styles.encode(),
              b'<workbookPr date1904="1"/>' if date1904 else b'<workbookPr defaultThemeVersion="166925"/>')


def hand_made(out, sheet_xml, shared=None, styles=None, workbook_pr=b""):
    """A minimal workbook around a sheet written by hand."""
    rels = b''
    if shared is not None:
        rels = (b'<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                b'sharedStrings" Target="/xl/sharedStrings.xml"/>')
    if styles is not None:
        rels += (b'<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                 b'styles" Target="styles.xml"/>')
    members = {
        "[Content_Types].xml": b'<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
        "xl/workbook.xml": b'<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
        b'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">' + workbook_pr + b'<sheets>'
        b'<sheet name="s" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": b'<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        b'<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>' + rels +
        b'</Relationships>',
        "xl/worksheets/sheet1.xml": sheet_xml,
    }
    if shared is not None:
        members["xl/sharedStrings.xml"] = shared
    if styles is not None:
        members["xl/styles.xml"] = styles
    rewrite(out, members)


def inline_row(number, cells):
    out = ['<row r="%d">' % number]
    for i, text in enumerate(cells):
        out.append('<c r="%s%d" t="inlineStr"><is><t>%s</t></is></c>' % (chr(ord("A") + i), number, text))
    out.append("</row>")
    return "".join(out)


SHEET_HEAD = '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
SHEET_TAIL = "</sheetData></worksheet>"


def rich_text(out):
    """Shared strings of several runs, one with a phonetic guide; cells
    without references; a boolean and an error cell."""
    shared = ('<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
              '<si><r><t>属于</t></r><r><rPr><b/></rPr><t xml:space="preserve">β内酰胺类 </t></r>'
              '<rPh sb="0" eb="1"><t>ぞく</t></rPh><r><t>的有</t></r></si>'
              '<si><t>药理学/导入章</t></si></sst>').encode()
    sheet = (SHEET_HEAD + inline_row(1, HEADER) +
             '<row r="2"><c t="s"><v>1</v></c><c t="inlineStr"><is><t>多选</t></is></c><c/>'
             '<c t="s"><v>0</v></c><c t="b"><v>1</v></c><c t="e"><v>#N/A</v></c>'
             '<c t="inlineStr"><is><t>丙</t></is></c></row>' + SHEET_TAIL)
    hand_made(out, sheet.encode(), shared)


def references(out):
    """Cell attributes written with character references, as a writer that
    escapes every attribute may: the cells are where and what they say."""
    shared = ('<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
              '<si><t>药理学/导入章</t></si></sst>').encode()
    sheet = (SHEET_HEAD + inline_row(1, HEADER) +
             '<row r="&#50;"><c r="&#65;2" t="&#115;"><v>0</v></c>'
             '<c r="&#x42;&#50;" t="inline&#83;tr"><is><t>单选</t></is></c>'
             '<c r="E2" t="&#98;"><v>1</v></c></row>' + SHEET_TAIL)
    hand_made(out, sheet.encode(), shared)


def million_rows(out):
    parts = [SHEET_HEAD, inline_row(1, HEADER)]
    line = '<row r="%d"><c r="A%d" t="inlineStr"><is><t>x</t></is></c></row>'
    parts.extend(line % (n, n) for n in range(2, 1_000_002))
    parts.append(SHEET_TAIL)
    hand_made(out, "".join(parts).encode())


def big_cell(out):
    text = "药" * (10 * 1024 * 1024 // 3)
    sheet = SHEET_HEAD + inline_row(1, HEADER) + inline_row(2, ["药理学/导入章", "单选", "", text]) + SHEET_TAIL
    hand_made(out, sheet.encode())


def doctype(out):
    sheet = ('<?xml version="1.0"?><!DOCTYPE worksheet [<!ENTITY x SYSTEM "file:///etc/passwd">]>'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
             + inline_row(1, HEADER) + '<row r="2"><c r="A2" t="inlineStr"><is><t>&x;</t></is></c></row>' + SHEET_TAIL)
    hand_made(out, sheet.encode())


def bomb(out):
    # A workbook whose sheet unpacks from under a megabyte to 700 MB.
    hand_made(out, b"")
    with zipfile.ZipFile(out) as z:
        members = {n: z.read(n) for n in z.namelist() if n != "xl/worksheets/sheet1.xml"}
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members.items():
            z.writestr(name, data)
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
            chunk = b" " * (1 << 20)
            for _ in range(700):
                f.write(chunk)


def truncated(out):
    filled_template(out)
    with open(out, "rb") as f:
        data = f.read()
    with open(out, "wb") as f:
        f.write(data[: len(data) // 2])


def not_zip(out):
    with open(out, "w", encoding="utf-8") as f:
        f.write("章节,题型\n")


def dump(path, out):
    """Writes the first sheet of `path` as JSON rows, as openpyxl reads them."""
    import json
    from openpyxl import load_workbook
    ws = load_workbook(path).worksheets[0]
    rows = [[("" if c.value is None else str(c.value)) for c in row] for row in ws.iter_rows()]
    with open(out, "w", encoding="utf-8") as f:
        json.dump({"title": ws.title, "frozen": ws.freeze_panes, "rows": rows}, f, ensure_ascii=False)


FIXTURES = {
    "filled": filled_template,
    "formula": formula_without_value,
    "numbers": numbers,
    "formats": formats,
    "excelformats": excel_formats,
    "excelformats1904": lambda out: excel_formats(out, date1904=True),
    "richtext": rich_text,
    "references": references,
    "million": million_rows,
    "bigcell": big_cell,
    "doctype": doctype,
    "bomb": bomb,
    "truncated": truncated,
    "notzip": not_zip,
}

if __name__ == "__main__":
    if sys.argv[1] == "dump":
        dump(sys.argv[2], sys.argv[3])
    else:
        FIXTURES[sys.argv[1]](sys.argv[2])
