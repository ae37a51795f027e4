; A guest book kept in the SQLite file guestbook.db: the page lists its entries
; and offers a form that adds one. The posted fields reach the statement only
; as SQL text literals made by sql-text, which doubles every single quote, so
; no value can end the literal or add to the statement; lengths are checked
; first. A request stores at most one entry, however many fields it brings, and
; thanks the visitor only when the entry was stored. The listing writes every
; stored text through Print, which escapes it.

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
  (OpenDatabase "DAO" "guestbook.db"))

; Several visitor or message fields still make one entry: the first pair taken
; marks the request as signed, which ends the other pairs' chances. A refused
; field, of either kind, stores nothing.
(defrule refuse-entry
  (declare (salience 31))
  (or (visitor ?visitor&:(not (acceptable ?visitor 40)))
      (message ?message&:(not (acceptable ?message 200))))
  (not (refused))
  =>
  (assert (refused)))

; DoSQL gives 1 also after an error page, so the stored row is looked up: a
; failed INSERT leaves no row of this connection's last insert.
(defrule add-entry
  (declare (salience 30))
  (visitor ?visitor&:(acceptable ?visitor 40))
  (message ?message&:(acceptable ?message 200))
  (not (refused))
  (not (signed))
  =>
  (assert (signed))
  (DoSQL 0 (str-cat "INSERT INTO Entries (Visitor, Message) VALUES (" (sql-text ?visitor) ", "
                    (sql-text ?message) ")"))
  (DAOAssertSQL 0 "SELECT Id FROM Entries WHERE Id = last_insert_rowid()" added))

(defrule page
  (declare (salience 20))
  =>
  (Title "Guest book")
  (h1 "Guest book")
  (AssertTable 0 "SELECT Id, Visitor, Message FROM Entries ORDER BY Id")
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
