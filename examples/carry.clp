; A form in three steps that carries its facts: the second page closes its form
; with the fact dump (a third argument to EndForm), so every fact of that request
; comes back with the next one as a hidden field. A carried value is the fact's
; printed fields followed by " QRXHF"; a single string field keeps its quotes.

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
  (Print (str-cat "Hello, " ?name ". This form carries every fact of this page to the next one."))
  (P)
  (BeginForm "/cgi-bin/kestrelon" "carry.clp")
  (DefFormRadio "colour" "blue" "Red " "red" "Green " "green" "Blue " "blue")
  (P)
  (EndForm "Finish" "NORESET" dump))

(defrule answer
  (name ?carried&:(is-carried ?carried))
  (colour ?colour)
  (not (carry answered))
  =>
  (assert (carry answered))
  (Title "Carried facts: done")
  (h1 "Step 3 of 3")
  (Print (str-cat (carried-value ?carried) " likes " ?colour "."))
  (P)
  (Print (str-cat "The name came back carried as: " ?carried))
  (P)
  (Link "/" "Back to the examples"))
