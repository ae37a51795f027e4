"""Rows for the rule-callable functions: a rule file, the request of it, the page it writes.

One row builder, rule_case: the rule file's text, the page text after the driver's
header line, the exit status; the closing tags are added for a request that ends
with status 0. Two presets of it serve most tables:
- page_case: the actions of one rule r (f.clp), titled first unless title=False; a
  second rule of lower salience writes "[second]" after the first, so a row whose
  first rule halts the run expects no "[second]".
- rules_case: the actions of the rule r (r.clp), with its patterns lhs and further
  rules; titled=True puts (Title "T") before the actions and its head before the body.
one_rule gives the text of a rule file of one rule, for tables with their own rule
names. T is what (Title "T") writes; AFTER shows whether the rule's own actions went
on. The engine's messages are in enginetext.
"""

from cgicase import FOOTER, GET, HEADER, Case, for_build, title_head
from enginetext import count_message, halted, not_text_message, type_message  # noqa: F401 (for the tables)

QUERY = "prog_name=f.clp"
SECOND = "[second]"
HALTED = halted("r")
HALT = HALTED
T = title_head("T")
AFTER = '(printout wclips "|after|")'


def trace(*steps):
    """The earlier build's test.txt for a GET request with one field."""
    road = ["in StartCLIPS", "creating db workspace\n", "in runRequest", "created entry", "in GenericCLIPS",
            "loaded program",
            "asserted facts"]
    return "".join("0 %s\n" % step for step in road + list(steps) + ["ran rules"])


def one_rule(*actions, rule="r", separator=" "):
    """A rule file whose one rule does the actions in order."""
    return "(defrule %s =>%s%s)\n" % (rule, separator, separator.join(actions))


def rule_case(name, program, body, status=0, file="r.clp", query="", env=None, request=None, files_in=None,
              head="", **kw):
    """A row: the rule file `file` holding program, asked for by a GET of prog_name=file and the query
    (env added to the environment), or by request. body, head and status may differ per build
    ({"current": ..., "earlier": ...}); a body of None is not checked. Further keywords go to Case.
    """
    def stdout(build):
        text = for_build(body, build)
        if text is None:
            return None
        return HEADER + for_build(head, build) + text + (FOOTER if for_build(status, build) == 0 else "")

    files = {file: program}
    files.update(files_in or {})
    return Case(name, request or GET("prog_name=" + file + query, **(env or {})), files, status=status,
                stdout={"current": stdout("current"), "earlier": stdout("earlier")}, **kw)


def rules(actions, title=True, facts=""):
    first = '(defrule r => %s%s)\n' % ('(Title "T") ' if title else "", actions)
    second = '(defrule s (declare (salience -100)) => (printout wclips "%s"))\n' % SECOND
    return first + second + facts


def page_case(name, actions, body, title=True, status=0, files_in=None, request=None, files=None,
              facts="", builds="both"):
    """A row of the rules r and s in f.clp; body follows the title head when title is set."""
    return rule_case(name, rules(actions, title, facts), body, status=status, file="f.clp", request=request,
                     files_in=files_in, head=T if title else "", files=files, builds=builds)


def rules_case(name, actions, body, status=0, query="", env=None, files_in=None, extra_rules="", lhs="",
               titled=False, **kw):
    """A row of the rule r (with the patterns lhs) in r.clp, followed by extra_rules."""
    if titled:
        actions = '(Title "T") ' + actions
    return rule_case(name, "(defrule r %s => %s)\n%s" % (lhs, actions, extra_rules), body, status=status,
                     query=query, env=env, files_in=files_in, head=T if titled else "", **kw)
