"""GIF files for the image tables, made and decoded by gd itself (through ctypes).

Picture is what a GIF file holds: size, palette and the palette index of every
pixel. Drawing is a gd image drawn on directly, so that a table can state the
picture a rule program must have saved by making the same gd calls itself.
"""

import ctypes
import ctypes.util

_gd = ctypes.CDLL(ctypes.util.find_library("gd") or "libgd.so.3")


class _Image(ctypes.Structure):
    # The leading fields of gd's image record, which gd keeps stable for its users.
    _fields_ = [("pixels", ctypes.c_void_p), ("sx", ctypes.c_int), ("sy", ctypes.c_int),
                ("colorsTotal", ctypes.c_int), ("red", ctypes.c_int * 256), ("green", ctypes.c_int * 256),
                ("blue", ctypes.c_int * 256)]


class _Font(ctypes.Structure):
    _fields_ = [("nchars", ctypes.c_int), ("offset", ctypes.c_int), ("w", ctypes.c_int), ("h", ctypes.c_int),
                ("data", ctypes.c_char_p)]


class _Point(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int)]


_ImagePtr = ctypes.POINTER(_Image)
_FontPtr = ctypes.POINTER(_Font)


def _declare(name, result, *arguments):
    function = getattr(_gd, name)
    function.restype = result
    function.argtypes = list(arguments)
    return function


_int = ctypes.c_int
_create = _declare("gdImageCreate", _ImagePtr, _int, _int)
_from_gif = _declare("gdImageCreateFromGifPtr", _ImagePtr, _int, ctypes.c_void_p)
_to_gif = _declare("gdImageGifPtr", ctypes.c_void_p, _ImagePtr, ctypes.POINTER(_int))
_free = _declare("gdFree", None, ctypes.c_void_p)
_destroy = _declare("gdImageDestroy", None, _ImagePtr)
_get_pixel = _declare("gdImageGetPixel", _int, _ImagePtr, _int, _int)
_set_pixel = _declare("gdImageSetPixel", None, _ImagePtr, _int, _int, _int)
_allocate = _declare("gdImageColorAllocate", _int, _ImagePtr, _int, _int, _int)
_line = _declare("gdImageLine", None, _ImagePtr, _int, _int, _int, _int, _int)
_polygon = _declare("gdImagePolygon", None, _ImagePtr, ctypes.POINTER(_Point), _int, _int)
_filled_polygon = _declare("gdImageFilledPolygon", None, _ImagePtr, ctypes.POINTER(_Point), _int, _int)
_arc = _declare("gdImageArc", None, _ImagePtr, _int, _int, _int, _int, _int, _int, _int)
_set_tile = _declare("gdImageSetTile", None, _ImagePtr, _ImagePtr)
_string = _declare("gdImageString", None, _ImagePtr, _FontPtr, _int, _int, ctypes.c_char_p, _int)
_FONTS = [_declare(name, _FontPtr) for name in
          ("gdFontGetTiny", "gdFontGetSmall", "gdFontGetMediumBold", "gdFontGetLarge", "gdFontGetGiant")]

TILED = -5  # gd's colour that fills with the image's tile


def font_cell(size):
    """The character cell (width, height) of the font that a DrawString font size picks, from gd's font data."""
    font = _FONTS[size - 1]().contents
    return font.w, font.h


class Picture:
    """A decoded GIF: width, height, palette (a list of (r, g, b)) and rows of palette indexes."""

    def __init__(self, width, height, palette, rows):
        self.width, self.height, self.palette, self.rows = width, height, palette, rows

    def __eq__(self, other):
        return (self.width, self.height, self.palette, self.rows) == (other.width, other.height, other.palette,
                                                                       other.rows)

    def colour(self, x, y):
        return self.palette[self.rows[y][x]]

    def differences(self, other):
        """The (x, y) of every pixel whose index differs, for two pictures of one size."""
        return [(x, y) for y in range(self.height) for x in range(self.width)
                if self.rows[y][x] != other.rows[y][x]]

    def box(self, index):
        """The smallest (left, top, right, bottom) holding every pixel of that index, or None."""
        points = [(x, y) for y in range(self.height) for x in range(self.width) if self.rows[y][x] == index]
        if not points:
            return None
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        return min(xs), min(ys), max(xs), max(ys)

    def describe(self):
        return "%dx%d, %d colours %r" % (self.width, self.height, len(self.palette), self.palette[:8])


def _picture_of(image):
    im = image.contents
    palette = [(im.red[i], im.green[i], im.blue[i]) for i in range(im.colorsTotal)]
    rows = [[_get_pixel(image, x, y) for x in range(im.sx)] for y in range(im.sy)]
    return Picture(im.sx, im.sy, palette, rows)


def decode(data):
    """The picture of GIF bytes, or None when gd reads no GIF from them."""
    buffer = ctypes.create_string_buffer(data, len(data))
    image = _from_gif(len(data), buffer)
    if not image:
        return None
    try:
        return _picture_of(image)
    finally:
        _destroy(image)


def read(path):
    with open(path, "rb") as f:
        return decode(f.read())


def _points(points):
    return (_Point * len(points))(*[_Point(x, y) for x, y in points]), len(points)


class Drawing:
    """A palette image drawn with the gd calls that the image functions make."""

    def __init__(self, width, height):
        self.image = _create(width, height)

    def __del__(self):
        if getattr(self, "image", None):
            _destroy(self.image)

    def color(self, red, green, blue):
        return _allocate(self.image, red, green, blue)

    def pixel(self, x, y, colour):
        _set_pixel(self.image, x, y, colour)
        return self

    def line(self, x1, y1, x2, y2, colour):
        _line(self.image, x1, y1, x2, y2, colour)
        return self

    def polygon(self, colour, points):
        _polygon(self.image, *_points(points), colour)
        return self

    def filled_polygon(self, colour, points):
        _filled_polygon(self.image, *_points(points), colour)
        return self

    def arc(self, cx, cy, width, height, start, end, colour):
        _arc(self.image, cx, cy, width, height, start, end, colour)
        return self

    def tiled_polygon(self, tile, points):
        _set_tile(self.image, tile.image)
        _filled_polygon(self.image, *_points(points), TILED)
        return self

    def string(self, size, x, y, text, colour):
        _string(self.image, _FONTS[size - 1](), x, y, text.encode("latin-1"), colour)
        return self

    def gif(self):
        size = _int()
        data = _to_gif(self.image, ctypes.byref(size))
        try:
            return ctypes.string_at(data, size.value)
        finally:
            _free(data)

    def picture(self):
        """What a GIF file of this drawing holds, read back as the rules' files are."""
        return decode(self.gif())


def same_picture(expected):
    """A file check: the file is a GIF holding exactly the expected picture."""
    def check(path):
        try:
            got = read(path)
        except FileNotFoundError:
            return "missing"
        if got is None:
            return "not a GIF that gd reads"
        if got == expected:
            return None
        if (got.width, got.height) != (expected.width, expected.height):
            return "picture %s, expected %s" % (got.describe(), expected.describe())
        if got.palette != expected.palette:
            return "palette %r, expected %r" % (got.palette, expected.palette)
        wrong = got.differences(expected)
        return "%d pixels differ, first at %r" % (len(wrong), wrong[:5])
    return check
