"""Script snippets: framesets, dialogs, applets, bubble help, the status bar,
script functions and buttons, and the counters that name them across calls."""

from functools import partial

from pagecase import AFTER, HALT, T, not_text_message, rules_case, type_message

FRAMESET_USAGE = (
    "Frameset has been passed an incorrect number of arguments.\nCorrect usage is:<br><br>(Frameset "
    "\"c1,c2,c3...cn\"\"r11, r12, r13...r1n\" \"cell11.html, cell12.html, cell13.html, ..., cell1n.html\""
    "\"r21, r22, r23...r2n\" \"cell21.html, cell22.html, cell23.html, ..., cell2n.html\"\"r31, r32, "
    "r33...r3n\" \"cell31.html, cell32.html, cell33.html, ..., cell3n.html\")<br><br>")
POPUP_COUNT = ("PopUp has been passed an incorrect number of arguments.\nCorrect usage is:\n\n"
               "(PopUp message OnTrueURL OnFalseURL)\n\n")
POPUP_TYPES = ("PopUp() has been passed incorrect arguments.\nCorrect usage is:\n\n"
               "PopUp(message OnTrueURL OnFalseURL)\n\n")
POPUP2_COUNT = "PopUp2 has been passed an incorrect number of arguments.\nCorrect usage is:\n\n(PopUp2 message)\n\n"
POPUP2_TYPES = "PopUp2() has been passed incorrect arguments.\nCorrect usage is:\n\nPopUp2(message)\n\n"
APPLET_COUNT = ("CallApplet has been passed an incorrect number of arguments.\nCorrect usage is:\n\n(CallApplet "
                "AppletName Width Height CodeBase [Param1 Value1 [Param2 Value2] ...])\n\n")
APPLET_TYPES = ("CallApplet has been passed incorrect arguments.\nCorrect usage is:\n\n(CallApplet AppletName "
                "Width Height CodeBase [Param1 Value1 [Param2 Value2] ...])\n\n")
APPLET_END = ("<hr>This space is normally occupied by a Java(tm) applet \nthat is control through <a href=/index.html>"
              "\nKestrelon(tm).</a>  If your browser \ndoesn't handle Java applets you might consider upgrading to "
              "\n<a href=/browsers.html>one that does.</a>\n<hr>\n</APPLET>\n")
BUBBLE_COUNT = ("BubbleHelp has been passed an incorrect number of arguments.\nCorrect usage is:\t"
                "(BubbleHelp target message seconds)\n\n")
BUTTON_COUNT = "ButtonClick takes at least two arguments, a caption (string) and the name of a function (string)"


def popup2(n, message):
    return ('<SCRIPT LANGUAGE="JavaScript">\nfunction box%d() {\n  alert("%s");\n}\n</SCRIPT>\n'
            '<form><input type="button" value="Show message" onclick="box%d()"></form>\n' % (n, message, n))


def bubble(name, target, message, delay):
    return ('<SCRIPT>\nfunction popuphelp%s(){msg=window.open("","PopupHelp%s","toolbar=no,width=250,height=280");\n'
            'msg.document.write("<h4>%s</h4>");\nsetTimeout(\'msg.close()\', %d);\n}</script>\n'
            '<A href = "/help.html" onMouseOver="popuphelp%s();return true;">%s</a>\n'
            % (name, name, message, delay, name, target))


def button(n, caption, call):
    return ('<form name="ButForm%d">\n<input type="button" name="Button%d" value="%s" onClick="%s">\n</form>'
            % (n, n, caption, call))


def function(name, parameters, body):
    return ('<SCRIPT language="JavaScript">\n<!-- hide from old browsers\nfunction %s(%s) {\n%s}\n'
            '// end hide -->\n</SCRIPT>' % (name, parameters, body))


def marquee(message, seed):
    return ('<SCRIPT LANGUAGE="JavaScript">\n<!--\nvar timerTwo;\nfunction scrollit_r2l(seed) {\n'
            '  var msg = "%s";\n  var out = " ";\n  var next = function () { scrollit_r2l(seed); };\n'
            '  if (seed > 100) {\n    seed--;\n  } else if (seed > 0) {\n'
            '    for (var c = 0; c < seed; c++) out += " ";\n    window.status = out + msg;\n    seed--;\n'
            '  } else if (-seed < msg.length) {\n    window.status = out + msg.substring(-seed);\n    seed--;\n'
            '  } else {\n    window.status = " ";\n'
            '    timerTwo = window.setTimeout(function () { scrollit_r2l(100); }, 75);\n    return;\n  }\n'
            '  timerTwo = window.setTimeout(next, 100);\n}\nscrollit_r2l(%d);\n// -->\n</SCRIPT>\n' % (message, seed))


# The actions after the title; none of these functions looks at the title.
case = partial(rules_case, titled=True)


CASES = [
    # Framesets.
    case("Frameset with two arguments", '(Frameset "50%,50%" "100%") ' + AFTER, FRAMESET_USAGE + "|after|"),
    case("Frameset without arguments", "(Frameset)", FRAMESET_USAGE),
    case("Frameset with columns only", '(Frameset "50%,50%")', '\n<FRAMESET COLS="50%,50%">\n' + FRAMESET_USAGE),
    case("Frameset of two columns",
         '(Frameset "50%,50%" "100%" "a.html,top" "30%,70%" "b.html,left,c.html,right")',
         '\n<FRAMESET COLS="50%,50%">\n   <FRAMESET ROWS="100%">\n      <FRAME SRC="a.html" NAME="top">\n'
         '   </FRAMESET>\n   <FRAMESET ROWS="30%,70%">\n      <FRAME SRC="b.html" NAME="left">\n'
         '      <FRAME SRC="c.html" NAME="right">\n   </FRAMESET>\n</FRAMESET>\n'),
    case("Frameset keeps blanks of items and skips unused pairs and items",
         '(Frameset "100%" "100%" "a.html, top,x.html" "9%" "unused,pair")',
         '\n<FRAMESET COLS="100%">\n   <FRAMESET ROWS="100%">\n      <FRAME SRC="a.html" NAME=" top">\n'
         '   </FRAMESET>\n</FRAMESET>\n'),
    case("Frameset with too few cells stops after what it wrote",
         '(Frameset "50%,50%" "100%" "a.html,top" "30%,70%" "b.html,left,c.html")',
         '\n<FRAMESET COLS="50%,50%">\n   <FRAMESET ROWS="100%">\n      <FRAME SRC="a.html" NAME="top">\n'
         '   </FRAMESET>\n   <FRAMESET ROWS="30%,70%">\n' + FRAMESET_USAGE),
    case("Frameset with a symbol", '(Frameset "100%" "100%" top) ' + AFTER,
         type_message("Frameset", 3, "string") + FRAMESET_USAGE + HALT),

    # Dialogs.
    case("PopUp", '(PopUp "Leave?" "yes.html" "no.html")',
         '<SCRIPT LANGUAGE="LiveScript">\nif(confirm("Leave?")){\n\twindow.location.replace("yes.html")\n'
         '}\nelse{\n  window.location.replace("no.html")\n}\n</SCRIPT>\n'),
    case("PopUp with two arguments", '(PopUp "a" "b") ' + AFTER, POPUP_COUNT + "|after|"),
    case("PopUp with a symbol as OnFalseURL", '(PopUp "a" "b" c) ' + AFTER,
         type_message("PopUp", 3, "string") + POPUP_TYPES + HALT),
    case("PopUp2 twice, with a refused call between", '(PopUp2 "one") (PopUp2) (PopUp2 "a" "b") (PopUp2 "two")',
         popup2(1, "one") + POPUP2_COUNT * 2 + popup2(2, "two")),
    case("PopUp2 with a symbol", "(PopUp2 hello) " + AFTER, type_message("PopUp2", 1, "string") + POPUP2_TYPES + HALT),

    # Applets.
    case("CallApplet with five arguments", '(CallApplet "A" 1 2 "cb" "x") ' + AFTER, APPLET_COUNT + "|after|"),
    case("CallApplet with three arguments", '(CallApplet "A" 1 2)', APPLET_COUNT),
    case("CallApplet values by their type",
         '(CallApplet "Clock" 100 50 "/classes" "speed" 1.5 "count" 3 "label" "Go" "mode" fast)',
         '<APPLET CODEBASE="/classes" CODE=Clock WIDTH=100 HEIGHT=50>\n<PARAM NAME=speed VALUE=1.500000>\n'
         '<PARAM NAME=count VALUE=3>\n<PARAM NAME=label VALUE="Go">\n<PARAM NAME=mode VALUE= >\n' + APPLET_END),
    case("CallApplet takes a float size as its integer", '(CallApplet "A" 9.9 -2.5 "cb")',
         '<APPLET CODEBASE="cb" CODE=A WIDTH=9 HEIGHT=-2>\n' + APPLET_END),
    case("CallApplet with a text as width", '(CallApplet "A" "wide" 2 "cb") ' + AFTER,
         type_message("CallApplet", 2, "integer") + APPLET_TYPES + HALT),
    case("CallApplet with a symbol as code base", '(CallApplet "A" 1 2 cb) ' + AFTER,
         type_message("CallApplet", 4, "string") + APPLET_TYPES + HALT),

    # Bubble help: the letters b, c, ... ; the delay counts seconds.
    case("BubbleHelp twice, with a refused call between",
         '(BubbleHelp "Help" "Click <b>here</b>" 2) (BubbleHelp "x") (BubbleHelp "More" "Wait" 0.25)',
         bubble("b", "Help", "Click <b>here</b>", 2000) + BUBBLE_COUNT + bubble("c", "More", "Wait", 250)),
    case("BubbleHelp with a negative delay", '(BubbleHelp "t" "m" -3)', bubble("b", "t", "m", 0)),
    case("BubbleHelp names past z stay script names",
         "(loop-for-count 24 (BubbleHelp \"t\" \"m\" 1)) (BubbleHelp \"y\" \"m\" 1) (BubbleHelp \"n\" \"m\" 1) "
         "(BubbleHelp \"n\" \"m\" 1)",
         "".join(bubble(chr(ord("b") + i), "t", "m", 1000) for i in range(24)) + bubble("z", "y", "m", 1000)
         + bubble("z1", "n", "m", 1000) + bubble("z2", "n", "m", 1000)),

    # Status bar.
    case("Marquee of 9 characters starts with the seed 4", '(Marquee "Hello you")', marquee("Hello you", 4)),
    case("Marquee with no argument", "(Marquee) " + AFTER,
         "Marquee has been passed an incorrect number of arguments.\nCorrect usage is:\t(Marquee message)\n\n|after|"),
    case("StatusBar", '(StatusBar "Welcome")', "<script>self.defaultStatus='Welcome'; </script>"),
    case("StatusBar with two arguments", '(StatusBar "a" "b") ' + AFTER,
         "Function Status has been passed an incorrect number of arguments.\nCorrect usage is:\t"
         "(StatusBar message)\n\n|after|"),

    # Script functions and buttons.
    case("JSFunction with parameters", '(JSFunction "add3" "return a + b + c;\n" (create$ a b c))',
         function("add3", "a, b, c", "return a + b + c;\n")),
    case("JSFunction with an empty multifield and with none",
         '(JSFunction "f" "x();" (create$)) (JSFunction "g" "y();")', function("f", "", "x();") + function("g", "", "y();")),
    case("JSFunction with a text for the parameters", '(JSFunction "f" "x();" "a") ' + AFTER,
         type_message("JSFunction", 3, "multifield") + HALT),
    case("ButtonClick three times counts 1, 3, 5",
         '(ButtonClick "Go" "go") (ButtonClick "Add" "add" (create$ "\'x\'" y)) (ButtonClick "No")'
         ' (ButtonClick "Last" "last" (create$))',
         button(1, "Go", "go()") + button(3, "Add", "add('x', y)") + BUTTON_COUNT + button(5, "Last", "last()")),
    case("ButtonClick with a number among the arguments", '(ButtonClick "Add" "add" (create$ 1 x)) ' + AFTER,
         type_message("ButtonClick", 3, "multifield of symbols or strings") + button(1, "Add", "add(, x)") + HALT),
    case("ButtonClick with a text for the arguments", '(ButtonClick "Go" "go" "a") ' + AFTER,
         type_message("ButtonClick", 3, "multifield") + HALT),
    case("ButtonClick reads caption and function in argument order", "(ButtonClick 1 2) " + AFTER,
         not_text_message("ButtonClick", 1) + not_text_message("ButtonClick", 2) + button(1, "", "()") + HALT),
]

# The counters live for the whole request: calls from several rules go on numbering.
CASES.append(rules_case(
    "counters go on across rules", '(Title "T") (PopUp2 "a") (ButtonClick "b" "f") (BubbleHelp "c" "d" 1)',
    T + popup2(1, "a") + button(1, "b", "f()") + bubble("b", "c", "d", 1000)
    + popup2(2, "e") + button(3, "g", "h()") + bubble("c", "i", "j", 1000),
    extra_rules='(defrule later (declare (salience -1)) => (PopUp2 "e") (ButtonClick "g" "h") (BubbleHelp "i" "j" 1))\n'))
