"""The page head with its title, and the page attributes that its BODY tag carries."""

from cgicase import title_head
from enginetext import count_message, halted, missing_function, not_text_message
from pagecase import one_rule, rule_case


def run(name, actions, **expected):
    """A row of the rule go in t.clp, which does the actions in order."""
    return rule_case(name, one_rule(*actions, rule="go"), file="t.clp", **expected)


def body(bgcolor="#000000", text="#FFFFFF", alink="#0000FF", vlink="#00FF00", link="#666666", tile=None):
    background = ' background="%s"\n' % tile if tile else ""
    return ('<BODY %s bgcolor="%s" text="%s" alink="%s" vlink="%s" link="%s">'
            % (background, bgcolor, text, alink, vlink, link))


HALTED = halted("go")


def wrong_count(function):
    """The engine's count message, then the attribute function's own."""
    return count_message(function, "exactly", 1) + "function '%s' takes exactly one argument" % function


TITLE_COUNT = "\n\n<html>\nfunction 'title' takes at most two arguments"
LATE = "Too much of page created already - page attribute ingnored\n"  # "ingnored" is the log's own spelling
LATE_BACKGROUND = "Too much of page created already - page attribute ignored\n"

# Each attribute function: its two rule-language names and its name in its messages.
ATTRIBUTES = [("Background", "background", "background"), ("Text", "text", "text"), ("Alink", "alink", "alink"),
              ("Vlink", "vlink", "vlink"), ("Glink", "glink", "glink"), ("Tile", "tile", "tile")]

CASES = [
    run("title alone writes the default head", ['(Title "Hello")'], body=title_head("Hello")),
    run("a second argument drops exactly the no-cache line", ['(title "Hello" x)'],
        body=title_head("Hello", cache=False)),
    run("the second argument may be of any kind", ['(Title "Hi" 0)'], body=title_head("Hi", cache=False)),
    run("the title text is written as it is", ['(Title "A <b>bold</b> &amp; title")'],
        body=title_head("A <b>bold</b> &amp; title")),
    run("the six attributes before the title reach the BODY tag",
        ['(Background "#111111") (text "#222222") (alink "#333333") (Vlink "#444444") (glink "#555555")',
         '(tile "back.gif") (Title "Colours")'],
        body=title_head("Colours", body=body("#111111", "#222222", "#333333", "#444444", "#555555",
                                                     "back.gif"))),
    run("lower-case and capitalised names set the same attribute",
        ['(background "#111111") (Text "#222222") (Alink "#333333") (vlink "#444444") (Glink "#555555")',
         '(Title "Colours")'],
        body=title_head("Colours", body=body("#111111", "#222222", "#333333", "#444444", "#555555"))),
    run("a tile puts its image and a line end before bgcolor", ['(Tile "stone.gif") (Title "T")'],
        body=title_head("T", body=body(tile="stone.gif"))),
    run("a tile of NULL removes the image again", ['(tile "stone.gif") (tile "NULL") (Title "T")'],
        body=title_head("T")),
    run("only the exact text NULL means no image", ['(tile "null") (Title "T")'],
        body=title_head("T", body=body(tile="null"))),
    run("attributes after the title change nothing and log one line each",
        ['(Title "T")', '(background "#111111") (Text "#222222") (alink "#333333") (vlink "#444444")',
         '(Glink "#555555") (tile "late.gif") (printout wclips "|end")'],
        body=title_head("T") + "|end", log=LATE_BACKGROUND + LATE * 5),
    run("a second title ends the process; the earlier build writes a second head",
        ['(Title "One")', '(title "Two")', '(printout wclips "|after")'],
        status={"current": 22, "earlier": 0},
        body={"current": title_head("One") + "\n\n<html>\nToo late to specify title\n",
              "earlier": title_head("One") + "\n\n<html>\nToo late to specify title\n"
              + title_head("Two")[len("\n\n<html>"):] + "|after"}),
    run("a title without argument or with three is refused and a later one still works",
        ['(Title)', '(Title "a" "b" "c")', '(Title "Late")'],
        body=TITLE_COUNT + TITLE_COUNT + title_head("Late")),
    run("a title that is not text writes an empty title after the engine's message", ['(Title 42)',
                                                                                      '(printout wclips "|no")'],
        body="\n\n<html>" + not_text_message("Title", 1) + title_head("")[len("\n\n<html>"):] + HALTED),
    run("the seventh attribute function cannot be called", ['(clink "x")'],
        body=missing_function("clink") + "(defrule MAIN::go\n   =>\n   (clink\n"),
]

# A wrong argument count: the engine's message, the function's own, and the halt;
# after the title the log line follows as well.
for upper, lower, message_name in ATTRIBUTES:
    CASES.append(run("(%s) without argument before the title" % lower,
                     ["(%s)" % lower, '(printout wclips "|no")'],
                     body=wrong_count(message_name) + HALTED,
                     log=""))
    CASES.append(run("(%s a b) after the title" % upper,
                     ['(Title "T")', "(%s a b)" % upper, '(printout wclips "|no")'],
                     body=title_head("T") + wrong_count(message_name) + HALTED,
                     log=LATE_BACKGROUND if lower == "background" else LATE))
