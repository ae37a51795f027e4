; Lays out a table of planets from facts and counts the visitor's requests in a
; cookie: each answer sets the cookie "visits", and the next request brings it
; back as the fact (COOKIE_visits n).
;
; Every form field of a request becomes a fact of one string field, named as the
; visitor likes: (visits "0") is one query string away. The facts these rules
; derive therefore hold integers, and every pattern of them asks for an integer,
; so that no form field can stand in for one.

(deffacts planets
  (planet 1 Mercury "0.39")
  (planet 2 Venus "0.72")
  (planet 3 Earth "1.00")
  (planet 4 Mars "1.52")
  (planet 5 Jupiter "5.20"))

; Cookies go before the title, which ends the header block.
(defrule first-visit
  (declare (salience 30))
  (not (COOKIE_visits ?n&:(integerp ?n)))
  =>
  (MakeCookie "visits" "1")
  (assert (visits 0)))

(defrule next-visit
  (declare (salience 30))
  (COOKIE_visits ?n&:(integerp ?n))
  =>
  (MakeCookie "visits" (str-cat (+ ?n 1)))
  (assert (visits ?n)))

(defrule page
  (declare (salience 20))
  (visits ?n&:(integerp ?n))
  =>
  (Title "Planets")
  (printout wclips crlf "<h1>Planets</h1>" crlf)
  (if (= ?n 0)
   then (printout wclips "<p>This is your first visit: the answer set the cookie visits=1.</p>" crlf)
   else (printout wclips "<p>Your browser sent the cookie visits=" ?n
                         ": this is visit number " (+ ?n 1) ".</p>" crlf))
  (BeginTable "1" "50%")
  (TitleRow "Planet" "Distance from the Sun (AU)")
  (assert (next-row 1)))

; One row per planet, in the order of their numbers.
(defrule row
  (declare (salience 10))
  ?next <- (next-row ?i&:(integerp ?i))
  (planet ?i ?name ?distance)
  =>
  (retract ?next)
  (BeginRow)
  (BeginItem) (printout wclips ?name) (EndItem)
  (BeginItem) (printout wclips ?distance) (EndItem)
  (EndRow)
  (assert (next-row (+ ?i 1))))

(defrule end-of-table
  ?next <- (next-row ?i&:(integerp ?i))
  (not (planet ?i $?))
  =>
  (retract ?next)
  (EndTable)
  (printout wclips crlf "<p><a href=\"/cgi-bin/kestrelon?prog_name=tables.clp\">Ask again</a></p>" crlf))
