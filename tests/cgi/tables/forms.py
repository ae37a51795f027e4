"""Forms: BeginForm, the field functions, EndForm with its buttons and its fact
dump, and Write. Misuse that a form function finds itself writes its message and
the run goes on; a count or type that the engine refuses halts it."""

from cgicase import GET, both
from enginetext import missing_argument_message, missing_function
from pagecase import HALTED, SECOND, count_message, page_case, trace, type_message

FORM = '<FORM METHOD=POST ACTION="/cgi-bin/kestrelon">'
OPEN = '(BeginForm "/cgi-bin/kestrelon") '
NO_FORM = "<bold>You are defining a form field which is in no form.</bold>"
NO_FORM_AREA = "<bold>You are defining a form area which is in no form.</bold>"


def in_form(name, actions, body, **options):
    """A row whose rule first opens a form; body is what follows the form tag."""
    return page_case(name, OPEN + actions, _prefixed(body), **options)


def _prefixed(body):
    if isinstance(body, dict):
        return {build: FORM + text for build, text in body.items()}
    return FORM + body


def submit(caption, build):
    return ("</PRE>" if build == "earlier" else "") + '<INPUT NAME="SUBMIT" VALUE="%s" TYPE="SUBMIT">' % caption


def hidden(name, value):
    return '<INPUT NAME="%s" TYPE="HIDDEN" VALUE="%s QRXHF">' % (name, value)


# The facts of the dump case: a deffacts of its own, then the request. The control
# fields, the login secrets and the engine's initial fact stay out of the dump;
# template facts go in as the engine prints them.
DUMP_FACTS = '''(deftemplate person (slot name))
(deffacts carried
  (color blue)
  (shade "dark blue")
  (pair "a" "b")
  (said "say \\"hi\\" <now> & then")
  (empty)
  (lines "one
two")
  (person (name Ada)))
'''
DUMP_REQUEST = GET("prog_name=f.clp&num_rules=-1&suppress_errors=0&x=1", AUTH_PASSWORD="secret", AUTH_USER="ada",
                   HTTP_AUTHORIZATION="Basic YWRhOnNlY3JldA==")


def dump(build):
    current = build == "current"
    pair = "&quot;a` `b&quot;" if current else "&quot;a&quot; &quot;b&quot;"
    # The engine prints a string field with its inner quotes as they are.
    said = ("&quot;say `hi` &lt;now&gt; &amp; then&quot;" if current
            else "&quot;say &quot;hi&quot; &lt;now&gt; &amp; then&quot;")
    return "".join([
        hidden("color", "blue"), hidden("shade", "&quot;dark blue&quot;"), hidden("pair", pair),
        hidden("said", said), hidden("empty", ""), hidden("lines", "&quot;one<br>;two&quot;"),
        hidden("person", "(name Ada)"),
        hidden("REQUEST_METHOD", "&quot;GET&quot;"),
        hidden("QUERY_STRING", "&quot;prog_name=f.clp&amp;num_rules=-1&amp;suppress_errors=0&amp;x=1&quot;"),
        hidden("AUTH_USER", "&quot;ada&quot;"), hidden("x", "&quot;1&quot;")])


# A template fact with a string slot, before an ordered fact: the printed slots
# are the value, their quotes turned to back quotes (the earlier build: entities).
TEMPLATE_FACTS = '(deftemplate person (slot name))\n(deffacts d (person (name "Ann")) (color blue))\n'


def template_dump(build):
    ann = "(name `Ann`)" if build == "current" else "(name &quot;Ann&quot;)"
    return (hidden("person", ann) + hidden("color", "blue") + hidden("REQUEST_METHOD", "&quot;GET&quot;")
            + hidden("QUERY_STRING", "&quot;prog_name=f.clp&quot;"))


def dumped_form(build, fields):
    """The form of a dump: the fields before the buttons, in the earlier build after them."""
    buttons = submit("Send", build) + '<INPUT TYPE="RESET">'
    inner = fields + buttons if build == "current" else buttons + fields
    return FORM + inner + "</FORM>" + SECOND


def field_trace(relation, value):
    """The earlier build's trace lines for one dumped field, its escaping writer's line among them."""
    return ["Rest is", value, "rest = ", '<INPUT NAME="%s" TYPE="HIDDEN" VALUE="' % relation, "just called PrintCLIPS",
            "in HTMLWriteText", "just called HtmlWriteText"]


# A printed fact longer than 254 characters: the earlier build cuts it there.
LONG_VALUE = "x" * 300


def long_value(build):
    printed = 'f-1     (long "%s")' % LONG_VALUE
    if build == "earlier":
        printed = printed[:254]
    return printed[printed.index("(") + len("(long "):-1].replace('"', "&quot;")


def long_dump(build):
    return (hidden("long", long_value(build)) + hidden("REQUEST_METHOD", "&quot;GET&quot;")
            + hidden("QUERY_STRING", "&quot;prog_name=f.clp&quot;"))


CASES = [
    # BeginForm
    page_case("BeginForm with an action only", '(BeginForm "/cgi-bin/kestrelon")', FORM + SECOND),
    page_case("BeginForm with the rule file, and a third argument that is not read",
              '(BeginForm "/cgi-bin/kestrelon" "f.clp" 42)',
              FORM + '<INPUT TYPE="hidden" NAME="prog_name" VALUE="f.clp">\n' + SECOND),
    page_case("BeginForm with no argument", "(BeginForm)",
              count_message("BeginForm", "at least", 1)
              + "<bold>Function BeginForm requires at least one argument.</bold>" + HALTED),
    page_case("BeginForm with no argument leaves the form closed",
              '(ReportErrors TRUE) (BeginForm) (FormField "n")',
              count_message("BeginForm", "at least", 1)
              + "<bold>Function BeginForm requires at least one argument.</bold>" + NO_FORM + SECOND,
              builds="current"),
    in_form("A nested BeginForm is refused and the first form goes on", '(BeginForm "/b") (FormField "n")',
            '<bold>You are incorrectly trying to nest forms.</bold><INPUT NAME="n" VALUE="" SIZE="80">' + SECOND),
    page_case("BeginForm before the title", '(BeginForm "/cgi-bin/kestrelon" "f.clp") (FormField "n")',
              {"current": "You must first title the page before adding a form",
               "earlier": "You must first title the page before adding a form" + FORM
               + '<INPUT TYPE="hidden" NAME="prog_name" VALUE="f.clp">\n<INPUT NAME="n" VALUE="" SIZE="80">'
               + SECOND},
              title=False, status={"current": 23, "earlier": 0}),

    # FormField and TextField
    in_form("FormField with a name only", "(FormField n)", '<INPUT NAME="n" VALUE="" SIZE="80">' + SECOND),
    in_form("FormField with all four, the size truncated", '(FormField "n" "Name: " "Ada" 12.9) (TextField m "" "" -3)',
            'Name: <INPUT NAME="n" VALUE="Ada" SIZE="12"><INPUT NAME="m" VALUE="" SIZE="-3">' + SECOND),
    in_form("FormField with a symbol caption", "(FormField n Name)",
            type_message("FormField", 2, "string")
            + "Second argument to FormField (the field caption) must be a string" + HALTED),
    in_form("FormField with a number as value", '(FormField n "c" 5)',
            type_message("FormField", 3, "string")
            + "Third argument to FormField (the field value) must be a string" + HALTED),
    in_form("FormField with a text as size", '(FormField n "c" "v" "12")',
            type_message("FormField", 4, "integer")
            + "Fourth argument to FormField (the field size) must be an integer" + HALTED),
    in_form("FormField with five arguments goes on", '(FormField n "c" "v" 1 x)',
            "<bold>FormField can have at most four arguments.</bold>" + SECOND),
    in_form("FormField writes texts longer than 79 characters whole, and a per cent sign as it is",
            '(FormField "%%s%%n" "%%d: " "%s")' % ("v" * 300),
            '%%d: <INPUT NAME="%%s%%n" VALUE="%s" SIZE="80">' % ("v" * 300) + SECOND),
    in_form("FormField with no argument", "(FormField)",
            count_message("FormField", "at least", 1) + "<bold>FormField must have at least one argument.</bold>"
            + HALTED),

    # HiddenField
    in_form("HiddenField with a name only, and with arguments past the value",
            '(HiddenField n) (HiddenField m "<v>" extra 3)',
            '<INPUT TYPE="HIDDEN" NAME="n" VALUE=""><INPUT TYPE="HIDDEN" NAME="m" VALUE="<v>">' + SECOND),
    in_form("HiddenField with a symbol value", "(HiddenField n v)",
            type_message("HiddenField", 2, "string")
            + "Second argument to HiddenField (the field value) must be a string" + HALTED),
    in_form("HiddenField with no argument", "(HiddenField)",
            count_message("HiddenField", "at least", 1)
            + "<bold>HiddenField must have at least one argument.</bold>" + HALTED),

    # FormArea and TextArea
    in_form("FormArea with a name only, and with all five", '(FormArea n) (TextArea m "Say: " "hi" 4 30.5)',
            '<TEXTAREA NAME="n" ROWS="80" COLS="80"></TEXTAREA>'
            'Say: <TEXTAREA NAME="m" ROWS="4" COLS="30">hi</TEXTAREA>' + SECOND),
    in_form("FormArea with six arguments goes on", '(FormArea n "c" "v" 1 2 3)',
            "<bold>FormArea can have at most five arguments.</bold>" + SECOND),
    in_form("FormArea with no argument", "(FormArea)",
            count_message("FormArea", "at least", 1) + "<bold>FormArea must have at least one argument.</bold>"
            + HALTED),
]

for position, value, kind, message in [
        (2, "c", "string", "Second argument to FormArea (the field caption) must be a string"),
        (3, "v", "string", "Third argument to FormArea (the field value) must be a string"),
        (4, '"4"', "integer", "Fourth argument to FormArea (the number of rows) must be an integer"),
        (5, "x", "integer", "Fifth argument to FormArea (the number of columns) must be an integer")]:
    arguments = ['"c"', '"v"', "4", "5"][:position - 2] + [value]
    CASES.append(in_form("FormArea refuses argument %d" % position, "(FormArea n %s)" % " ".join(arguments),
                         type_message("FormArea", position, kind) + message + HALTED))

CASES += [
    # FormBox and CheckBox
    in_form("FormBox with a name only", "(FormBox n)",
            {"current": '<INPUT TYPE="CHECKBOX" NAME="n" VALUE="YES" >\n' + SECOND,
             "earlier": '<INPUT TYPE="CHECKBOX" NAME="n" VALUE="YES">\n' + SECOND}),
    in_form("FormBox with caption and value", '(CheckBox n "News" "on")',
            {"current": '<INPUT TYPE="CHECKBOX" NAME="n" VALUE="on" >News\n' + SECOND,
             "earlier": '<INPUT TYPE="CHECKBOX" NAME="n" VALUE="YES">News\n' + SECOND}),
    in_form("FormBox with a fourth argument of any value is pre-set", "(FormBox n News on FALSE)",
            {"current": '<INPUT TYPE="CHECKBOX" NAME="n" VALUE="on" CHECKED>News\n' + SECOND,
             "earlier": '<INPUT TYPE="CHECKBOX" NAME="n" VALUE="YES">News\n' + SECOND}),
    in_form("FormBox with no argument", "(FormBox)",
            count_message("FormBox", "at least", 1) + "<bold>FormBox must have at least one argument." + HALTED),

    # FormRadio: the values are the positions in the call, the default's included.
    in_form("FormRadio with a default and two prompts", '(FormRadio r "d" "One" Two)',
            {"current": '<INPUT TYPE=RADIO NAME="r" VALUE=2 d>\n<INPUT TYPE=RADIO NAME="r" VALUE=3 One>\n'
                        '<INPUT TYPE=RADIO NAME="r" VALUE=4 Two>\n' + SECOND,
             "earlier": '<INPUT TYPE=RADIO NAME="r" VALUE=2>\n<INPUT TYPE=RADIO NAME="r" VALUE=3>\n'
                        '<INPUT TYPE=RADIO NAME="r" VALUE=4>\n' + SECOND}),
    in_form("FormRadio with two arguments", '(FormRadio r "d")',
            {"current": count_message("FormRadio", "at least", 3)
                        + "<bold>FormRadio must have at least three arguments, a name, the default value, and at "
                          "least one value prompt." + HALTED,
             "earlier": '<INPUT TYPE=RADIO NAME="r" VALUE=2>\n' + SECOND}),
    in_form("FormRadio with one argument", "(FormRadio r)",
            {"current": count_message("FormRadio", "at least", 3)
                        + "<bold>FormRadio must have at least three arguments, a name, the default value, and at "
                          "least one value prompt." + HALTED,
             "earlier": count_message("FormRadio", "at least", 2)
                        + "<bold>FormRadio must have at least two arguments, a name and some values prompt."
                        + HALTED}),

    # DefFormRadio: prompt and value pairs; a value equal to the default is pre-set.
    in_form("DefFormRadio pre-sets the button of the default", '(DefFormRadio r "2" "One" "1" "Two" "2")',
            '<INPUT TYPE=RADIO NAME="r" VALUE="1" >One\n<INPUT TYPE=RADIO NAME="r" VALUE="2" CHECKED>Two\n'
            + SECOND, builds="current"),
    in_form("DefFormRadio compares the default exactly", '(DefFormRadio r "two" "One" "1" "Two" "2")',
            '<INPUT TYPE=RADIO NAME="r" VALUE="1" >One\n<INPUT TYPE=RADIO NAME="r" VALUE="2" >Two\n' + SECOND,
            builds="current"),
    in_form("DefFormRadio with a prompt that lacks its value", '(DefFormRadio r "1" "One" "1" "Two")',
            '<INPUT TYPE=RADIO NAME="r" VALUE="1" CHECKED>One\n' + missing_argument_message("DefFormRadio", 6)
            + '<INPUT TYPE=RADIO NAME="r" VALUE="" >Two\n' + HALTED, builds="current"),
    in_form("DefFormRadio with three arguments", '(DefFormRadio r "1" "One")',
            count_message("DefFormRadio", "at least", 4)
            + "<bold>DefFormRadio must have at least four arguments, a name, the default value, and at least one "
              "prompt/value pair." + HALTED, builds="current"),

    # SingleFormRadio
    in_form("SingleFormRadio, plain and pre-set, arguments past the third not read",
            '(SingleFormRadio r "a") (SingleFormRadio r b FALSE 4)',
            '<INPUT TYPE=RADIO NAME="r" VALUE="a" >\n<INPUT TYPE=RADIO NAME="r" VALUE="b" CHECKED>\n' + SECOND,
            builds="current"),
    in_form("SingleFormRadio with one argument", "(SingleFormRadio r)",
            count_message("SingleFormRadio", "at least", 2)
            + "<bold>SingleFormRadio must have two arguments, a name and a value." + HALTED, builds="current"),

    # FormOption and Select
    in_form("FormOption with options", '(FormOption n "Pick: " a "<b>")',
            'Pick: <SELECT NAME="n">\n<OPTION>a</OPTION>\n<OPTION><b></OPTION>\n</SELECT>\n' + SECOND),
    in_form("Select with no options writes an empty list", '(Select n "")',
            '<SELECT NAME="n">\n</SELECT>\n' + SECOND),
    in_form("FormOption with one argument", "(FormOption n)",
            count_message("FormOption", "at least", 2)
            + "<bold>FormOption must have at least two arguments.\nThe caption field can be empty quotes</bold>"
            + HALTED),

    # MFormOption: every option equal to the selected one is marked.
    in_form("MFormOption marks each option equal to the selection", '(MFormOption n "" b a b b)',
            '<SELECT NAME="n" MULTIPLE>\n<OPTION >a</OPTION>\n<OPTION SELECTED>b</OPTION>\n'
            "<OPTION SELECTED>b</OPTION>\n</SELECT>\n" + SECOND, builds="current"),
    in_form("MFormOption with a selection but no option", '(MFormOption n "" b)',
            count_message("MFormOption", "at least", 4)
            + "<bold>MFormOption must have at least four arguments.\nThe caption field can be empty quotes</bold>"
            + HALTED, builds="current"),

    # The earlier build lacks three of the functions: its rule file cannot use them.
    page_case("The earlier build lacks DefFormRadio, SingleFormRadio and MFormOption",
              "(DefFormRadio r 1 a 1)) (defrule r2 => (SingleFormRadio r v)) (defrule r3 => (MFormOption n c a a)",
              "".join(missing_function(name) + "(defrule MAIN::%s\n   =>\n   (%s\n" % (rule, name)
                      for name, rule in [("DefFormRadio", "r"), ("SingleFormRadio", "r2"), ("MFormOption", "r3")])
              + SECOND, title=False, builds="earlier"),
]

# Every field function and EndForm refuse outside a form, before they count
# their arguments, and the run goes on.
for call in ["FormField", "TextField", "HiddenField", "FormBox", "CheckBox", "FormRadio", "FormOption", "Select",
             "EndForm"]:
    CASES.append(page_case("%s outside a form" % call, "(%s)" % call, NO_FORM + SECOND))
for call in ["FormArea", "TextArea"]:
    CASES.append(page_case("%s outside a form" % call, "(%s)" % call, NO_FORM_AREA + SECOND))
for call in ["DefFormRadio", "SingleFormRadio", "MFormOption"]:
    CASES.append(page_case("%s outside a form" % call, "(%s)" % call, NO_FORM + SECOND, builds="current"))

CASES += [
    # EndForm's buttons, written three ways on purpose
    in_form("EndForm with no argument", "(EndForm)",
            both(lambda b: submit("Submit", b) + '<INPUT type="RESET"></FORM>' + SECOND)),
    in_form("EndForm with a caption", '(EndForm "Send")',
            both(lambda b: submit("Send", b) + '<INPUT TYPE="Reset"></FORM>' + SECOND)),
    in_form("EndForm with a caption and a reset word", '(EndForm "Send" "noreset")',
            both(lambda b: submit("Send", b) + '<INPUT TYPE="RESET"></FORM>' + SECOND)),
    in_form("EndForm with NORESET writes no reset input", '(EndForm "Send" "NORESET")',
            both(lambda b: submit("Send", b) + "</FORM>" + SECOND)),
    in_form("EndForm with four arguments leaves the form open", '(EndForm a b c d) (FormField n) (EndForm)',
            both(lambda b: "<bold>EndForm can be called with at most three arguments.</bold>"
                      '<INPUT NAME="n" VALUE="" SIZE="80">' + submit("Submit", b) + '<INPUT type="RESET"></FORM>'
                      + SECOND)),
    in_form("After EndForm a field is in no form", '(EndForm "Send" "NORESET") (FormField n)',
            both(lambda b: submit("Send", b) + "</FORM>" + NO_FORM + SECOND)),

    # The fact dump: one hidden input per fact, named after its relation.
    page_case("EndForm with three arguments dumps the facts", OPEN + '(EndForm "Send" "Reset" no)',
              both(lambda b: dumped_form(b, dump(b))), request=DUMP_REQUEST, facts=DUMP_FACTS),
    page_case("EndForm with three arguments dumps template facts too", OPEN + '(EndForm "Send" "Reset" 1)',
              both(lambda b: dumped_form(b, template_dump(b))), facts=TEMPLATE_FACTS),
    page_case("The earlier build traces each dumped field", OPEN + '(EndForm "Send" "Reset" 1)',
              both(lambda b: dumped_form(b, hidden("REQUEST_METHOD", "&quot;GET&quot;")
                                         + hidden("QUERY_STRING", "&quot;prog_name=f.clp&quot;"))),
              files={"test.txt": {"current": None, "earlier": trace(
                  "writing hidden fields", *field_trace("REQUEST_METHOD", '"GET"'),
                  *field_trace("QUERY_STRING", '"prog_name=f.clp"'))}}),
    page_case("The earlier build cuts a printed fact at 254 characters", OPEN + '(EndForm "Send" "Reset" 1)',
              both(lambda b: dumped_form(b, long_dump(b))),
              facts='(deffacts long (long "%s"))\n' % LONG_VALUE),

    # Write
    page_case("Write wraps the text in tags, not reversed", '(Write "x" "bi") (Write "<y>" "") (Write z) (Write)',
              "<b><i>x</b></i><y>z" + SECOND),
    page_case("Write needs no title and no form", '(Write "x" "u")', "<u>x</u>" + SECOND, title=False),
]

