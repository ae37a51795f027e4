"""Running text and file dumps: Print's escaping, DumpFile's pieces, AddSlashes."""

from pagecase import HALTED, SECOND, not_text_message, page_case, trace

PRINT_USAGE = "Print has been passed an incorrect number of arguments.\nCorrect usage is:\t(Print string)\n\n"
DUMP_USAGE = ("DumpFile has been passed an incorrect number of arguments.\n"
              "Correct usage is:\t(DumpFile filename)\n\n")

# Every byte but the five HTML-meaningful ones passes unchanged: tab, carriage
# return, bytes above 127.
MIXED = 'a<b>c&d\\"e\nf\tg\rh\xe9\xff'
MIXED_ESCAPED = "a&lt;b&gt;c&amp;d&quot;e<br>;f\tg\rh\xe9\xff"

# Long enough for several pieces of the writer, with replacements across their edges.
LONG = "".join("%04d<&>\"\n" % i for i in range(700))
LONG_ESCAPED = "".join("%04d&lt;&amp;&gt;&quot;<br>;" % i for i in range(700))

LINE_300 = "".join(chr(ord("a") + i % 26) for i in range(300))
LINE_255 = "z" * 255


CASES = [
    # Print
    page_case("Print escapes the five characters and nothing else", '(Print "%s")' % MIXED,
              MIXED_ESCAPED + SECOND),
    page_case("Print of an empty text writes nothing", '(Print "")', SECOND),
    page_case("Print of a long text writes all of it, escaped, in order", '(Print "%s")' % LONG.replace('"', '\\"'),
              LONG_ESCAPED + SECOND),
    page_case("Print of a symbol", "(Print <b>)", "&lt;b&gt;" + SECOND),
    page_case("Print with two arguments writes only its usage", '(Print "a" "b")', PRINT_USAGE + SECOND),
    page_case("Print with no argument writes only its usage", "(Print)", PRINT_USAGE + SECOND),
    page_case("Print of a number: the engine reports it and halts", "(Print 42)",
              not_text_message("Print", 1) + HALTED),
    page_case("Print before the title writes into the header block", '(Print "<x>")', "&lt;x&gt;" + SECOND,
              title=False),
    page_case("Print traces each call in the earlier build", '(Print "a") (Print "")', "a" + SECOND,
              files={"test.txt": {"current": None, "earlier": trace("in HTMLWriteText", "in HTMLWriteText")}}),

    # DumpFile
    page_case("DumpFile adds a line end to each line and leaves markup as it is", '(DumpFile "d.txt")',
              "<b>a</b>\n\nb\n\n" + SECOND, files_in={"d.txt": "<b>a</b>\nb\n"}),
    page_case("DumpFile gives a last line without line end one", '(DumpFile "d.txt")', "a\n\nb\n" + SECOND,
              files_in={"d.txt": "a\nb"}),
    page_case("DumpFile breaks a line of 300 characters after 255", '(DumpFile "d.txt")',
              LINE_300[:255] + "\n" + LINE_300[255:] + "\n\n" + SECOND, files_in={"d.txt": LINE_300 + "\n"}),
    page_case("DumpFile of a line of exactly 255 characters", '(DumpFile "d.txt")',
              LINE_255 + "\n\n\n" + SECOND, files_in={"d.txt": LINE_255 + "\n"}),
    page_case("DumpFile copies zero bytes and bytes above 127", '(DumpFile "d.txt")',
              "a\x00b\xff\n\n" + SECOND, files_in={"d.txt": b"a\x00b\xff\n"}),
    page_case("DumpFile of an empty file writes nothing", '(DumpFile "d.txt")', SECOND, files_in={"d.txt": ""}),
    page_case("DumpFile of a missing file", '(DumpFile "nope.txt")',
              "\n<hr>Unable to open the file nope.txt.<hr>\n" + SECOND),
    page_case("DumpFile of a directory: a file that cannot be opened", '(DumpFile "dir")',
              "\n<hr>Unable to open the file dir.<hr>\n" + SECOND, files_in={"dir/d.txt": "x\n"}),
    # The name may come from a form: the message writes it as text.
    page_case("DumpFile of a missing file whose name holds markup", '(DumpFile "<i>\\"x\\"&.txt")',
              "\n<hr>Unable to open the file &lt;i&gt;&quot;x&quot;&amp;.txt.<hr>\n" + SECOND),
    page_case("DumpFile twice keeps its place among the router's writes",
              '(Print "<") (DumpFile "d.txt") (Print ">") (DumpFile "d.txt") (Print "&")',
              "&lt;x\n\n&gt;x\n\n&amp;" + SECOND, files_in={"d.txt": "x\n"}),
    page_case("DumpFile with two arguments writes only its usage", '(DumpFile "d.txt" "e.txt")',
              DUMP_USAGE + SECOND, files_in={"d.txt": "x\n"}),
    page_case("DumpFile with no argument writes only its usage", "(DumpFile)", DUMP_USAGE + SECOND),
    page_case("DumpFile before the title writes into the header block", '(DumpFile "d.txt")', "x\n\n" + SECOND,
              title=False, files_in={"d.txt": "x\n"}),

    # AddSlashes writes "junk" at the point of the call and returns the empty text.
    page_case("AddSlashes", '(printout wclips "[" (AddSlashes 1 2) "]" (str-length (AddSlashes)))',
              "[junk]junk0" + SECOND,
              files={"test.txt": {"current": None, "earlier": trace("in AddSlashes", "in AddSlashes")}}),
]
