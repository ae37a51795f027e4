"""Request decoding: GET query strings, POST form bodies, refused requests."""

from cgicase import GET, HEADER, NO_PROGRAM_LOG, POST, SHOW_FACTS, Case, error_section, facts_listing, page

RULES = {"f.clp": SHOW_FACTS}
EMPTY_NAME_LEFT_OUT = "Request fact left out: its name is not a plain symbol: \n"


def post_facts(body, fields, length=None, content_type="application/x-www-form-urlencoded"):
    """The page of a POST whose environment is REQUEST_METHOD, CONTENT_TYPE, CONTENT_LENGTH."""
    n = len(body) if length is None else length
    env = ['(REQUEST_METHOD "POST")', '(CONTENT_TYPE "%s")' % content_type, '(CONTENT_LENGTH "%d")' % n]
    return page(facts_listing(*(env + fields)))


def get_facts(query, fields):
    env = ['(REQUEST_METHOD "GET")', '(QUERY_STRING "%s")' % query.replace("\\", "\\\\").replace('"', '\\"')]
    return page(facts_listing(*(env + fields)))


def post(body, fields, length=None):
    return Case("POST " + body, POST("prog_name=f.clp&" + body, length), RULES,
                stdout=post_facts("prog_name=f.clp&" + body, ['(prog_name "f.clp")'] + fields,
                                  None if length is None else length))


def get(query, fields):
    q = "prog_name=f.clp&" + query
    return Case("GET " + query, GET(q), RULES, stdout=get_facts(q, ['(prog_name "f.clp")'] + fields))


CASES = [
    # Form bodies: words at "&", "+" as blank, then percent decoding of the whole word, then "=".
    post("a=1&b=x+y%21", ['(a "1")', '(b "x y!")']),
    post("a=1&&b=2", ['(a "1")', '(b "2")']),
    post("v=%2B&w=a+b", ['(v "+")', '(w "a b")']),
    post("x%41=1", ['(xA "1")']),
    post("a%3Db=c", ['(a "b=c")']),
    post("p=%41%42&q=%zz&r=a%00b", ['(p "AB")', '(q "S")', '(r "a")']),
    # A field with an empty name is left out and logged.
    Case("POST empty name", POST("prog_name=f.clp&name&=v"), RULES,
         stdout=post_facts("prog_name=f.clp&name&=v", ['(prog_name "f.clp")', '(name "")']),
         log=EMPTY_NAME_LEFT_OUT),
    post("t=50%", ['(t "50%")']),
    post("a=1&a=2", ['(a "1")', '(a "2")']),
    # CONTENT_LENGTH decides how much of the body is read.
    Case("POST length 0 reads nothing", POST("prog_name=f.clp&a=1", 0), RULES,
         stdout=HEADER + error_section("\n\nNo program specified."), log=NO_PROGRAM_LOG, builds="current"),
    Case("POST length shorter than the body cuts the last word",
         POST("prog_name=f.clp&a=12345", 20), RULES,
         stdout=post_facts("", ['(prog_name "f.clp")', '(a "12")'], 20)),
    Case("POST length longer than the body reads it all",
         POST("prog_name=f.clp&a=1", 500), RULES,
         stdout=post_facts("", ['(prog_name "f.clp")', '(a "1")'], 500)),
    # A length beyond any long, or below zero, reads the body to its end as well.
    Case("POST length too large for a number reads it all",
         POST("prog_name=f.clp&a=1", 99999999999999999999), RULES,
         stdout=post_facts("", ['(prog_name "f.clp")', '(a "1")'], 99999999999999999999)),
    Case("POST negative length reads it all",
         POST("prog_name=f.clp&a=1", -5), RULES,
         stdout=post_facts("", ['(prog_name "f.clp")', '(a "1")'], -5)),
    Case("POST without CONTENT_LENGTH reads nothing",
         POST("prog_name=f.clp&a=1", False), RULES, builds="current",
         stdout=HEADER + error_section("\n\nNo program specified."), log=NO_PROGRAM_LOG),
    # Query strings: names are not percent decoded; "&" and "=" runs are skipped.
    Case("GET a=1&&b=2", GET("prog_name=f.clp&a=1&&b=2"), RULES,
         stdout=get_facts("prog_name=f.clp&a=1&&b=2", ['(prog_name "f.clp")', '(a "1")']),
         log=EMPTY_NAME_LEFT_OUT),
    get("x%41=1", ['(x%41 "1")']),
    get("v=%2B&w=a+b", ['(v "+")', '(w "a b")']),
    get("a==b&c=d=e", ['(a "b")', '(c "d=e")']),
    get("a&b=", ['(a "b=")']),  # the run of "&" and "=" after a name is skipped whole
    get("a=&b=2", ['(a "b=2")']),
    get("n+m=1", ['(n "m 1")']),
    get("d=%00x&e=%4", ['(d "")', '(e "%4")']),
    Case("GET with &a=1 at the start gives an empty name",
         GET("&a=1&prog_name=f.clp"), RULES,
         stdout=get_facts("&a=1&prog_name=f.clp", ['(prog_name "f.clp")']), log=EMPTY_NAME_LEFT_OUT),
    Case("GET long value grows whole", GET("prog_name=f.clp&v=" + "x" * 3000), RULES,
         stdout=get_facts("prog_name=f.clp&v=" + "x" * 3000, ['(prog_name "f.clp")', '(v "%s")' % ("x" * 3000)])),
    # Requests that no web server sends.
    Case("POST of another content type", POST("prog_name=f.clp&a=1", content_type="text/plain"), RULES,
         status={"current": 67, "earlier": 0},
         stdout={"current": "", "earlier": post_facts("prog_name=f.clp&a=1",
                                                        ['(prog_name "f.clp")', '(a "1")'],
                                                        content_type="text/plain")},
         log="Script can only be used to decode form results\n"),
    Case("POST with a charset parameter", POST("prog_name=f.clp",
                                               content_type="application/x-www-form-urlencoded; charset=UTF-8"),
         RULES, status=67, stdout="", log="Script can only be used to decode form results\n", builds="current"),
    Case("POST without a content type", POST("prog_name=f.clp", content_type=None), RULES,
         status=67, stdout="", log="Script can only be used to decode form results\n", builds="current"),
]

COMMAND_LINE = "Kestrelon must be called from a web server the CGI, not from the command line."
for method in ("get", "HEAD", None):
    env = {} if method is None else {"REQUEST_METHOD": method, "QUERY_STRING": "prog_name=f.clp"}
    CASES.append(Case("method %s" % method, (env, b""), RULES, status=-101, stdout=COMMAND_LINE, log=""))
