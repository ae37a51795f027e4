"""HTML import: ImportHTML (instances), ImportHTMLFacts (facts) and SetTagNum.

Instance rows define their classes below a class "shown" whose init handler prints each
instance as the engine makes it, so the page shows the instances in the order of creation
with every slot. Fact rows list the facts after the import.
"""

from cgicase import GET, HEADER, Case, both, error_section, facts_listing, page
from enginetext import MODULE_SPECIFIER, class_not_found, halted, special_relation, syntax_error

REQUEST_FACTS = ['(REQUEST_METHOD "GET")', '(QUERY_STRING "prog_name=t.clp")', '(prog_name "t.clp")']
SHOWN = ("(defclass shown (is-a USER))\n"
         "(defmessage-handler shown init after () (send ?self print))\n"
         "(defclass HTML-Document (is-a shown) (multislot children))\n")
SYNTAX = syntax_error("RHS patterns")
HALTED_RULE = halted("r")
NO_FILE_FACTS = "Error - need a file to parse facts for ImportHMTL"
OPEN = "<html><body><!--"
CLOSE = "-->"


def classes(*definitions):
    """Class definitions: "p: class *children" gives class p with the slot class and the multislot children."""
    out = ""
    for definition in definitions:
        name, _, slots = definition.partition(":")
        fields = "".join(" (multislot %s)" % s[1:] if s.startswith("*") else " (slot %s)" % s
                         for s in slots.split())
        out += "(defclass %s (is-a shown)%s)\n" % (name.strip(), fields)
    return out


def inst(name, cls, *slots):
    """What (send [name] print) shows: the head line and one line per slot."""
    return "[%s] of %s\n" % (name, cls) + "".join("(%s)\n" % s for s in slots)


def root(*children):
    return inst("root", "HTML-Document", "children" + "".join(" [%s]" % c for c in children))


def run(name, program, html, builds="both", files_in=None, **expected):
    files = {"t.clp": program}
    if html is not None:
        files["d.html"] = html
    files.update(files_in or {})
    return Case(name, GET("prog_name=t.clp"), files, builds=builds, **expected)


def result_line(result):
    """The result as printed: the earlier build's ImportHTML has none."""
    return {"current": "result %s\n" % result, "earlier": "result \n"}


def instances(name, html, class_lines, shown, result=2, before="", prior="", builds="both", **expected):
    """A row of ImportHTML on d.html; shown is the page text of the instances (per build or once),
    prior what the actions before make of it."""
    program = (SHOWN + classes(*class_lines)
               + '(defrule r => %s(printout wclips "result " (ImportHTML "d.html") crlf))\n' % before)

    def stdout(build):
        text = shown.get(build) if isinstance(shown, dict) else shown
        return page(prior + "result " + text + result_line(result)[build][len("result "):])

    return run(name, program, html, builds=builds, stdout=both(stdout), **expected)


def facts(name, html, listed, result=2, before="", after="", arguments="", prefix="", **expected):
    """A row of ImportHTMLFacts on d.html: listed are the facts after the request's own."""
    program = prefix + ('(defrule r => %s(printout wclips "result " (ImportHTMLFacts "d.html"%s) crlf)%s)\n'
               % (before, arguments, after)
               + "(defrule show (declare (salience -1000)) => (facts))\n")
    expected.setdefault("stdout", page("result %d\n" % result + facts_listing(*(REQUEST_FACTS + listed))))
    return run(name, program, html, builds="current", **expected)


LONG_TEXT = "abcdefghij" * 30
SEVENTY_BR = "<div>" + "<br>" * 70 + "</div>"
UNQUOTED_45 = "<p " + " ".join("a%d=v%d" % (i, i) for i in range(1, 46)) + ">"
QUOTED_25 = "<p " + " ".join('a%d="v%d"' % (i, i) for i in range(1, 26)) + ">"


def unquoted_45(build):
    kept = 45 if build == "earlier" else 39
    slots = ['a%d "v%d"' % (i, i) if i <= kept else "a%d nil" % i for i in range(1, 46)]
    return inst("p0", "p", *slots, "children") + root("p0")


BR_101 = "<br " + " ".join("a%d=v" % i for i in range(1, 102)) + ">x"


def br_101(build):
    kept = 100 if build == "earlier" else 39
    slots = ['a%d "v"' % i if i <= kept else "a%d nil" % i for i in range(1, 102)]
    words = "101=v>x" if build == "earlier" else "x"
    return inst("br0", "br", *slots) + inst("text1", "text", "parent nil", 'words "%s"' % words) + root("br0", "text1")


def seventy_br(build):
    listed = 70 if build == "earlier" else 59
    return ("".join(inst("br%d" % i, "br", "parent [div0]") for i in range(1, 71))
            + inst("div0", "div", "children" + "".join(" [br%d]" % i for i in range(1, listed + 1)))
            + root("div0"))


def long_text(build):
    if build == "earlier":
        return inst("text1", "text", "parent [p0]", 'words "%s"' % LONG_TEXT) + inst(
            "p0", "p", "children [text1]") + root("p0")
    # Each text's words end where its text passes 170 characters: 134 characters here.
    pieces = [LONG_TEXT[0:134], LONG_TEXT[134:268], LONG_TEXT[268:]]
    return ("".join(inst("text%d" % (i + 1), "text", "parent [p0]", 'words "%s"' % p) for i, p in enumerate(pieces))
            + inst("p0", "p", "children [text1] [text2] [text3]") + root("p0"))


TEXT = "text: parent words"

CASES = [
    # The instance form, in both builds.
    instances("a p with an attribute and a text", "<p class=x>Hi</p>", [TEXT, "p: class *children"],
              inst("text1", "text", "parent [p0]", 'words "Hi"') + inst("p0", "p", 'class "x"', "children [text1]")
              + root("p0")),
    instances("an empty file gives the root alone; the root takes a number", "",
              ["p: *children"], root(), prior=root() + inst("p1", "p", "children") + root("p1"),
              before='(ImportHTML "d.html") (ImportHTML "e.html") ',
              files_in={"e.html": "<p></p>"}),
    instances("a second import goes on numbering", "<p>a</p>", [TEXT, "p: *children"],
              inst("text4", "text", "parent [p3]", 'words "a"') + inst("p3", "p", "children [text4]") + root("p3"),
              prior=inst("text1", "text", "parent [p0]", 'words "a"') + inst("p0", "p", "children [text1]") + root("p0"),
              before='(ImportHTML "d.html") '),
    instances("upper-case names give lower-case classes and slots; name becomes hname; values keep case",
              "<P CLASS=Big Name=\"n1\" checked ID='a b'>x</P>", [TEXT, "p: class hname id *children"],
              inst("text1", "text", "parent [p0]", 'words "x"')
              + inst("p0", "p", 'class "Big"', 'hname "n1"', "id \"'a\"", "children [text1]") + root("p0")),
    instances("an unquoted value stops at =, a quoted one at <; a pair without a name is left out",
              '<a href=x=y title="a b<c">t</a>', [TEXT, "a: href title *children"],
              both(lambda b: inst("text1", "text", "parent [a0]", 'words "t"')
                   + inst("a0", "a", 'href "x"', 'title "a b%s"' % ("<c" if b == "earlier" else ""), "children [text1]")
                   + root("a0"))),
    instances("br/ is no void element and the rest nests in it; br / is void", "<p>a<br/>b<br />c</p>",
              [TEXT, "p: parent *children", "br/: parent *children", "br: parent"],
              inst("text1", "text", "parent [p0]", 'words "a"') + inst("text3", "text", "parent [br/2]", 'words "b"')
              + inst("br4", "br", "parent [br/2]") + inst("text5", "text", "parent [br/2]", 'words "c"')
              + inst("p6", "p", "parent [br/2]", "children")
              + inst("br/2", "br/", "parent [p0]", "children [text3] [br4] [text5] [p6]")
              + inst("p0", "p", "parent nil", "children [text1] [br/2]") + root("p0")),
    instances("li ends at the next li and at the ul end tag", "<ul><li>one<li>two</ul>",
              [TEXT, "li: parent *children", "ul: *children"],
              inst("text2", "text", "parent [li1]", 'words "one"') + inst("li1", "li", "parent [ul0]", "children [text2]")
              + inst("text4", "text", "parent [li3]", 'words "two"') + inst("li3", "li", "parent [ul0]", "children [text4]")
              + inst("ul0", "ul", "children [li1] [li3]") + root("ul0")),
    instances("the end tag of a span's parent starts an element inside the span", "<div><span>a</div>b</div>",
              [TEXT, "div: parent *children", "span: parent *children"],
              inst("text2", "text", "parent [span1]", 'words "a"') + inst("text4", "text", "parent [div3]", 'words "b"')
              + inst("div3", "div", "parent [span1]", "children [text4]")
              + inst("span1", "span", "parent [div0]", "children [text2] [div3]")
              + inst("div0", "div", "parent nil", "children [span1]") + root("div0")),
    instances("style is void: its sheet is a text and its end tag a second style", "<style>p{}</style>",
              [TEXT, "style:"],
              inst("style0", "style") + inst("text1", "text", "parent nil", 'words "p{}"') + inst("style2", "style")
              + root("style0", "text1", "style2")),
    instances("a script's words; the next text begins with >", '<script type="t">a="b";</script>x',
              [TEXT, "script: words type"],
              both(lambda b: inst("script0", "script", 'words "a="b";%s"' % ("<" if b == "current" else ""),
                                  'type "t"')
                   + inst("text1", "text", "parent nil", 'words ">x"') + root("script0", "text1"))),
    instances("a script without content takes its words after its end tag", "<script></script>ab</script>c",
              [TEXT, "script: words"],
              both(lambda b: inst("script0", "script", 'words ">ab%s"' % ("<" if b == "current" else ""))
                   + inst("text1", "text", "parent nil", 'words "c"') + root("script0", "text1"))),
    instances("comment and doctype words keep their white space", '<!DOCTYPE html><!-- a "q" -->x',
              [TEXT, "!doctype: words", "comment: words"],
              inst("!doctype0", "!doctype", 'words " html"') + inst("comment1", "comment", 'words " a "q" "')
              + inst("text2", "text", "parent nil", 'words "x"') + root("!doctype0", "comment1", "text2")),
    instances("a line feed is a blank in the words; quotes and backslashes are escaped",
              '<p>a\nb "c" d\\e</p>', [TEXT, "p: *children"],
              inst("text1", "text", "parent [p0]", 'words "a b "c" d\\e"') + inst("p0", "p", "children [text1]")
              + root("p0")),
    instances("a byte of value 255 is a character", b"<p>a\xffb</p>".decode("latin-1"), [TEXT, "p: *children"],
              inst("text1", "text", "parent [p0]", 'words "a\xffb"') + inst("p0", "p", "children [text1]")
              + root("p0")),
    instances("CRLF line ends read as line feeds; a lone carriage return stays",
              "<p a=b\r\nc=d>x\r\ny\rz</p>", [TEXT, "p: a c *children"],
              inst("text1", "text", "parent [p0]", 'words "x y\rz"') + inst("p0", "p", 'a "b"', 'c "d"',
                                                                            "children [text1]") + root("p0")),
    instances("an end tag with an empty name ends the import at the top level", "<p>a</p></><p>b</p>",
              [TEXT, "p: *children"],
              inst("text1", "text", "parent [p0]", 'words "a"') + inst("p0", "p", "children [text1]") + root("p0"),
              result=3),
    instances("an element with 70 children lists 59 of them (the earlier build all)", SEVENTY_BR,
              ["br: parent", "div: *children"], both(seventy_br)),
    instances("45 unquoted attributes: 39 are kept (the earlier build keeps all)", UNQUOTED_45,
              ["p: %s *children" % " ".join("a%d" % i for i in range(1, 46))], both(unquoted_45)),
    instances("the earlier build reads the tag after 100 attributes as content", BR_101,
              [TEXT, "br: %s" % " ".join("a%d" % i for i in range(1, 102))], both(br_101)),
    instances("a long text is split into sibling texts (the earlier build keeps one)", "<p>%s</p>" % LONG_TEXT,
              [TEXT, "p: *children"], both(long_text)),
    instances("names that cannot be symbols are left out", "<p a(b=1 c=2><x;y>t</x;y></p>",
              [TEXT, "p: c *children"],
              inst("text2", "text", "parent nil", 'words "t"') + inst("p0", "p", 'c "2"', "children") + root("p0")),
    instances("a refused instance is reported and the import goes on", "<p>Hi</p>", [TEXT],
              inst("text1", "text", "parent [p0]", 'words "Hi"')
              + class_not_found("p") + syntax_error("make-instance") + root("p0"),
              log={"current": "",
                   "earlier": "p1\nError on make instance\n(p0 of p (children [text1]) ) \n\np2\n"}),
    # The attribute piece of name is "(hname" with the value right after it; the
    # earlier build's log shows the text of a refused instance.
    instances("the name attribute's piece has no blank before its value", '<p name="top">Hi</p>', [TEXT],
              inst("text1", "text", "parent [p0]", 'words "Hi"')
              + class_not_found("p") + syntax_error("make-instance") + root("p0"),
              log={"current": "",
                   "earlier": 'p1\nError on make instance\n(p0 of p (hname"top") (children [text1]) ) \n\np2\n'}),
    run("without a file argument: the error page and result 0",
        '(defrule r => (printout wclips "result " (ImportHTML) crlf))\n', None,
        stdout=both(lambda b: page("result <html><head><title>Error</title></head><body>"
                                   "Error - need a file to parse for ImportHMTL</body></html>"
                                   + ("0\n" if b == "current" else "\n"))), log=""),
    run("a file that cannot be opened is logged; result 0",
        '(defrule r => (printout wclips "result " (ImportHTML "missing.html") crlf))\n', None,
        stdout=both(lambda b: page(result_line(0)[b])),
        log="Error - cannot open HTML file missing.html to parse\n"),
    instances("SetTagNum sets the next number", "<p>a</p>", [TEXT, "p: *children"],
              inst("text101", "text", "parent [p100]", 'words "a"') + inst("p100", "p", "children [text101]")
              + root("p100"), before="(SetTagNum 100) ", builds="current"),
]

FACT_TEXT = '(text of text1  parent p0  words "Hi" ) \n(p of p0  class "x" end  children text1 enchildren ) \n'

CASES += [
    # The fact form, in the current build only.
    facts("a p with an attribute and a text, each fact logged, the root not",
          "<p class=x>Hi</p>", ['(text of text1 parent p0 words "Hi")', '(p of p0 class "x" end children text1 enchildren)',
                                "(HTML-Document of root children p0 enchildren)"], log=FACT_TEXT),
    facts("a void element and an attribute called name", "<p name=a><br></p>",
          ["(br of br1 parent p0)", '(p of p0 name "a" end children br1 enchildren)',
           "(HTML-Document of root children p0 enchildren)"],
          log='(br of br1  parent p0 ) \n(p of p0  name "a" end  children br1 enchildren ) \n'),
    facts("a long text stays one fact, capped", "<p>%s</p>" % LONG_TEXT,
          ['(text of text1 parent p0 words "%s")' % LONG_TEXT[:146], "(p of p0 children text1 enchildren)",
           "(HTML-Document of root children p0 enchildren)"],
          log='(text of text1  parent p0  words "%s")) \n(p of p0  children text1 enchildren ) \n' % LONG_TEXT[:146]),
    facts("a capped script fact ends after its words", "<script src=a.js>%s</script>" % ("x" * 200),
          ['(script of script0 words "%s")' % ("x" * 153), '(text of text1 words ">")',
           "(HTML-Document of root children script0 text1 enchildren)"],
          log='(script of script0  words "%s") src "a.js" end ) \n(text of text1  words ">" ) \n' % ("x" * 153)),
    facts("doctype, comment, and !-- followed by text as an element", "<!DOCTYPE html><!-- c --><!--x-->",
          ['(!doctype of !doctype0 words " html")', '(comment of comment1 words " c ")',
           "(!--x-- of !--x--2 children enchildren)",
           "(HTML-Document of root children !doctype0 comment1 !--x--2 enchildren)"]),
    facts("implied ends of td, tr, dd and dt", "<table><tr><td>a<td>b<tr><td>c</table><dl><dt>t<dd>d</dl>",
          ['(text of text3 parent td2 words "a")', "(td of td2 parent tr1 children text3 enchildren)",
           '(text of text5 parent td4 words "b")', "(td of td4 parent tr1 children text5 enchildren)",
           "(tr of tr1 parent table0 children td2 td4 enchildren)",
           '(text of text8 parent td7 words "c")', "(td of td7 parent tr6 children text8 enchildren)",
           "(tr of tr6 parent table0 children td7 enchildren)", "(table of table0 children tr1 tr6 enchildren)",
           '(text of text11 parent dt10 words "t")', "(dt of dt10 parent dl9 children text11 enchildren)",
           '(text of text13 parent dd12 words "d")', "(dd of dd12 parent dl9 children text13 enchildren)",
           "(dl of dl9 children dt10 dd12 enchildren)",
           "(HTML-Document of root children table0 dl9 enchildren)"]),
    facts("a p ends at a div", "<p>a<div>b</div>",
          ['(text of text1 parent p0 words "a")', "(p of p0 children text1 enchildren)",
           '(text of text3 parent div2 words "b")', "(div of div2 children text3 enchildren)",
           "(HTML-Document of root children p0 div2 enchildren)"]),
    facts("25 quoted attributes keep 20", QUOTED_25,
          ["(p of p0 %s children enchildren)" % " ".join('a%d "v%d" end' % (i, i) for i in range(1, 21)),
           "(HTML-Document of root children p0 enchildren)"]),
    # Names that the engine's reader would refuse for their bytes above 0x7F (one
    # of 0x80 to 0xBF first, one of 0xF8 to 0xFF anywhere) are left out like
    # other names that cannot be symbols; UTF-8 letters are a name.
    facts("names the engine's reader refuses for their bytes above 0x7F are left out",
          '<p \x80a="1" b\xffc="2" d\xc3\xa9="3">x</p><\xbfq>y</\xbfq>',
          ['(text of text1 parent p0 words "x")', '(p of p0 d\xc3\xa9 "3" end children text1 enchildren)',
           '(text of text3 words "y")', "(HTML-Document of root children p0 enchildren)"]),
    facts("zero bytes are left out of values and words", '<p a="x\0y">b\0c</p>',
          ['(text of text1 parent p0 words "bc")', '(p of p0 a "xy" end children text1 enchildren)',
           "(HTML-Document of root children p0 enchildren)"]),
    facts("a fact the engine refuses is logged twice and the import goes on", "<test>a</test><b>c</b>",
          ['(text of text1 parent test0 words "a")', '(text of text3 parent b2 words "c")',
           "(b of b2 children text3 enchildren)", "(HTML-Document of root children test0 b2 enchildren)"],
          stdout=page("result " + special_relation("test") + "2\n" + facts_listing(*(REQUEST_FACTS + [
                          '(text of text1 parent test0 words "a")', '(text of text3 parent b2 words "c")',
                          "(b of b2 children text3 enchildren)",
                          "(HTML-Document of root children test0 b2 enchildren)"]))),
          log='(text of text1  parent test0  words "a" ) \n(test of test0  children text1 enchildren ) \n'
              'Error on creating fact.\n(test of test0  children text1 enchildren ) \n'
              '(text of text3  parent b2  words "c" ) \n(b of b2  children text3 enchildren ) \n'),
    # The reader refuses a relation holding the module separator; so does the
    # quick way of asserting a fact that reads for sure, which leaves it to the reader.
    facts("a tag name holding the module separator is refused as the reader refuses it", "<a::b>a</a::b><b>c</b>",
          [], stdout=page("result " + MODULE_SPECIFIER + "2\n" + facts_listing(*(REQUEST_FACTS + [
              '(text of text1 parent a::b0 words "a")', '(text of text3 parent b2 words "c")',
              "(b of b2 children text3 enchildren)", "(HTML-Document of root children a::b0 b2 enchildren)"]))),
          log='(text of text1  parent a::b0  words "a" ) \n(a::b of a::b0  children text1 enchildren ) \n'
              'Error on creating fact.\n(a::b of a::b0  children text1 enchildren ) \n'
              '(text of text3  parent b2  words "c" ) \n(b of b2  children text3 enchildren ) \n'),
    facts("the echo wraps every assertion, and stays on for a later call", "<p>a</p>", [],
          arguments=" echo", after=' (printout wclips (ImportHTMLFacts "d.html") crlf)',
          stdout=page("result " + (OPEN + CLOSE) * 3 + "2\n" + (OPEN + CLOSE) * 3 + "2\n"
                      + facts_listing(*(REQUEST_FACTS + [
                          '(text of text1 parent p0 words "a")', "(p of p0 children text1 enchildren)",
                          "(HTML-Document of root children p0 enchildren)",
                          '(text of text4 parent p3 words "a")', "(p of p3 children text4 enchildren)",
                          "(HTML-Document of root children p3 enchildren)"])))),
    facts("the tolerance is off after the import, also after ReportErrors TRUE", "", [],
          before="(ReportErrors TRUE) ", after=' (assert-string "(a") (printout wclips "after")',
          stdout=page("result 2\n" + SYNTAX + HALTED_RULE)),
    facts("a file that cannot be opened: logged, result 0, tolerance off", None, [], result=0,
          after=' (assert-string "(a") (printout wclips "after")',
          stdout=page("result 0\n" + SYNTAX + HALTED_RULE),
          log="Error - cannot open HTML file d.html to parse\n"),
    facts("instance and fact imports share the numbering", "<p>a</p>",
          ['(text of text4 parent p3 words "a")', "(p of p3 children text4 enchildren)",
           "(HTML-Document of root children p3 enchildren)"],
          before='(ImportHTML "d.html") ', prefix=SHOWN + classes(TEXT, "p: *children"),
          stdout=page(inst("text1", "text", "parent [p0]", 'words "a"') + inst("p0", "p", "children [text1]")
                      + root("p0") + "result 2\n" + facts_listing(*(REQUEST_FACTS + [
                          '(text of text4 parent p3 words "a")', "(p of p3 children text4 enchildren)",
                          "(HTML-Document of root children p3 enchildren)"])))),
    run("without a file argument: the error page, then exit 401",
        '(defrule r => (ImportHTMLFacts) (printout wclips "no"))\n', None, builds="current",
        status=401, stdout=HEADER + error_section(NO_FILE_FACTS),
        log="err_msg called with %s\n%s\n" % (NO_FILE_FACTS, NO_FILE_FACTS)),
]
