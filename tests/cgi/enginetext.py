"""The rule engine's own messages, as they reach the page: one place for every table.

Each text is the engine's, byte for byte; a table names the function, argument,
rule or symbol it expects in it.
"""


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


def missing_argument_message(function, position):
    """What the engine writes when a text is read from an argument beyond the last."""
    return ("[ARGACCES3] Function RtnLexeme received a request from function %s for argument #%d which "
            "is non-existent\n" % (function, position))


def halted(name="r", construct="defrule"):
    """The halt report after the actions of a rule (or a deffunction's body)."""
    return "[PRCCODE4] Execution halted during the actions of %s %s.\n" % (construct, name)


def missing_function(function):
    """The start of the load error for a call of an unknown function; the engine's echo of the
    construct up to the call follows it."""
    return "\n[EXPRNPSR3] Missing function declaration for %s.\n\nERROR:\n" % function


def syntax_error(what):
    """The reader's syntax error; what is, for example, "RHS patterns"."""
    return "\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for %s.\n" % what


def not_recognized(logical_name):
    """A printout to a logical name that no router takes."""
    return "[ROUTER1] Logical name %s was not recognized by any routers\n" % logical_name


def special_relation(symbol):
    """A fact whose relation is a symbol with a meaning of its own."""
    return "\n[PATTERN1] The symbol %s has special meaning\nand may not be used as a relation name.\n" % symbol


def class_not_found(name):
    """A make-instance of a class that the rules do not define."""
    return "[PRNTUTIL1] Unable to find class %s.\n" % name


MODULE_SPECIFIER = "\n[MODULDEF1] Illegal use of the module specifier.\n"
STRING_NOT_CLOSED = "\n[SCANNER1] Encountered End-Of-File while scanning a string\n"
LOCAL_VARIABLES = "\n[PRNTUTIL6] Local variables can not be accessed by the assert-string function.\n"
