"""The text codec's rule functions: code texts, the round trip, exit status 201."""

from functools import partial

from enginetext import missing_function
from pagecase import AFTER, HALT, not_text_message, rules_case

# The rule's actions come after the title; only the current build has the codec.
case = partial(rules_case, titled=True, builds="current")


def show(*calls):
    """printout of each call's result, each followed by a bar."""
    return "(printout wclips %s)" % " ".join('%s "|"' % c for c in calls)


# Every byte value from 1 to 255, built by AddChar, and a long text from the query.
ALL_BYTES = '(bind ?t "") (loop-for-count (?i 1 255) (bind ?t (AddChar ?t ?i)))'
LONG = "x" * 24573

CASES = [
    case("Compress gives the code texts", show('(Compress "ABC")', '(Compress "A")', '(Compress "")',
                                               '(Compress abcd)', '(Compress "1234567")'),
         "q0jb|aabb||y2jHaabK|mZiXnJu0aaa3|"),
    case("UnCompress reverses Compress", show('(UnCompress "q0jb")', '(UnCompress (Compress "Hello, world"))',
                                              '(UnCompress "")'),
         "ABC|Hello, world||"),
    case("every byte value comes back", ALL_BYTES + ' (printout wclips (eq ?t (UnCompress (Compress ?t))))',
         "TRUE"),
    case("a long text comes back", '(printout wclips (eq ?v (UnCompress (Compress ?v))) " "'
         ' (str-length (Compress ?v)))', "TRUE 32764", lhs="(v ?v)", query="&v=" + LONG),
    case("a code text of 5 characters ends at its first zero byte", show('(UnCompress "q0jbq")'), "ABC|"),
    case("the same text gives the same code", show('(Compress "again")', '(Compress "again")'),
         "ywDHag5P|ywDHag5P|"),
    case("a symbol keeps its name after UnCompress",
         "(bind ?s q0jb) (bind ?d (UnCompress ?s)) " + show("?s", "?d"), "q0jb|ABC|"),
    case("Compress of a number", show("(Compress 12)") + " " + AFTER, not_text_message("Compress", 1) + HALT),
]

for function in ("Compress", "UnCompress"):
    for arguments in ("", ' "a" "b"'):
        CASES.append(case("%s with %s" % (function, "no argument" if not arguments else "two arguments"),
                          '(printout wclips "before|") (%s%s) %s' % (function, arguments, AFTER),
                          "before|%s takes one argument, a string." % function, status=201))
    CASES.append(rules_case("%s is absent from the earlier build" % function,
                            '(Title "T") (printout wclips (%s "a"))' % function,
                            missing_function(function)
                            + '(defrule MAIN::r\n   =>\n   (Title "T")\n   (printout wclips (%s\n' % function,
                            builds="earlier"))
