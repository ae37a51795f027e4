"""The page head with its title, and the page attributes that its BODY tag carries."""

from cgicase import GET, HEADER, Case, page, title_head


def rules(*actions):
    """A rule file whose one rule does the actions in order."""
    return {"t.clp": "(defrule go => %s)\n" % " ".join(actions)}


def run(name, actions, **expected):
    return Case(name, GET("prog_name=t.clp"), rules(*actions), **expected)


def body(bgcolor="#000000", text="#FFFFFF", alink="#0000FF", vlink="#00FF00", link="#666666", tile=None):
    background = ' background="%s"\n' % tile if tile else ""
    return ('<BODY %s bgcolor="%s" text="%s" alink="%s" vlink="%s" link="%s">'
            % (background, bgcolor, text, alink, vlink, link))


COUNT_MESSAGE = "[ARGACCES4] Function %s expected exactly 1 argument(s)\nfunction '%s' takes exactly one argument"
HALTED = "[PRCCODE4] Execution halted during the actions of defrule go.\n"
TITLE_COUNT = "\n\n<html>\nfunction 'title' takes at most two arguments"
LATE = "Too much of page created already - page attribute ingnored\n"  # "ingnored" is the log's own spelling
LATE_BACKGROUND = "Too much of page created already - page attribute ignored\n"

# Each attribute function: its two rule-language names and its name in its messages.
ATTRIBUTES = [("Background", "background", "background"), ("Text", "text", "text"), ("Alink", "alink", "alink"),
              ("Vlink", "vlink", "vlink"), ("Glink", "glink", "glink"), ("Tile", "tile", "tile")]

CASES = [
    run("title alone writes the default head", ['(Title "Hello")'], stdout=page(title_head("Hello"))),
    run("a second argument drops exactly the no-cache line", ['(title "Hello" x)'],
        stdout=page(title_head("Hello", cache=False))),
    run("the second argument may be of any kind", ['(Title "Hi" 0)'], stdout=page(title_head("Hi", cache=False))),
    run("the title text is written as it is", ['(Title "A <b>bold</b> &amp; title")'],
        stdout=page(title_head("A <b>bold</b> &amp; title"))),
    run("the six attributes before the title reach the BODY tag",
        ['(Background "#111111") (text "#222222") (alink "#333333") (Vlink "#444444") (glink "#555555")',
         '(tile "back.gif") (Title "Colours")'],
        stdout=page(title_head("Colours", body=body("#111111", "#222222", "#333333", "#444444", "#555555",
                                                     "back.gif")))),
    run("lower-case and capitalised names set the same attribute",
        ['(background "#111111") (Text "#222222") (Alink "#333333") (vlink "#444444") (Glink "#555555")',
         '(Title "Colours")'],
        stdout=page(title_head("Colours", body=body("#111111", "#222222", "#333333", "#444444", "#555555")))),
    run("a tile puts its image and a line end before bgcolor", ['(Tile "stone.gif") (Title "T")'],
        stdout=page(title_head("T", body=body(tile="stone.gif")))),
    run("a tile of NULL removes the image again", ['(tile "stone.gif") (tile "NULL") (Title "T")'],
        stdout=page(title_head("T"))),
    run("only the exact text NULL means no image", ['(tile "null") (Title "T")'],
        stdout=page(title_head("T", body=body(tile="null")))),
    run("attributes after the title change nothing and log one line each",
        ['(Title "T")', '(background "#111111") (Text "#222222") (alink "#333333") (vlink "#444444")',
         '(Glink "#555555") (tile "late.gif") (printout wclips "|end")'],
        stdout=page(title_head("T") + "|end"), log=LATE_BACKGROUND + LATE * 5),
    run("a second title ends the process; the earlier build writes a second head",
        ['(Title "One")', '(title "Two")', '(printout wclips "|after")'],
        status={"current": 22, "earlier": 0},
        stdout={"current": HEADER + title_head("One") + "\n\n<html>\nToo late to specify title\n",
                "earlier": page(title_head("One") + "\n\n<html>\nToo late to specify title\n"
                                + title_head("Two")[len("\n\n<html>"):] + "|after")}),
    run("a title without argument or with three is refused and a later one still works",
        ['(Title)', '(Title "a" "b" "c")', '(Title "Late")'],
        stdout=page(TITLE_COUNT + TITLE_COUNT + title_head("Late"))),
    run("a title that is not text writes an empty title after the engine's message", ['(Title 42)',
                                                                                      '(printout wclips "|no")'],
        stdout=page("\n\n<html>[ARGACCES6] Function RtnLexeme received a request from function Title for "
                    "argument #1 which is not of type symbol, string, or instance name\n"
                    + title_head("")[len("\n\n<html>"):] + HALTED)),
    Case("the seventh attribute function cannot be called", GET("prog_name=t.clp"), rules('(clink "x")'),
         stdout=page("\n[EXPRNPSR3] Missing function declaration for clink.\n\nERROR:\n(defrule MAIN::go\n"
                     "   =>\n   (clink\n")),
]

# A wrong argument count: the engine's message, the function's own, and the halt;
# after the title the log line follows as well.
for upper, lower, message_name in ATTRIBUTES:
    CASES.append(run("(%s) without argument before the title" % lower,
                     ["(%s)" % lower, '(printout wclips "|no")'],
                     stdout=page(COUNT_MESSAGE % (message_name, message_name) + HALTED),
                     log=""))
    CASES.append(run("(%s a b) after the title" % upper,
                     ['(Title "T")', "(%s a b)" % upper, '(printout wclips "|no")'],
                     stdout=page(title_head("T") + COUNT_MESSAGE % (message_name, message_name) + HALTED),
                     log=LATE_BACKGROUND if lower == "background" else LATE))
