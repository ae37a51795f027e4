; A guest book kept in the SQLite file guestbook.db: the page lists its entries
; and offers a form that adds one. The posted fields reach the statement only
; as SQL text literals made by sql-text, which doubles every single quote, so
; no value can end the literal or add to the statement; lengths are checked
; first. The listing writes every stored text through Print, which escapes it.

; A text as an SQL string literal: between single quotes, each of its own
; single quotes doubled.
(deffunction sql-text (?text)
  (bind ?out "'")
  (bind ?rest ?text)
  (bind ?at (str-index "'" ?rest))
  (while (neq ?at FALSE) do
    (bind ?out (str-cat ?out (sub-string 1 ?at ?rest) "'"))
    (bind ?rest (sub-string (+ ?at 1) (str-length ?rest) ?rest))
    (bind ?at (str-index "'" ?rest)))
  (str-cat ?out ?rest "'"))

(deffunction acceptable (?text ?longest)
  (and (stringp ?text) (> (str-length ?text) 0) (<= (str-length ?text) ?longest)))

(defrule open-book
  (declare (salience 40))
  =>
  (OpenDatabase "DAO" "guestbook.db"))

(defrule add-entry
  (declare (salience 30))
  (visitor ?visitor&:(acceptable ?visitor 40))
  (message ?message&:(acceptable ?message 200))
  =>
  (DoSQL 0 (str-cat "INSERT INTO Entries (Visitor, Message) VALUES (" (sql-text ?visitor) ", "
                    (sql-text ?message) ")"))
  (assert (added)))

(defrule refuse-entry
  (declare (salience 30))
  (or (visitor ?visitor&:(not (acceptable ?visitor 40)))
      (message ?message&:(not (acceptable ?message 200))))
  =>
  (assert (refused)))

(defrule page
  (declare (salience 20))
  =>
  (Title "Guest book")
  (h1 "Guest book")
  (AssertTable 0 "SELECT Visitor, Message FROM Entries ORDER BY Id")
  (BeginTable "1" "60%")
  (TitleRow "Visitor" "Message"))

; Rows arrive as (record Entries "visitor" "message"); the newest is listed first.
(defrule entry
  (declare (salience 10))
  (record Entries ?visitor ?message)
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
  (added)
  =>
  (Print "Thank you for signing.")
  (P))

(defrule refused
  (declare (salience 6))
  (refused)
  =>
  (Print "A name of at most 40 characters and a message of at most 200 are needed.")
  (P))
