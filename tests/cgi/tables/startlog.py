"""The rules' own log file: StartLog, and the earlier build's router "log" that fills it."""

from enginetext import halted, missing_argument_message, not_recognized
from pagecase import one_rule, rule_case

# The engine says so once for each printout to the name.
NOT_RECOGNIZED = not_recognized("log")


def run(name, actions, files_in=None, **expected):
    """A row of the rule go in t.clp, which does the actions in order."""
    return rule_case(name, one_rule(*actions, rule="go"), file="t.clp", files_in=files_in, **expected)


CASES = [
    run("StartLog creates a missing file, empty", ['(StartLog "mine.log")', '(printout wclips "|after")'],
        body="|after", files={"mine.log": ""}),
    run("StartLog leaves an existing file as it is", ['(StartLog "mine.log")'], {"mine.log": "kept\n"},
        body="", files={"mine.log": "kept\n"}),
    # Only the earlier build has the router: the current one writes nothing to the file.
    run("what the rules print to log", ['(StartLog "mine.log")', '(printout log "hello" crlf)',
                                        '(printout log "two  ")', '(printout wclips "|after")'],
        {"mine.log": "kept\n"},
        body={"current": NOT_RECOGNIZED * 2 + "|after", "earlier": "|after"},
        files={"mine.log": {"current": "kept\n", "earlier": "kept\nhello\ntwo  "}}),
    run("a second StartLog takes over the log", ['(StartLog "one.log")', '(StartLog "two.log")',
                                                 '(printout log "x")'],
        body={"current": NOT_RECOGNIZED, "earlier": ""},
        files={"one.log": "", "two.log": {"current": "", "earlier": "x"}}),
    # Each StartLog closes the file of the one before: far more calls than descriptors.
    run("200 StartLog calls under a limit of 32 descriptors", ['(loop-for-count 200 (StartLog "mine.log"))',
                                                              '(printout wclips "|after")'],
        body="|after", files={"mine.log": ""}, limits={"RLIMIT_NOFILE": 32}),
    run("a line printed to log without its line end reaches the file at the end", [
        '(StartLog "mine.log")', '(printout log "one" crlf "two")', '(printout wclips "|after")'],
        body={"current": NOT_RECOGNIZED + "|after", "earlier": "|after"},
        files={"mine.log": {"current": "", "earlier": "one\ntwo"}}),
    run("printing to log before StartLog", ['(printout log "lost")', '(printout wclips "|after")'],
        body={"current": NOT_RECOGNIZED + "|after", "earlier": "|after"}),
    run("a file that cannot be opened", ['(StartLog "missing/dir/mine.log")', '(printout wclips "|after")'],
        body="Log file could not be opened|after", files={"missing": None}),
    run("StartLog without a file name", ['(StartLog)', '(printout wclips "|no")'],
        body=missing_argument_message("StartLog", 1) + "Log file could not be opened" + halted("go")),
]
