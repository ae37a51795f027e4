; A guest book kept in the SQLite file guestbook.db: the page lists its entries
; and offers a form that adds one. The posted fields reach the statement only
; as SQL text literals made by sql-text, which doubles every single quote, so
; no value can end the literal or add to the statement; lengths are checked
; first. A request stores at most one entry, however many fields it brings, and
; thanks the visitor only when the entry was stored. The listing shows the
; newest 20 entries, with a link to the older ones, and writes every stored text
; through Print, which escapes it. When the database cannot be opened, its error
; page is the whole answer.

; A text as an SQL string literal: between single quotes, each of its own
; single quotes doubled. The engine's string functions count a byte of 0x80 to
; 0xBF as part of the character before it, so a quote and the bytes after it
; may be one character: the second quote goes in front of the found one, never
; after it, and every byte of the text stays where it was.
(deffunction sql-text (?text)
  (bind ?out "'")
  (bind ?rest ?text)
  (bind ?at (str-index "'" ?rest))
  (while (neq ?at FALSE) do
    (bind ?out (str-cat ?out (sub-string 1 (- ?at 1) ?rest) "'" (sub-string ?at ?at ?rest)))
    (bind ?rest (sub-string (+ ?at 1) (str-length ?rest) ?rest))
    (bind ?at (str-index "'" ?rest)))
  (str-cat ?out ?rest "'"))

(deffunction acceptable (?text ?longest)
  (and (stringp ?text) (> (str-length ?text) 0) (<= (str-length ?text) ?longest)))

(defrule open-book
  (declare (salience 40))
  =>
  (OpenDatabase "DAO" "guestbook.db")
  (if (= (IsDatabaseOpen 0) 0) then (halt)))

; Several visitor or message fields still make one entry, of the last of each,
; as in every example (a rule that matches one field fires for the newest
; first). A refused field, of either kind, stores nothing, so every field is
; acceptable when an entry is added.
(defrule refuse-entry
  (declare (salience 31))
  (or (visitor ?visitor&:(not (acceptable ?visitor 40)))
      (message ?message&:(not (acceptable ?message 200))))
  (not (refused))
  =>
  (assert (refused)))

; The rule asks only whether the fields came (exists) and reads them in its
; actions (a fact-set query; a request fact holds one string): a rule that
; joined the visitor and message fields themselves would make the engine keep
; a match for every pair of them (2,000 of each took some 2 GB).
; DoSQL gives 1 also after an error page, so the stored row is looked up: a
; failed INSERT leaves no row of this connection's last insert.
(defrule add-entry
  (declare (salience 30))
  (exists (visitor ?name&:(acceptable ?name 40)))
  (exists (message ?text&:(acceptable ?text 200)))
  (not (refused))
  (not (signed))
  =>
  (assert (signed))
  (do-for-all-facts ((?f visitor)) TRUE (bind ?visitor (nth$ 1 ?f:implied)))
  (do-for-all-facts ((?f message)) TRUE (bind ?message (nth$ 1 ?f:implied)))
  (DoSQL 0 (str-cat "INSERT INTO Entries (Visitor, Message) VALUES (" (sql-text ?visitor) ", "
                    (sql-text ?message) ")"))
  (DAOAssertSQL 0 "SELECT Id FROM Entries WHERE Id = last_insert_rowid()" added))

; The whole number that a text begins with, as string-to-field reads its first
; word (blanks, a sign, digits, then the text's end or a character that ends a
; word), or FALSE. The engine warns of a number too large for it to hold, and
; before the title its warning would stand in the response's header block, so
; only a number of at most 18 digits, which it always holds, reaches
; string-to-field.
(deffunction leading-number (?text)
  (bind ?length (str-length ?text))
  (bind ?start 1)
  (while (and (<= ?start ?length) (eq (sub-string ?start ?start ?text) " ")) do (bind ?start (+ ?start 1)))
  (bind ?end ?start)
  (if (and (<= ?end ?length) (str-index (sub-string ?end ?end ?text) "+-")) then (bind ?end (+ ?end 1)))
  (bind ?digits ?end)
  (while (and (<= ?end ?length) (str-index (sub-string ?end ?end ?text) "0123456789")) do (bind ?end (+ ?end 1)))
  (if (and (> ?end ?digits) (<= (- ?end ?digits) 18)
           (or (> ?end ?length) (str-index (sub-string ?end ?end ?text) " ()\";&|~<")))
    then (string-to-field (sub-string ?start (- ?end 1) ?text))
    else FALSE))

; The field before asks for the entries older than that Id; only a whole number
; reaches the statement, written bare, and the first such field is taken. Without
; one the newest entries are listed.
(defrule older-entries
  (declare (salience 25))
  (before ?before)
  (not (listed-below ?))
  =>
  (bind ?id (leading-number ?before))
  (if (integerp ?id) then (assert (listed-below (str-cat " WHERE Id < " ?id)))))

(defrule newest-entries
  (declare (salience 24))
  (not (listed-below ?))
  =>
  (assert (listed-below "")))

; A page of 20 entries, and the Id of the newest entry older than those, when
; there is one, for the link to the next page: (record older id).
(defrule page
  (declare (salience 20))
  (listed-below ?where)
  =>
  (Title "Guest book")
  (h1 "Guest book")
  (AssertTable 0 (str-cat "SELECT Id, Visitor, Message FROM Entries WHERE Id IN (SELECT Id FROM Entries" ?where
                          " ORDER BY Id DESC LIMIT 20) ORDER BY Id"))
  (DAOAssertSQL 0 (str-cat "SELECT Id FROM Entries" ?where " ORDER BY Id DESC LIMIT 1 OFFSET 20") older)
  (BeginTable "1" "60%")
  (TitleRow "Visitor" "Message"))

; Rows arrive as (record Entries id "visitor" "message"), the Id keeping two
; entries of the same texts apart; the newest is listed first.
(defrule entry
  (declare (salience 10))
  (record Entries ?id ?visitor ?message)
  =>
  (BeginRow)
  (BeginItem) (Print ?visitor) (EndItem)
  (BeginItem) (Print ?message) (EndItem)
  (EndRow))

(defrule end-list
  (declare (salience 8))
  =>
  (EndTable)
  (P))

(defrule older-link
  (declare (salience 7))
  (record older ?id)
  =>
  (Link (str-cat "/cgi-bin/kestrelon?prog_name=guestbook.clp&before=" (+ ?id 1)) "Older entries")
  (P))

(defrule form
  =>
  (BeginForm "/cgi-bin/kestrelon" "guestbook.clp")
  (FormField "visitor" "Your name: " "" 30)
  (Br)
  (FormField "message" "Your message: " "" 60)
  (P)
  (EndForm "Sign" "NORESET"))

(defrule thanks
  (declare (salience 6))
  (record added ?id)
  =>
  (Print "Thank you for signing.")
  (P))

(defrule refused
  (declare (salience 6))
  (refused)
  =>
  (Print "A name of at most 40 characters and a message of at most 200 are needed.")
  (P))
