; A form in three steps that carries its facts: the second page closes its form
; with the fact dump (a third argument to EndForm), so the facts of that request
; come back with the next one as hidden fields. A carried value is the fact's
; printed fields followed by " QRXHF"; a single string field keeps its quotes.
; The dump writes every fact into the page, the visitor's cookies, the server's
; variables and the environment among them, where any script on the page could
; read them: the second page lets go of all but what the third one needs first.

(deffunction carried-value (?text)
  (bind ?end (str-index " QRXHF" ?text))
  (if (not ?end) then (return ?text))
  (bind ?value (sub-string 1 (- ?end 1) ?text))
  (bind ?length (str-length ?value))
  (if (and (> ?length 1) (eq (sub-string 1 1 ?value) "\"") (eq (sub-string ?length ?length ?value) "\""))
    then (bind ?value (sub-string 2 (- ?length 1) ?value)))
  ?value)

(deffunction is-carried (?text)
  (integerp (str-index " QRXHF" ?text)))

; Retracts every fact but the names to carry and the page's own mark that it
; has answered (without the mark the colour page would be written again).
(deffunction keep-only-carried ()
  (progn$ (?fact (get-fact-list))
    (if (not (member$ (fact-relation ?fact) (create$ name carry)))
      then (retract ?fact))))

(defrule ask-name
  (not (name ?))
  =>
  (Title "Carried facts: your name")
  (h1 "Step 1 of 3")
  (BeginForm "/cgi-bin/kestrelon" "carry.clp")
  (FormField "name" "Your name: " "" 30)
  (EndForm "Next" "NORESET"))

; Each page is written once, however many name or colour fields come: the rule
; that writes it marks the request (a shape no request fact has).
(defrule ask-colour
  (name ?name&:(not (is-carried ?name)))
  (not (colour ?))
  (not (carry answered))
  =>
  (assert (carry answered))
  (Title "Carried facts: your colour")
  (h1 "Step 2 of 3")
  (Print (str-cat "Hello, " ?name ". This form carries your name to the next page."))
  (P)
  (BeginForm "/cgi-bin/kestrelon" "carry.clp")
  (DefFormRadio "colour" "blue" "Red " "red" "Green " "green" "Blue " "blue")
  (P)
  (keep-only-carried)
  (EndForm "Finish" "NORESET" dump))

; The answer asks only whether a carried name and a colour came (exists) and
; reads the fields in its actions (a fact-set query; a request fact holds one
; string), the last of each winning, as the colour page takes the last name (a
; rule that matches one field fires for the newest first). A rule that joined
; the name and colour fields themselves would make the engine keep a match for
; every pair of them (1,500 of each took some 900 MB).
(defrule answer
  (exists (name ?name&:(is-carried ?name)))
  (exists (colour ?))
  (not (carry answered))
  =>
  (assert (carry answered))
  (do-for-all-facts ((?f name)) (is-carried (nth$ 1 ?f:implied)) (bind ?carried (nth$ 1 ?f:implied)))
  (do-for-all-facts ((?f colour)) TRUE (bind ?colour (nth$ 1 ?f:implied)))
  (Title "Carried facts: done")
  (h1 "Step 3 of 3")
  (Print (str-cat (carried-value ?carried) " likes " ?colour "."))
  (P)
  (Print (str-cat "The name came back carried as: " ?carried))
  (P)
  (Link "/" "Back to the examples"))
