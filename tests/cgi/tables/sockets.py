"""StartSocket, SendSocket and CloseSocket against TCP sinks that keep every byte they
receive: the exact bytes each connection carried, the error pages, exit status 4."""

import re

from cgicase import FOOTER, GET, HEADER, Case, error_section
from enginetext import halted, missing_function, not_text_message
from peers import BurstyReader, DeafPeer, TcpSink, free_port

sink = TcpSink()
resetting = TcpSink(reset_after_first=True)
deaf = DeafPeer()
bursty = BurstyReader()
NOBODY = free_port()
SINK = '"127.0.0.1" %d' % sink.port


def socket_case(name, actions, errors=(), connections=None, status=0, query="", builds="current",
                in_any_order=False, log=None, limits=None, files_in=None):
    """The rule r runs the actions and then prints "done"; errors are the err_msg messages
    in the order they come; connections the bytes the sink received, per connection, in
    the order the connections ended."""
    body = "".join(error_section(message) for message in errors)
    stdout = HEADER + body + ("done\n" + FOOTER if status == 0 else "")
    rules = '(defrule r => %s (printout wclips "done" crlf))\n' % actions
    return Case(name, GET("prog_name=r.clp" + query), {"r.clp": rules, **(files_in or {})}, status=status,
                stdout=stdout, builds=builds, log=log, limits=limits,
                after=None if connections is None else sink.expect(*connections, in_any_order=in_any_order))


def logged(*messages):
    """The log lines of these err_msg messages."""
    return "".join("err_msg called with %s\n%s\n" % (message, message) for message in messages)


LONGEST = "x" * 1023
# Rule actions that let some time pass, so that what a peer sees meanwhile shows.
WAIT = "(bind ?until (+ (time) %g)) (while (< (time) ?until) do (+ 1 1))"

CONNECT_FAILED = "Error connecting socket to 127.0.0.1 at port %d"
SEND_TIMEOUT = 2
# Ten megabytes in the longest texts, each starting with its number so that the order
# shows, to a peer that takes 256 KiB and then pauses a second, again and again: slow,
# but never silent for a quarter of net.timeout.
PAD = "abcdefghijklmnopqrstuvwxyz" * 40
PIECES = 10250
BURSTY_TIMEOUT = 4
STREAM = b"".join(("%d:%s" % (i, PAD))[:1023].encode() for i in range(1, PIECES + 1))

CASES = [
    socket_case("texts go out as their bytes alone, an empty one as nothing",
                '(StartSocket %s) (SendSocket "hello") (SendSocket "") (SendSocket "wor ld\n") '
                "(SendSocket sym)" % SINK, connections=[b"hellowor ld\nsym"]),
    socket_case("a text of 1023 bytes is sent, one of 1024 refused",
                '(StartSocket %s) (SendSocket "%s") (SendSocket "%sx")' % (SINK, LONGEST, LONGEST),
                errors=["SendSocket can only send messages of up to 1023 bytes."],
                connections=[LONGEST.encode()]),
    socket_case("a send before any StartSocket", '(SendSocket "a")', errors=["Socket not connected."]),
    socket_case("after CloseSocket nothing is sent; a new StartSocket connects again",
                '(StartSocket %s) (SendSocket "one") (CloseSocket 1 2) (SendSocket "lost") (StartSocket %s) '
                '(SendSocket "two")' % (SINK, SINK), errors=["Socket not connected."],
                connections=[b"one", b"two"], in_any_order=True),
    # Each CloseSocket closes its connection: far more pairs than descriptors
    # all connect, and the log can still be opened for the report at the end.
    socket_case("300 StartSocket and CloseSocket pairs under a limit of 64 descriptors",
                '(loop-for-count (?i 300) (StartSocket %s) (SendSocket (str-cat ?i)) (CloseSocket)) '
                '(SendSocket "after")' % SINK, errors=["Socket not connected."],
                connections=[b"%d" % i for i in range(1, 301)], in_any_order=True,
                log=logged("Socket not connected."), limits={"RLIMIT_NOFILE": 64}),
    socket_case("a StartSocket while connected closes the earlier connection",
                '(StartSocket %s) (SendSocket "first") (StartSocket %s) (SendSocket "second") %s'
                % (SINK, SINK, WAIT % 0.5),
                connections=[b"first", b"second"]),
    socket_case("a host name is looked up", '(StartSocket "localhost" %d) (SendSocket "by name")' % sink.port,
                connections=[b"by name"]),
    socket_case("a refused connection names host and port; the socket is then not connected",
                '(StartSocket "127.0.0.1" %d) (SendSocket "a")' % NOBODY,
                errors=[CONNECT_FAILED % NOBODY, "Socket not connected."]),
    socket_case("a failed StartSocket also drops the connection before it",
                '(StartSocket %s) (SendSocket "kept") (StartSocket "127.0.0.1" %d) (SendSocket "lost")'
                % (SINK, NOBODY), errors=[CONNECT_FAILED % NOBODY, "Socket not connected."],
                connections=[b"kept"]),
    *[socket_case("port %d is refused like a failed connection" % port,
                  '(StartSocket "127.0.0.1" %d) (SendSocket "a")' % port,
                  errors=[CONNECT_FAILED % port, "Socket not connected."])
      for port in (0, -1, 65536, 65536 + sink.port)],
    socket_case("StartSocket with one or three arguments",
                '(StartSocket "127.0.0.1") (StartSocket "127.0.0.1" 1 2) (SendSocket "a")',
                errors=["StartSocket requires 2 arguments: a host name and port number"] * 2 +
                       ["Socket not connected."]),
    socket_case("SendSocket with no or two arguments", '(StartSocket %s) (SendSocket) (SendSocket "a" "b")' % SINK,
                errors=["SendSocket requires 1 argument (the message to be sent)."] * 2, connections=[b""]),
    # A host or text that is no symbol or string: the engine's report and halt, nothing sent.
    *[Case("%s with a number for its text" % function, GET("prog_name=r.clp"),
           {"r.clp": '(defrule r => (StartSocket %s) %s (printout wclips "done" crlf))\n' % (SINK, call)},
           builds="current", stdout=HEADER + not_text_message(function, 1) + halted() + FOOTER,
           after=sink.expect(b""))
      for function, call in (("SendSocket", "(SendSocket 42)"), ("StartSocket", "(StartSocket 127 %d)" % sink.port))],
    # The peer resets the connection once the first text came; the rule waits a second.
    Case("a peer that resets: sends fail without ending the process", GET("prog_name=r.clp"),
         {"r.clp": '(defrule r => (StartSocket "127.0.0.1" %d) (SendSocket "first") %s '
                   '(loop-for-count 3 (SendSocket "x")) (printout wclips "done" crlf))\n' % (resetting.port, WAIT % 1)},
         builds="current", stdout_re=r"Error occurred during send.*done\n\n</BODY>\n</HTML>\n$",
         after=resetting.expect(b"first")),
    # The peer takes a few kilobytes and then nothing: one send waits net.timeout,
    # each later one fails at once, and the page ends.
    Case("a peer that never reads: after a send that timed out, the later sends fail at once",
         GET("prog_name=r.clp", KESTRELON_CONF="{work}/kestrelon.conf"),
         {"r.clp": '(defrule r => (StartSocket "127.0.0.1" %d) (loop-for-count 6000 (SendSocket "%s")) '
                   '(printout wclips "done" crlf))\n' % (deaf.port, "y" * 980),
          "kestrelon.conf": "net.timeout = %d\n" % SEND_TIMEOUT},
         builds="current", after=deaf.ended_within(3 * SEND_TIMEOUT),
         stdout_re="^%s(?:%s)+done\n%s$" % (re.escape(HEADER), re.escape(error_section("Error occurred during send")),
                                          re.escape(FOOTER))),
    Case("10 MB to a peer that reads 256 KiB a second in bursts: every byte, in order, no error",
         GET("prog_name=r.clp", KESTRELON_CONF="{work}/kestrelon.conf"),
         {"r.clp": '(defrule r => (StartSocket "127.0.0.1" %d) (bind ?pad "%s") (loop-for-count (?i 1 %d) '
                   '(SendSocket (sub-string 1 1023 (str-cat ?i ":" ?pad)))) (printout wclips "done" crlf))\n'
                   % (bursty.port, PAD, PIECES),
          "kestrelon.conf": "net.timeout = %d\n" % BURSTY_TIMEOUT},
         builds="current", stdout=HEADER + "done\n" + FOOTER, log="", after=bursty.expect(STREAM, within=120)),
    socket_case("a host name that does not resolve ends the request with status 4",
                '(StartSocket "nowhere.invalid" 80) (SendSocket "a")', errors=["Could not get IP address!"],
                status=4),
    socket_case("an address with a blank and markup after it is no host: status 4, no markup shown",
                '(StartSocket "127.0.0.1 <b>x</b>" %d) (SendSocket "a")' % sink.port,
                errors=["Could not get IP address!"], connections=[], status=4),
    socket_case("status 4 also when suppress_errors silences the message",
                '(StartSocket "nowhere.invalid" 80)', status=4, query="&suppress_errors=1"),
    Case("the earlier build has no socket functions", GET("prog_name=r.clp"),
         {"r.clp": '(defrule r => (StartSocket %s))\n' % SINK}, builds="earlier",
         stdout=HEADER + missing_function("StartSocket") +
                         "(defrule MAIN::r\n   =>\n   (StartSocket\n" + FOOTER),
]
