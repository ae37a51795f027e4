"""Functions of the program that the rules must not reach: they are never registered, so a
call of one is the engine's load error for an unknown function, in both builds."""

from enginetext import missing_function
from pagecase import one_rule, rule_case

CASES = [
    rule_case("%s cannot be called from the rules" % name, one_rule('(%s "x")' % name, rule="go"), file="t.clp",
              body=missing_function(name) + "(defrule MAIN::go\n   =>\n   (%s\n" % name)
    for name in ("GetEnvironmentVar", "clink", "writeLink", "ReadMail")
]
