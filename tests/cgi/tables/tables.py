"""Tables: tables, rows and cells, the automatically opened ones, the depth rules."""

from functools import partial

from pagecase import AFTER, HALT, T, count_message, not_text_message, rules_case

BEFORE_TITLE = "You must first title the page before adding a table"
NEVER_STARTED = "Ending a table item which was never started.\n"
NEVER_STARTED_EARLIER = "<bold>You are ending a table item which was never started.</bold>"
ROW_USAGE = "<bold>Function BeginRow is of the form (BeginRow optional_color).</bold>"
ITEM_USAGE = "<bold>BeginItem is of the form (BeginItem optional_color num-columns-spanned num/%-pixels-wide).</bold>"


# The actions after the title.
case = partial(rules_case, titled=True)


CASES = [
    # Tables: attributes in argument order border, width, bgcolor; a fourth is never written.
    case("BeginTable without arguments", "(BeginTable) (EndTable)", "<table>\n</table>", log=""),
    case("BeginTable with three texts", '(BeginTable "1" "50%" "red")', '<table border="1" width="50%" bgcolor="red">\n'),
    case("BeginTable fourth argument unused", '(BeginTable "1" "50%" "red" "x")',
         '<table border="1" width="50%" bgcolor="red">\n'),
    case("BeginTable with five arguments", '(BeginTable "1" "2" "3" "4" "5") ' + AFTER,
         count_message("BeginTable", "no more than", 4) + "<bold>Function BeginTable takes at most four arguments.</bold>"
         "<bold>(background-color border-size text-color width-percentage)</bold>" + HALT),
    case("BeginTable with a number as border", "(BeginTable 1)",
         not_text_message("BeginTable", 1) + '<table border="">\n' + HALT),
    case("BeginTable with a long value is written whole", '(BeginTable "%s")' % ("w" * 400),
         '<table border="%s">\n' % ("w" * 400)),
    case("EndTable with an argument", '(EndTable "x") ' + AFTER,
         count_message("EndTable", "exactly", 0) + "<bold>Function EndTable takes no arguments.</bold>" + HALT),
    rules_case("BeginTable before the title", '(BeginTable) ' + AFTER,
               {"current": BEFORE_TITLE, "earlier": BEFORE_TITLE + "<table>\n|after|"},
               status={"current": 23, "earlier": 0}),

    # Rows.
    case("BeginRow with a colour in a table", '(BeginTable) (BeginRow "red") (EndRow)',
         '<table>\n<tr color="red" >\n</tr>'),
    case("BeginRow without a table opens one", "(BeginRow) (BeginRow) (BeginItem) (EndItem) (EndRow) (EndTable)",
         "<table>\n<tr>\n<tr>\n<td>\n</td></tr></table>", log="Bypass from BeginRow\n"),
    case("BeginRow with a colour and no table: the colour stays the row's", '(BeginRow "red")',
         '<table>\n<tr color="red" >\n', log="Bypass from BeginRow\n"),
    case("BeginRow with two arguments in a table", '(BeginTable) (BeginRow "a" "b") ' + AFTER,
         "<table>\n" + count_message("BeginRow", "no more than", 1) + ROW_USAGE + HALT),
    case("BeginRow with two arguments and no table leaves the table open", '(BeginRow "a" "b")',
         "<table>\n" + count_message("BeginRow", "no more than", 1) + ROW_USAGE + HALT,
         log="Bypass from BeginRow\n"),
    rules_case("BeginRow before the title without a table", "(BeginRow) " + AFTER,
               {"current": BEFORE_TITLE, "earlier": BEFORE_TITLE + "<table>\n<tr>\n|after|"},
               status={"current": 23, "earlier": 0}, log="Bypass from BeginRow\n"),
    case("EndRow with an argument goes on", '(EndRow "x") ' + AFTER,
         "<bold>Function EndRow takes no arguments.</bold>|after|"),
    case("EndTable without a table, then BeginRow opens none", "(EndTable) (BeginRow)",
         "</table><tr>\n", log=""),
    case("two EndTable after one table: still none opened", "(BeginTable) (EndTable) (EndTable) (BeginRow)",
         "<table>\n</table></table><tr>\n", log=""),

    # Cells.
    case("BeginItem with colour, span and width", '(BeginTable) (BeginRow) (BeginItem "blue" 2 "50%") (EndItem)',
         '<table>\n<tr>\n<td color="blue" colspan="2" width="50%">\n</td>'),
    case("BeginItem with a float span", '(BeginTable) (BeginRow) (BeginItem "blue" 2.9)',
         '<table>\n<tr>\n<td color="blue" colspan="2">\n'),
    case("BeginItem outside any table changes no depth", "(BeginItem) (BeginTable) (BeginItem)",
         "<bold>You are defining a table item for which is in no table.</bold><table>\n<tr>\n<td>\n",
         log="Bypass from Item\n"),
    case("BeginItem outside a row opens one without attributes", '(BeginTable) (BeginItem "blue") (BeginItem)',
         '<table>\n<tr>\n<td color="blue">\n<td>\n', log="Bypass from Item\n"),
    case("BeginItem with four arguments leaves the opened row", '(BeginTable) (BeginItem "a" 1 "b" "c") (BeginItem) ' + AFTER,
         "<table>\n<tr>\n" + ITEM_USAGE + "<td>\n|after|", log="Bypass from Item\n"),
    case("EndItem twice after one BeginItem", "(BeginTable) (BeginRow) (BeginItem) (EndItem) (EndItem) (EndItem)",
         {"current": "<table>\n<tr>\n<td>\n</td></td></td>",
          "earlier": "<table>\n<tr>\n<td>\n</td>" + NEVER_STARTED_EARLIER * 2},
         log={"current": NEVER_STARTED * 2, "earlier": ""}),
    case("EndItem with an argument closes the cell unwritten", '(BeginTable) (BeginRow) (BeginItem) (EndItem "x") (EndItem) ' + AFTER,
         {"current": "<table>\n<tr>\n<td>\n<bold>EndItem takes no arguments.</bold></td>|after|",
          "earlier": "<table>\n<tr>\n<td>\n<bold>EndItem takes no arguments.</bold>" + NEVER_STARTED_EARLIER + "|after|"},
         log={"current": NEVER_STARTED, "earlier": ""}),

    # Whole rows.
    case("Row with two texts", '(Row "a" b)', "<tr><td>a</td><td>b</td></tr>"),
    case("Row and TitleRow without arguments", "(Row) (TitleRow)", "<tr></tr><tr></tr>"),
    case("TitleRow cells are header cells", '(TitleRow "Name" "Age")', "<tr><th>Name</th><th>Age</th></tr>"),
    case("Row needs no table and no title order", '(Row "x") (EndRow)', "<tr><td>x</td></tr></tr>", log=""),
    case("Row with a number", '(Row 7 "b")', not_text_message("Row", 1) + "<tr><td></td><td>b</td></tr>" + HALT),
    rules_case("Row before the title", '(Row "x") (Title "T")', "<tr><td>x</td></tr>" + T),

    # A table laid out from facts, over several rule firings (the engine takes the newest fact first).
    rules_case("a table from facts", '(Title "T") (BeginTable "1") (TitleRow "name" "age")',
               T + '<table border="1">\n<tr><th>name</th><th>age</th></tr>'
               "<tr><td>bob</td><td>7</td></tr><tr><td>ann</td><td>41</td></tr></table>",
               extra_rules='(deffacts people (person ann "41") (person bob "7"))\n'
                           "(defrule rows (declare (salience -1)) (person ?n ?a) => (Row ?n ?a))\n"
                           "(defrule end (declare (salience -2)) => (EndTable))\n"),
]
