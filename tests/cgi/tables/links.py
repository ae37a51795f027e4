"""Links, line and paragraph breaks, rules, headings, pictures and font colours,
with the page-order guards: before the title most of them end the process with
exit status 23 (the earlier build reports and goes on), the pictures and the
colour write a notice and halt the run."""

from pagecase import HALTED, SECOND, count_message, page_case


def notice(what):
    return "This error occured because you attempted to %s before setting the title.<p>" % what


GIF_NOTICE = notice(" add a picture ") + " Exited with value 1\n"
LINK_GIF_NOTICE = (notice(" add a link ") + " Exited with value 1\n"
                   "This error occured because you attempted to add a GIF before the title.\n Exited with value 1\n")
COLOR_NOTICE = notice("set a color ") + " Exited with value 1\n"


def before_title(call, message, markup):
    """A guarded element before the title: exit 23 after the message; the earlier
    build writes the message and still the element, and the run goes on."""
    return page_case("%s before the title" % call, call, {"current": message, "earlier": message + markup + SECOND},
                     title=False, status={"current": 23, "earlier": 0})


def wrong_count(name, call, function, count, message=""):
    """A call that the engine's count check refuses: its message, the function's own, the halt."""
    return page_case(name, call, count_message(function, "exactly", count) + message + HALTED)


CASES = [
    # Link
    page_case("Link writes one anchor, texts unchanged", '(Link "/a?b=1&c=2" "<b>go</b>")',
              '<a href="/a?b=1&c=2"><b>go</b></a>' + SECOND),
    wrong_count("Link with one argument", '(Link "/a")', "Link", 2, "Error:Link requires two arguments"),
    wrong_count("Link with three arguments", '(Link "/a" "b" "c")', "Link", 2, "Error:Link requires two arguments"),
    before_title('(Link "/a" "b")', "You must first title the page before adding a link", '<a href="/a">b</a>'),

    # Line breaks, paragraph breaks and rules under every name
    page_case("Br, P and Hr under all their names", "(Br) (line1) (Line1) (P) (line2) (Line2) (Hr) (Rule) (rule)",
              "<br><br><br><p><p><p><hr><hr><hr>" + SECOND),
    wrong_count("Br with an argument", "(Br 1)", "line1", 0, "Error:line1 takes no arguments"),
    wrong_count("P with an argument", "(P x)", "line2", 0, "Error:line2 takes no arguments"),
    wrong_count("Hr with an argument", '(Hr "x")', "hr", 0, "Error:rule takes no arguments"),
    before_title("(Br)", "You must first title the page before adding a blank line", "<br>"),
    before_title("(P)", "You must first title the page before adding blank lines", "<p>"),
    before_title("(rule)", "You must first title the page before adding a ruler", "<hr>"),

    # Headings: levels 1 to 3 without a line end, 4 to 6 with one; markup passes.
    page_case("Headings under both names",
              " ".join('(h%d "<i>a</i>") (H%d b)' % (n, n) for n in range(1, 7)),
              "".join("<h%d><i>a</i></h%d>%s<h%d>b</h%d>%s" % (n, n, "\n" if n > 3 else "", n, n,
                                                              "\n" if n > 3 else "") for n in range(1, 7))
              + SECOND),
    wrong_count("A heading with no argument: only the engine's message", "(h3)", "h3", 1),
    wrong_count("A heading with two arguments: only the engine's message", '(H5 "a" "b")', "h5", 1),
    before_title('(h2 "x")', "You must first title the page before adding text", "<h2>x</h2>"),

    # LinkGIF: image, alternative text, target, then height, width, alignment
    page_case("LinkGIF with three arguments", '(LinkGIF "a.gif" "A picture" "/next")',
              '<a href="/next"><img src="a.gif" alt="A picture"></a>\n' + SECOND),
    page_case("LinkGIF with six arguments, and a seventh that is ignored",
              '(LinkGIF "a.gif" "A" "/n" 10 20.9 left) (LinkGIF "a.gif" "A" "/n" 1 2 top more)',
              '<a href="/n"><img src="a.gif" height=10 width=20 align=left alt="A"></a>\n'
              '<a href="/n"><img src="a.gif" height=1 width=2 align=top alt="A"></a>\n' + SECOND),
    page_case("LinkGIF with two arguments goes on", '(LinkGIF "a.gif" "A")',
              "<bold>Function LinkGIF requires at least three arguments.</bold>\n" + SECOND),
    page_case("LinkGIF before the title writes no markup and halts", '(LinkGIF "a.gif" "A" "/n")',
              LINK_GIF_NOTICE + HALTED, title=False),

    # GIF: image, alternative text, then height, width, alignment
    page_case("GIF with two arguments", '(GIF "a.gif" "A")', '<img src="a.gif" alt="A">\n' + SECOND),
    page_case("GIF with three, four and five arguments",
              '(GIF "a.gif" "A" 5) (GIF "a.gif" "A" 5 6) (GIF "a.gif" "A" 5 6 middle extra)',
              '<img src="a.gif" height=5 alt="A">\n<img src="a.gif" height=5 width=6 alt="A">\n'
              '<img src="a.gif" height=5 width=6 align=middle alt="A">\n' + SECOND),
    page_case("GIF with one argument goes on", '(GIF "a.gif")',
              "<bold>Function GIF requires at least two arguments.</bold>\n" + SECOND),
    page_case("GIF before the title writes the notice, then the picture, and halts", '(GIF "a.gif" "A")',
              GIF_NOTICE + '<img src="a.gif" alt="A">\n' + HALTED, title=False),

    # color
    page_case("color and Color", '(color "red") (Color "#00FF00")',
              '<font color="red">\n<font color="#00FF00">\n' + SECOND),
    wrong_count("color with no argument", "(color)", "color", 1, "function 'color' takes exactly one argument\n"),
    page_case("color before the title writes the notice, then the colour, and halts", "(color red)",
              COLOR_NOTICE + '<font color="red">\n' + HALTED, title=False),

    # With the engine's tolerance on the run goes on after a notice, and each
    # later notice starts with the exit notice of value 2.
    page_case("A second notice before the title starts with value 2",
              '(ReportErrors TRUE) (GIF "a.gif" "A") (color red)',
              GIF_NOTICE + '<img src="a.gif" alt="A">\n Exited with value 2\n' + COLOR_NOTICE + '<font color="red">\n'
              + SECOND, title=False, builds="current"),
]
