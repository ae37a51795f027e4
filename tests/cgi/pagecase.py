"""Rows for the page-writing functions: one rule that calls them, the page they write.

Two row builders share the engine's message texts:
- page_case: the actions of one rule, whether the rule titles the page first, and the
  bytes expected after the title; the header line, the title head and the closing tags
  are added here. A second rule of lower salience writes "[second]" after the first: a
  row whose first rule halts the run expects no "[second]".
- rules_case: the actions of the rule r (r.clp) and the exact page text after the
  driver's header line; the closing tags are added for a request that ends with status
  0. T is what (Title "T") writes; AFTER shows whether the rule's own actions went on.
"""

from cgicase import FOOTER, GET, HEADER, Case, for_build, title_head

QUERY = "prog_name=f.clp"
SECOND = "[second]"
HALTED = "[PRCCODE4] Execution halted during the actions of defrule r.\n"
HALT = HALTED
T = title_head("T")
AFTER = '(printout wclips "|after|")'


def count_message(function, relation, n):
    """The engine's count-check message; relation is "exactly", "at least" or "no more than"."""
    return "[ARGACCES4] Function %s expected %s %d argument(s)\n" % (function, relation, n)


def type_message(function, position, kind):
    """The engine's message when its type check refuses an argument."""
    return "[ARGACCES5] Function %s expected argument #%d to be of type %s\n" % (function, position, kind)


def not_text_message(function, position):
    """What the engine writes when a text is read from an argument that is none."""
    return ("[ARGACCES6] Function RtnLexeme received a request from function %s for argument #%d which is "
            "not of type symbol, string, or instance name\n" % (function, position))


def trace(*steps):
    """The earlier build's test.txt for a GET request with one field."""
    road = ["in StartCLIPS", "creating db workspace\n", "in runRequest", "created entry", "in GenericCLIPS",
            "loaded program",
            "asserted facts"]
    return "".join("0 %s\n" % step for step in road + list(steps) + ["ran rules"])


def rules(actions, title=True, facts=""):
    first = '(defrule r => %s%s)\n' % ('(Title "T") ' if title else "", actions)
    second = '(defrule s (declare (salience -100)) => (printout wclips "%s"))\n' % SECOND
    return first + second + facts


def page_case(name, actions, body, title=True, status=0, files_in=None, request=None, files=None,
              facts="", builds="both"):
    """A row: body and status may differ per build ({"current": ..., "earlier": ...}).

    A process that ends with an exit status writes no closing tags.
    """
    head = title_head("T") if title else ""

    def expected(build):
        text = for_build(body, build)
        if text is None:
            return None
        return HEADER + head + text + ("" if for_build(status, build) else FOOTER)

    fixtures = {"f.clp": rules(actions, title, facts)}
    fixtures.update(files_in or {})
    return Case(name, request or GET(QUERY), fixtures, status=status,
                stdout={"current": expected("current"), "earlier": expected("earlier")},
                files=files, builds=builds)


def rules_case(name, actions, body, status=0, query="", env=None, files_in=None, extra_rules="", lhs="", **kw):
    """One request of the rule file r.clp, whose rule r (with the patterns lhs) runs the actions.

    body and status may differ per build ({"current": ..., "earlier": ...}).
    """
    def stdout(build):
        text = for_build(body, build)
        return None if text is None else HEADER + text + (FOOTER if for_build(status, build) == 0 else "")

    files = {"r.clp": "(defrule r %s => %s)\n%s" % (lhs, actions, extra_rules)}
    files.update(files_in or {})
    return Case(name, GET("prog_name=r.clp" + query, **(env or {})), files, status=status,
                stdout={"current": stdout("current"), "earlier": stdout("earlier")}, **kw)
