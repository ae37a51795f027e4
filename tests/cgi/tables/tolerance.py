"""The engine's error tolerance: ReportErrors, and what the changed engine does with it on and off."""

from cgicase import error_section, facts_listing
from enginetext import LOCAL_VARIABLES as VARIABLES, count_message, halted, missing_function, syntax_error
from pagecase import rule_case

SYNTAX = syntax_error("RHS patterns")
REQUEST_FACTS = ['(REQUEST_METHOD "GET")', '(QUERY_STRING "prog_name=t.clp")', '(prog_name "t.clp")']
WRONG_COUNT = "Only parameter is the status of the error flag."
WRONG_COUNT_LOG = "err_msg called with %s\n%s\n" % (WRONG_COUNT, WRONG_COUNT)

# A rule that fails in the middle of its actions, and one that fires after it.
FAILING = ('(defrule fails => (printout wclips "before" crlf) (printout wclips %s crlf)'
           ' (printout wclips "after" crlf))\n'
           '(defrule later (declare (salience -10)) => (printout wclips "later ran" crlf))\n')
FUNCTION = ('(deffunction bad () (printout wclips "in body" crlf) (assert-string "(a")'
            ' (printout wclips "body goes on" crlf) 7)\n'
            '(defrule calls => (printout wclips "result " (bad) crlf) (printout wclips "after" crlf))\n')
RETRACTS = ('(defrule retracts ?f <- (initial-fact) => (retract ?f))\n'
            '(defrule asserts (declare (salience -10)) => (assert-string "(a") (facts))\n')


def switch(word):
    """A rule that sets the switch before every other rule fires."""
    return "(defrule switch (declare (salience 100)) => (ReportErrors %s))\n" % word


def run(name, program, builds="current", **expected):
    """A row of the rule file t.clp; only the current build has the switch."""
    return rule_case(name, program, file="t.clp", builds=builds, **expected)


def assert_call(text):
    return '(assert-string "%s")' % text.replace('"', '\\"')


def goes_on(message):
    """What FAILING prints when the failing call is tolerated: its message, FALSE, the rest."""
    return "before\n" + message + "FALSE\nafter\nlater ran\n"


def halts(message):
    """What FAILING prints under the engine's own behaviour."""
    return "before\n" + message + halted("fails")


CASES = [
    # Off: the engine's own behaviour, in both builds.
    run("off: a failing assert-string halts the rule and the run", FAILING % assert_call("(a"), builds="both",
        body=halts(SYNTAX)),
    run("off: a fact text with variables halts the rule", FAILING % assert_call("(a ?x)"), builds="both",
        body=halts(VARIABLES)),
    run("off: a failing deffunction body reports the halt for it and its rule", FUNCTION, builds="both",
        body="result in body\n" + SYNTAX + halted("bad", "deffunction") + halted("calls")),
    run("off: a retracted initial fact stays away", RETRACTS, builds="both",
        body=SYNTAX + halted("asserts")),

    # On: the rule goes on with its next action and the run with the next rule.
    run("on: the next action runs after a failing assert-string", switch("TRUE") + FAILING % assert_call("(a"),
        body=goes_on(SYNTAX)),
    run("on: a fact text with variables is only reported", switch("TRUE") + FAILING % assert_call("(a ?x)"),
        body=goes_on(VARIABLES)),
    run("on: a lower-case false turns it on", switch("false") + FAILING % assert_call("(a"),
        body=goes_on(SYNTAX)),
    run("on: any other string turns it on", switch('"no"') + FAILING % assert_call("(a"),
        body=goes_on(SYNTAX)),
    run("on: a deffunction whose body fails returns without the halt message", switch("TRUE") + FUNCTION,
        body="result in body\n" + SYNTAX + "body goes on\n7\nafter\n"),
    run("on: a retracted initial fact reappears for a bad fact text", switch("TRUE") + RETRACTS,
        body=SYNTAX + "".join("f-%-5d %s\n" % (i, f) for i, f in
                                     enumerate(REQUEST_FACTS + ["(initial-fact)"], start=1))
                    + "For a total of 4 facts.\n"),
    run("on: with the initial fact in place a bad fact text adds nothing",
        switch("TRUE") + '(defrule adds => (assert-string "(a") (facts))\n',
        body=SYNTAX + facts_listing(*REQUEST_FACTS)),
    run("on: a wrong argument count no longer halts",
        switch("TRUE") + '(defrule counts => (background) (printout wclips "|goes on"))\n',
        body=count_message("background", "exactly", 1) + "function 'background' takes exactly one argument|goes on"),

    # Off again: only the exact word FALSE, as symbol or string.
    run("FALSE after TRUE turns it off again",
        switch("TRUE") + "(defrule off (declare (salience 50)) => (ReportErrors FALSE))\n"
        + FAILING % assert_call("(a"), body=halts(SYNTAX)),
    run("the string FALSE counts like the symbol",
        switch("TRUE") + '(defrule off (declare (salience 50)) => (ReportErrors "FALSE"))\n'
        + FAILING % assert_call("(a"), body=halts(SYNTAX)),

    # Wrong argument counts end the process after the error page, also when it is silenced.
    run("(ReportErrors) ends the process with 405", '(defrule r => (ReportErrors) (printout wclips "no"))\n',
        status=405, body=error_section(WRONG_COUNT), log=WRONG_COUNT_LOG),
    run("(ReportErrors TRUE FALSE) ends the process with 405",
        '(defrule r => (ReportErrors TRUE FALSE) (printout wclips "no"))\n',
        status=405, body=error_section(WRONG_COUNT), log=WRONG_COUNT_LOG),
    run("a silenced wrong count still ends the process with 405",
        '(defrule r => (ReportErrors) (printout wclips "no"))\n', query="&suppress_errors=1",
        status=405, body="", log=""),

    # The earlier build has no ReportErrors: the engine refuses the rule that calls it.
    run("the earlier build does not know ReportErrors", switch("TRUE") + FAILING % assert_call("(a"),
        builds="earlier",
        body=missing_function("ReportErrors")
        + "(defrule MAIN::switch\n   (declare (salience 100))\n   =>\n   (ReportErrors\n" + halts(SYNTAX)),
]
