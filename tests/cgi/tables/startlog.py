"""The rules' own log file: StartLog, and the earlier build's router "log" that fills it."""

from cgicase import GET, Case, page

# The engine says so once for each printout to the name.
NOT_RECOGNIZED = "[ROUTER1] Logical name log was not recognized by any routers\n"


def run(name, actions, files_in=None, **expected):
    rules = {"t.clp": "(defrule go => %s)\n" % " ".join(actions)}
    rules.update(files_in or {})
    return Case(name, GET("prog_name=t.clp"), rules, **expected)


CASES = [
    run("StartLog creates a missing file, empty", ['(StartLog "mine.log")', '(printout wclips "|after")'],
        stdout=page("|after"), files={"mine.log": ""}),
    run("StartLog leaves an existing file as it is", ['(StartLog "mine.log")'], {"mine.log": "kept\n"},
        stdout=page(""), files={"mine.log": "kept\n"}),
    # Only the earlier build has the router: the current one writes nothing to the file.
    run("what the rules print to log", ['(StartLog "mine.log")', '(printout log "hello" crlf)',
                                        '(printout log "two  ")', '(printout wclips "|after")'],
        {"mine.log": "kept\n"},
        stdout={"current": page(NOT_RECOGNIZED * 2 + "|after"), "earlier": page("|after")},
        files={"mine.log": {"current": "kept\n", "earlier": "kept\nhello\ntwo  "}}),
    run("a second StartLog takes over the log", ['(StartLog "one.log")', '(StartLog "two.log")',
                                                 '(printout log "x")'],
        stdout={"current": page(NOT_RECOGNIZED), "earlier": page("")},
        files={"one.log": "", "two.log": {"current": "", "earlier": "x"}}),
    run("printing to log before StartLog", ['(printout log "lost")', '(printout wclips "|after")'],
        stdout={"current": page(NOT_RECOGNIZED + "|after"), "earlier": page("|after")}),
    run("a file that cannot be opened", ['(StartLog "missing/dir/mine.log")', '(printout wclips "|after")'],
        stdout=page("Log file could not be opened|after"), files={"missing": None}),
    run("StartLog without a file name", ['(StartLog)', '(printout wclips "|no")'],
        stdout=page("[ARGACCES3] Function RtnLexeme received a request from function StartLog for argument #1 "
                    "which is non-existent\nLog file could not be opened"
                    "[PRCCODE4] Execution halted during the actions of defrule go.\n")),
]
