"""Cases of one rule whose actions write a page: the actions in, the page out.

A row names the actions of the rule (r.clp) and the exact page text after the
driver's header line; the closing tags are added for a request that ends with
status 0. T is what (Title "T") writes.
"""

from cgicase import FOOTER, GET, HEADER, Case, for_build, title_head

T = title_head("T")
HALT = "[PRCCODE4] Execution halted during the actions of defrule r.\n"
AFTER = '(printout wclips "|after|")'  # shows whether the rule run went on


def count_message(function, relation, n):
    """The engine's count-check message; relation is "exactly" or "no more than"."""
    return "[ARGACCES4] Function %s expected %s %d argument(s)\n" % (function, relation, n)


def type_message(function, position, kind):
    return "[ARGACCES5] Function %s expected argument #%d to be of type %s\n" % (function, position, kind)


def not_text_message(function, position):
    """What the engine writes when a text is read from an argument that is none."""
    return ("[ARGACCES6] Function RtnLexeme received a request from function %s for argument #%d which is "
            "not of type symbol, string, or instance name\n" % (function, position))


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
