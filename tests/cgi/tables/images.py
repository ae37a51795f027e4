"""Images: the image table and the gd drawing functions, checked in the GIF files the rules saved.

Each picture a rule program must have saved is stated by drawing it with the
same gd calls (gifimage.Drawing), and the saved file is decoded by gd again;
the cases also check some pixels, colours and text cells on their own.
"""

import math
import os

from cgicase import (linked_hard_to, linked_to, made_fifo, made_fifo_with_reader, made_read_only, reader_got_nothing,
                     still_fifo, title_head)
from enginetext import halted, not_text_message
from gifimage import Drawing, Picture, decode, font_cell, read, same_picture
from pagecase import one_rule, rule_case


def rules(*calls):
    """The text of a rule file whose one rule makes the calls in order, one a line."""
    return one_rule(*calls, separator="\n  ")


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def show(call):
    """A call whose result is written into the page, followed by a line end."""
    return "(printout wclips %s crlf)" % call


def size_is(width, height):
    def check(path):
        got = read(path)
        if got is None:
            return "not a GIF that gd reads"
        if (got.width, got.height) != (width, height):
            return "size %dx%d, expected %dx%d" % (got.width, got.height, width, height)
        return None
    return check


def all_of(*checks):
    def check(path):
        for one in checks:
            message = one(path)
            if message:
                return message
        return None
    return check


def pixels_are(expected):
    """Checks of single pixels, made without gd's drawing: {(x, y): (r, g, b)}."""
    def check(path):
        got = read(path)
        wrong = {point: got.colour(*point) for point, colour in expected.items() if got.colour(*point) != colour}
        return "pixels %r, expected %r" % (wrong, {p: expected[p] for p in wrong}) if wrong else None
    return check


WHITE, BLACK, RED, GREEN, BLUE = (255, 255, 255), (0, 0, 0), (255, 0, 0), (0, 128, 0), (0, 0, 255)
YELLOW, CYAN = (255, 255, 0), (0, 255, 255)
TEXT_COLOURS = [(200, 0, 200), (100, 50, 0), (0, 100, 100), (90, 90, 90), (150, 150, 0)]

# ---------------------------------------------------------------------------------------------------------
# Every primitive on one image: pixel, line, outline, filled and tiled polygon, arc, text in the five fonts.

TEXT = "Kg%d"  # a text with a format directive in it is drawn as it stands
TEXT_AT = [(2, 34), (2, 44), (2, 59), (2, 74), (2, 92)]  # font sizes 1 to 5


def primitives_drawing():
    d = Drawing(120, 110)
    for rgb in [WHITE, BLACK, RED, GREEN, BLUE] + TEXT_COLOURS:
        d.color(*rgb)
    tile = Drawing(2, 2)
    tile.color(*YELLOW)
    tile.color(*CYAN)
    tile.pixel(1, 0, 1).pixel(0, 1, 1)
    d.pixel(0, 0, 1)
    d.line(2, 2, 30, 10, 2)
    d.polygon(1, [(34, 2), (60, 2), (47, 14)])
    d.filled_polygon(3, [(2, 14), (20, 14), (11, 26)])
    d.arc(45, 30, 20, 14, 0, 270, 4)
    d.tiled_polygon(tile, [(64, 2), (90, 2), (90, 20), (64, 20)])
    for size, (x, y) in enumerate(TEXT_AT, 1):
        d.string(size, x, y, TEXT, 4 + size)
    return d.picture()


PRIMITIVES = primitives_drawing()


def text_in_cells(path):
    """Each font's text lies inside its character cells, taken from gd's font data."""
    got = read(path)
    for size, (x, y) in enumerate(TEXT_AT, 1):
        width, height = font_cell(size)
        box = got.box(4 + size)
        cells = (x, y, x + len(TEXT) * width - 1, y + height - 1)
        if box is None or not (cells[0] <= box[0] and cells[1] <= box[1] and box[2] <= cells[2]
                               and box[3] <= cells[3]):
            return "text of font %d in %r, outside its cells %r" % (size, box, cells)
        if box[2] - box[0] < (len(TEXT) - 1) * width:
            return "text of font %d in %r, narrower than its cells %r" % (size, box, cells)
    return None


PRIMITIVE_CALLS = (
    ["(BeginImage 120 110 pic)"]
    + ["(MakeColor pic %d %d %d)" % rgb for rgb in [WHITE, BLACK, RED, GREEN, BLUE] + TEXT_COLOURS]
    + ["(BeginImage 2 2 tile)", "(MakeColor tile 255 255 0)", "(MakeColor tile 0 255 255)",
       "(ColorPixel tile 1 0 1)", "(ColorPixel tile 0 1 1)",
       "(ColorPixel pic 0 0 1)",
       "(DrawLine pic 2 2 30 10 2)",
       "(DrawPoly pic 1 34 2 60 2 47 14)",
       "(DrawFilledPoly pic 3 2 14 20 14 11 26)",
       "(DrawArc pic 45 30 20 14 0 270 4)",
       "(DrawTiledPoly pic tile 64 2 90 2 90 20 64 20)"]
    + ["(DrawString pic %d %d %d %s %d)" % (size, x, y, quoted(TEXT), 4 + size)
       for size, (x, y) in enumerate(TEXT_AT, 1)]
    + ['(DrawString pic 0 60 40 "zero" 1)', '(DrawString pic 6 60 40 "six" 1)',
       show("(GetColorIndex pic 2 2) \" \" (GetRed pic 2 2) \" \" (GetGreen pic 11 18) \" \" "
            "(GetBlue pic 55 30) \" \" (GetColorIndex pic 500 -3)"),
       '(SaveImage "pic.gif" pic)']
)

# ---------------------------------------------------------------------------------------------------------
# A GIF file loaded, read back, one pixel changed and saved.

FIXTURE_PALETTE = [(10, 20, 30), (200, 100, 50), (0, 0, 0), (255, 255, 255)]


def fixture_gif():
    d = Drawing(8, 6)
    for rgb in FIXTURE_PALETTE:
        d.color(*rgb)
    for y in range(6):
        for x in range(8):
            d.pixel(x, y, (x + y) % 4)
    return d.gif()


FIXTURE = fixture_gif()


def one_pixel_changed(path):
    got, before = read(path), decode(FIXTURE)
    if got is None:
        return "not a GIF that gd reads"
    if (got.width, got.height, got.palette) != (8, 6, FIXTURE_PALETTE):
        return "picture %s, expected the fixture's size and palette" % got.describe()
    if got.differences(before) != [(3, 2)] or got.rows[2][3] != 3:
        return "pixels %r differ from the fixture, expected only (3, 2) to colour 3" % got.differences(before)
    return None


# ---------------------------------------------------------------------------------------------------------
# Polygons at their point limits: 3 to 99 points outlined or filled, 4 to 100 tiled.

def ellipse(count, cx, cy, rx, ry):
    return [(cx + round(rx * math.cos(2 * math.pi * k / count)), cy + round(ry * math.sin(2 * math.pi * k / count)))
            for k in range(count)]


def point_args(points):
    return " ".join("%d %d" % p for p in points)


OUTLINE_99 = ellipse(99, 50, 50, 45, 40)
TILED_4 = [(2, 2), (20, 2), (20, 12), (2, 12)]
TILED_100 = ellipse(100, 50, 50, 20, 15)
FILLED_3 = [(70, 80), (95, 80), (82, 95)]


def polygons_drawing():
    d = Drawing(100, 100)
    d.color(*WHITE)
    d.color(*BLACK)
    d.color(*RED)
    tile = Drawing(3, 1)
    tile.color(*YELLOW)
    tile.color(*BLUE)
    tile.pixel(1, 0, 1)
    d.polygon(1, OUTLINE_99)
    d.filled_polygon(2, FILLED_3)
    d.tiled_polygon(tile, TILED_4)
    d.tiled_polygon(tile, TILED_100)
    return d.picture()


POLY_USAGE = "Error: DrawPoly should be called with image-name color-index number-of-points list-of-points.\n"
FILLED_USAGE = ("Error: DrawFillledPoly should be called with image-name color-index number-of-points "
                "list-of-points.\n")
TILED_USAGE = "Error: DrawTiledPoly should be called with image-name tiling-image-name list-of-points.\n"

POLYGON_CALLS = [
    "(BeginImage 100 100 pic)", "(MakeColor pic 255 255 255)", "(MakeColor pic 0 0 0)", "(MakeColor pic 255 0 0)",
    "(BeginImage 3 1 tile)", "(MakeColor tile 255 255 0)", "(MakeColor tile 0 0 255)", "(ColorPixel tile 1 0 1)",
    "(DrawPoly pic 1 %s)" % point_args(OUTLINE_99),                        # 201 arguments: accepted
    "(DrawPoly pic 1 %s)" % point_args(ellipse(100, 50, 50, 30, 30)),      # 202: refused
    "(DrawPoly pic 1 10 10 90 10 50)",                                      # 7: two points, refused
    "(DrawFilledPoly pic 2 10 10 90 10)",                                   # 6: refused
    "(DrawFilledPoly pic 2 %s 99)" % point_args(FILLED_3),                  # 9: the last one ignored
    "(DrawTiledPoly pic tile 10 10 90 10 50 90)",                           # 8: three points, refused
    "(DrawTiledPoly pic tile %s)" % point_args(TILED_4),                    # 10: accepted
    "(DrawTiledPoly pic tile %s 7)" % point_args(TILED_100),                # 203: accepted
    "(DrawTiledPoly pic tile %s)" % point_args(ellipse(101, 50, 50, 40, 40)),  # 204: refused
    '(SaveImage "poly.gif" pic)',
]

# ---------------------------------------------------------------------------------------------------------
# Misuse: each function's own line for a wrong argument count and for a name that no image has.

MISUSE = [
    ("(BeginImage 10 10)",
     "Error: BeginImage should called with the x and y size of the image plus the image's name.\n"),
    ('(EditImage "in.gif")', "Error: EditGIF should be called with the name of the GIF and image.\n"),
    ("(EndImage)", "Error: EndImage should be called with the name of the image.\n"
                   "Error: Image to be deleted could not be found.\n"),
    ("(EndImage nope)", "Error: Image to be deleted could not be found.\n"),
    ("(SaveImage nope)",
     "Error: SaveImage should be called with the name of the file and the name of the image.\n"),
    ('(SaveImage "nope.gif" nope)', ""),
    ("(ColorPixel nope 1 1)", "Error: ColorPixel should be called with image name x, y, color index.\n"),
    ("(ColorPixel nope 1 1 1)", ""),
    ("(DrawLine nope 1 1 2)", "Error: DrawLine should be called with image-name x1 y1 x2 y2 and color-index.\n"),
    ("(DrawLine nope 1 1 2 2 1)",
     "Error: DrawLine should be called with image-name x1 y1 x2 y2 and color-index.\n"),
    ("(DrawPoly nope 1 1 1 2 2)", POLY_USAGE),
    ("(DrawPoly nope 1 1 1 2 2 3 1)", ""),
    ("(DrawFilledPoly nope 1 1 1 2 2)", FILLED_USAGE),
    ("(DrawFilledPoly nope 1 1 1 2 2 3 1)", ""),
    ("(DrawArc nope 5 5 4 4 0)",
     "Error: DrawArc expects the following arguments - image-name x-center y-center width height start-angle "
     "end-angle color.\n"),
    ("(DrawArc nope 5 5 4 4 0 90 1)",
     "Error: DrawArc expects the following arguments - image-name x-center y-center width height start-angle "
     "end-angle color.\n"),
    ("(DrawTiledPoly nope nope 1 1 2 2 3 1)", TILED_USAGE),
    ("(DrawTiledPoly nope nope 1 1 2 2 3 1 0 3)", TILED_USAGE),
    ("(DrawString nope 1 1 1 \"a\")",
     "Error: DrawString expects image-name font-size pixel-x pixel-y string  color-index.\n"),
    ("(DrawString nope 1 1 1 \"a\" 1)",
     "Error: DrawString expects image-name font-size pixel-x pixel-y string  color-index.\n"),
    ("(MakeColor nope 1 1)", "Error: MakeColor expects image-name red green blue.\n"),
    ("(MakeColor nope 1 1 1)", ""),
]
for query, name in (("GetColorIndex", "GetColorIndex"), ("GetRed", "GetRed"), ("GetGreen", "GetGreen"),
                    ("GetBlue", "GetBlue")):
    usage = "Error: %s expects image-name pixel-x pixel-y.\n" % name
    MISUSE.append((show("(%s nope 1)" % query), usage + "-1\n"))
    MISUSE.append((show("(%s nope 1 1)" % query), usage + "-1\n"))

MISUSE_CALLS = [call for call, _ in MISUSE]
MISUSE_LINES = "".join(line for _, line in MISUSE)

# ---------------------------------------------------------------------------------------------------------
# Drawing, loading and saving end to end, the table of five images and their names, the colour
# limit, and where the functions are sound beyond the plain description: misuse lines the same
# before and after the title, sizes and files that gd refuses leaving the table as it was, a file
# that cannot be written reported, ending an image that is another's tile clearing that tile,
# and names and file names kept whole however long.

LONG_NAME = "n" * 200
LONG_FILE = "f" * 150 + ".gif"


def tile_cleared_drawing():
    d = Drawing(20, 20)
    d.color(*WHITE)
    tile = Drawing(2, 2)
    tile.color(*RED)
    tile.color(*BLUE)
    tile.pixel(0, 0, 1)
    d.tiled_polygon(tile, [(0, 0), (9, 0), (9, 9), (0, 9)])
    return d.picture()


MISSING_FILE = {"current": "Error opening graphics filenofile.gif", "earlier": "Error opening graphics file"}


def made_in_locked_folder(content):
    """A fixture: a file anyone may write, in a folder where no file can be made."""
    def make(path):
        with open(path, "w") as f:
            f.write(content)
        os.chmod(path, 0o666)
        os.chmod(os.path.dirname(path), 0o555)
    return make


def still_link_to(target):
    def check(path):
        return None if os.path.islink(path) and os.readlink(path) == target else "is no longer a link to " + target
    return check


# A picture of 2 by 2 pixels in its one colour.
SMALL = Picture(2, 2, [(1, 2, 3)], [[0, 0], [0, 0]])


def by_build(current, earlier):
    return {"current": current, "earlier": earlier}


CASES = [
    rule_case("every primitive drawn, the pixels read back, and saved", rules(*PRIMITIVE_CALLS),
              body="2 255 128 255 0\n",
              files={"pic.gif": all_of(same_picture(PRIMITIVES), text_in_cells, pixels_are({
                  (0, 0): BLACK, (2, 2): RED, (30, 10): RED, (16, 6): RED,
                  (34, 2): BLACK, (60, 2): BLACK, (47, 14): BLACK, (47, 8): WHITE,
                  (11, 18): GREEN, (11, 14): GREEN, (1, 18): WHITE,
                  (55, 30): BLUE, (45, 23): BLUE, (35, 30): BLUE, (45, 37): BLUE,
                  (64, 2): YELLOW, (65, 2): CYAN, (64, 3): CYAN, (65, 3): YELLOW, (90, 20): YELLOW, (91, 20): WHITE,
              }))}),
    rule_case("a GIF loaded, a colour read back, one pixel changed and saved",
              rules('(EditImage "in.gif" p)',
                    show('(GetColorIndex p 3 2) " " (GetRed p 3 2) " " (GetGreen p 3 2) " " (GetBlue p 3 2)'),
                    "(ColorPixel p 3 2 3)", '(SaveImage "out.gif" p)'), files_in={"in.gif": FIXTURE},
              body="1 200 100 50\n", files={"out.gif": one_pixel_changed}),
    rule_case("polygons at their point limits", rules(*POLYGON_CALLS),
              body=POLY_USAGE * 2 + FILLED_USAGE + TILED_USAGE * 2,
              files={"poly.gif": same_picture(polygons_drawing())}),
    rule_case("five images at most; after an EndImage there is room again",
              rules(*["(BeginImage %d 1 %s)" % (i + 1, n) for i, n in enumerate("abcde")],
                    "(BeginImage 6 1 f)", '(EditImage "in.gif" g)',
                    "(EndImage a)", "(BeginImage 6 1 f)", '(EditImage "in.gif" g)',
                    *['(SaveImage "%s.gif" %s)' % (n, n) for n in "abcdefg"]), files_in={"in.gif": FIXTURE},
              body="Error: BeginImage should called with the x and y size of the image plus the image's name.\n"
                   "Error: EditGIF should be called with the name of the GIF and image.\n"
                   "Error: EditGIF should be called with the name of the GIF and image.\n",
              files={"a.gif": None, "b.gif": size_is(2, 1), "c.gif": size_is(3, 1), "d.gif": size_is(4, 1),
                "e.gif": size_is(5, 1), "f.gif": size_is(6, 1), "g.gif": None}),
    rule_case("after the first of three images ends, the others keep their names",
              rules("(BeginImage 1 1 a)", "(BeginImage 2 2 b)", "(BeginImage 3 3 c)",
                    "(MakeColor c 0 0 0)", "(MakeColor c 255 0 0)", "(EndImage a)",
                    "(ColorPixel c 2 2 1)", show("(GetColorIndex c 2 2) (GetColorIndex b 0 0)"),
                    '(SaveImage "a.gif" a)', '(SaveImage "b.gif" b)', '(SaveImage "c.gif" c)'),
              body="10\n",
              files={"a.gif": None, "b.gif": size_is(2, 2),
                     "c.gif": all_of(size_is(3, 3), pixels_are({(2, 2): RED, (1, 1): BLACK}))}),
    rule_case("two images of one name: the first is addressed until it ends",
              rules("(BeginImage 3 2 x)", "(BeginImage 5 4 x)", "(MakeColor x 9 8 7)", '(SaveImage "first.gif" x)',
                    "(EndImage x)", "(MakeColor x 1 2 3)", '(SaveImage "second.gif" x)',
                    "(EndImage x)", "(EndImage x)"),
              body="Error: Image to be deleted could not be found.\n",
              files={"first.gif": all_of(size_is(3, 2), pixels_are({(2, 1): (9, 8, 7)})),
                     "second.gif": all_of(size_is(5, 4), pixels_are({(4, 3): (1, 2, 3)}))}),
    rule_case("256 colours fit an image, the 257th does not; the first is the background",
              rules("(BeginImage 16 16 c)",
                    "(loop-for-count (?i 0 255) (MakeColor c ?i (- 255 ?i) 7) (ColorPixel c (mod ?i 16) (div ?i 16) ?i))",
                    "(MakeColor c 1 1 1)", '(SaveImage "c.gif" c)',
                    "(BeginImage 3 3 bg)", "(MakeColor bg 9 8 7)", '(SaveImage "bg.gif" bg)'),
              body="Error: too many colors allocated.\n",
              files={"c.gif": same_picture(Picture(16, 16, [(i, 255 - i, 7) for i in range(256)],
                                                            [[y * 16 + x for x in range(16)] for y in range(16)])),
                     "bg.gif": same_picture(Picture(3, 3, [(9, 8, 7)], [[0] * 3] * 3))}),
    rule_case("misuse lines are the same before and after the title",
              rules(*MISUSE_CALLS, '(Title "x")', *MISUSE_CALLS),
              body=MISUSE_LINES + title_head("x") + MISUSE_LINES,
              files={"nope.gif": None}),
    rule_case("an image name that is not a text is the engine's to report",
              rules("(BeginImage 10 10 5)", '(printout wclips "not reached")'),
              body=not_text_message("BeginImage", 3) + halted("r")),

    # Sizes that gd refuses store nothing: five images still fit afterwards.
    rule_case("sizes gd refuses leave the table as it was",
              rules("(BeginImage 0 10 z)", "(BeginImage -3 10 z)", "(BeginImage 10 0 z)", "(BeginImage 100000 100000 z)",
                    *["(BeginImage 1 1 %s)" % n for n in "abcde"], "(BeginImage 1 1 f)",
                    '(SaveImage "z.gif" z)', "(EndImage z)"),
              body="Error: BeginImage could not create an image of 0 by 10 pixels.\n"
                   "Error: BeginImage could not create an image of -3 by 10 pixels.\n"
                   "Error: BeginImage could not create an image of 10 by 0 pixels.\n"
                   "Error: BeginImage could not create an image of 100000 by 100000 pixels.\n"
                   "Error: BeginImage should called with the x and y size of the image plus the image's name.\n"
                   "Error: Image to be deleted could not be found.\n",
              files={"z.gif": None}),
    rule_case("files that hold no GIF add no image",
              rules('(EditImage "nofile.gif" a)', '(EditImage "notgif.txt" a)', '(EditImage "cut.gif" a)',
                    '(EditImage "<i>%s.gif" a)',
                    *["(BeginImage 1 1 %s)" % n for n in "bcdef"], "(BeginImage 1 1 g)", '(SaveImage "a.gif" a)'), files_in={"notgif.txt": "GIF89a is not enough\n", "cut.gif": FIXTURE[:30]},
              body=by_build(
                  "Error opening graphics filenofile.gif"
             "Error: EditImage found no GIF image in notgif.txt.\n"
             "Error: EditImage found no GIF image in cut.gif.\n"
             "Error opening graphics file&lt;i&gt;%s.gif"
             "Error: BeginImage should called with the x and y size of the image plus the image's name.\n",
                  "Error opening graphics file"
             "Error: EditImage found no GIF image in notgif.txt.\n"
             "Error: EditImage found no GIF image in cut.gif.\n"
             "Error opening graphics file"
             "Error: BeginImage should called with the x and y size of the image plus the image's name.\n"),
              files={"a.gif": None}),
    rule_case("a directory is a file that cannot be opened and adds no image",
              rules('(EditImage "dir.gif" a)', '(SaveImage "a.gif" a)'), files_in={"dir.gif/in.gif": FIXTURE},
              body=by_build("Error opening graphics filedir.gif", "Error opening graphics file"),
              files={"a.gif": None}),
    rule_case("a file that cannot be created or written is reported; an old file is replaced",
              rules("(BeginImage 2 2 a)", "(MakeColor a 1 2 3)", '(SaveImage "nodir/a.gif" a)',
                    '(SaveImage "/dev/full" a)', '(SaveImage "old.gif" a)'), files_in={"old.gif": "not a picture"},
              body="Error: SaveImage could not create the file nodir/a.gif.\n"
                   "Error: SaveImage could not write the file /dev/full.\n",
              files={"nodir/a.gif": None, "old.gif": same_picture(SMALL)}),
    # The picture is replaced whole through a temporary file beside it.
    rule_case("a picture's name that is a symbolic link: the file it names is replaced, the link kept",
              rules("(BeginImage 2 2 a)", "(MakeColor a 1 2 3)", '(SaveImage "chart.gif" a)'),
              files_in={"pics/chart.gif": "old picture", "chart.gif": linked_to("pics/chart.gif")}, body="",
              files={"chart.gif": still_link_to("pics/chart.gif"), "pics/chart.gif": same_picture(SMALL)}),
    rule_case("a picture that may be written in a folder that may not: written in place",
              rules("(BeginImage 2 2 a)", "(MakeColor a 1 2 3)", '(SaveImage "pics/chart.gif" a)'),
              files_in={"pics/chart.gif": made_in_locked_folder("old picture")}, body="",
              files={"pics/chart.gif": same_picture(SMALL)}, capabilities=False),
    rule_case("a picture of two names: both names get the new picture, as writing the file gives",
              rules("(BeginImage 2 2 a)", "(MakeColor a 1 2 3)", '(SaveImage "p.gif" a)'),
              files_in={"p.gif": "old picture", "p2.gif": linked_hard_to("p.gif")}, body="",
              files={"p.gif": same_picture(SMALL), "p2.gif": same_picture(SMALL)}),
    rule_case("a picture the process may not write, in a folder it may: not created, the old file kept",
              rules("(BeginImage 2 2 a)", "(MakeColor a 1 2 3)", '(SaveImage "p.gif" a)'),
              files_in={"p.gif": made_read_only("old picture")},
              body="Error: SaveImage could not create the file p.gif.\n",
              files={"p.gif": "old picture"}, capabilities=False),
    # A FIFO would hold the request until a reader came: it is not opened, and is
    # reported as a file that cannot be created (a device is still written).
    rule_case("a FIFO at the picture's name: not waited on, reported as a file that cannot be created",
              rules("(BeginImage 2 2 a)", "(MakeColor a 1 2 3)", '(SaveImage "p.gif" a)', '(SaveImage "q.gif" a)'),
              files_in={"p.gif": made_fifo}, body="Error: SaveImage could not create the file p.gif.\n",
              files={"p.gif": still_fifo, "q.gif": same_picture(SMALL)}),
    rule_case("a FIFO at the picture's name that a reader holds: it gets nothing, reported as not created",
              rules("(BeginImage 2 2 a)", "(MakeColor a 1 2 3)", '(SaveImage "p.gif" a)'),
              files_in={"p.gif": made_fifo_with_reader}, body="Error: SaveImage could not create the file p.gif.\n",
              files={"p.gif": still_fifo}, after=reader_got_nothing),
    rule_case("a FIFO named like a temporary of the picture: the save does not wait on it, the FIFO stays",
              rules("(BeginImage 2 2 a)", "(MakeColor a 1 2 3)", '(SaveImage "p.gif" a)'),
              files_in={".p.gif.AAAAAA.tmp": made_fifo}, body="",
              files={"p.gif": same_picture(SMALL), ".p.gif.AAAAAA.tmp": still_fifo}),
    rule_case("a temporary left by a killed save of the same picture is removed; another's is kept",
              rules("(BeginImage 2 2 a)", "(MakeColor a 1 2 3)", '(SaveImage "chart.gif" a)'),
              files_in={".chart.gif.Ab12Cd.tmp": "GIF89a", ".other.gif.Ab12Cd.tmp": "GIF89a"}, body="",
              files={"chart.gif": same_picture(SMALL), ".chart.gif.Ab12Cd.tmp": None,
                     ".other.gif.Ab12Cd.tmp": "GIF89a"}),
    # gd's colour for tiled drawing reads the image's tile: once the tile image has
    # ended, a tiled line draws nothing instead of reading the freed image.
    rule_case("ending an image that is another's tile clears that tile",
              rules("(BeginImage 20 20 a)", "(MakeColor a 255 255 255)",
                    "(BeginImage 2 2 t)", "(MakeColor t 255 0 0)", "(MakeColor t 0 0 255)", "(ColorPixel t 0 0 1)",
                    "(DrawTiledPoly a t 0 0 9 0 9 9 0 9)", "(EndImage t)",
                    "(BeginImage 2 2 u)", "(MakeColor u 0 255 0)",
                    "(DrawLine a 0 19 19 19 -5)", '(SaveImage "a.gif" a)'),
              body="", files={"a.gif": same_picture(tile_cleared_drawing())}),
    rule_case("names and file names are kept whole",
              rules("(BeginImage 3 3 %s)" % LONG_NAME, "(MakeColor %s 1 2 3)" % LONG_NAME,
                    "(SaveImage %s %s)" % (quoted(LONG_FILE), LONG_NAME),
                    '(SaveImage "cut.gif" %s)' % LONG_NAME[:79], '(EndImage %s)' % LONG_NAME[:79]),
              body="Error: Image to be deleted could not be found.\n",
              files={LONG_FILE: size_is(3, 3), "cut.gif": None}),
]
