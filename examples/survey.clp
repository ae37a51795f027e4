; A form that posts back to this rule file. Without the posted field "visitor"
; the rules ask; with it they answer from the posted fields. Whatever the
; visitor typed goes through Print, which escapes it; the other page functions
; write their texts as markup.

(defrule ask
  (not (visitor ?))
  =>
  (Title "Kestrelon survey")
  (h1 "A short survey")
  (BeginForm "/cgi-bin/kestrelon" "survey.clp")
  (FormField "visitor" "Your name: " "" 30)
  (Br)
  (CheckBox "newsletter" "Send me the newsletter" "yes")
  (Br)
  (FormOption "colour" "Favourite colour: " "red" "green" "blue")
  (P)
  (EndForm "Send" "NORESET"))

; One answer a request, however many visitor fields it brings; the rules below
; follow the answer (a shape no request fact has), not each visitor field.
(defrule answer
  (declare (salience 10))
  (visitor ?name)
  (not (survey answered ?))
  =>
  (assert (survey answered ?name))
  (Title "Thank you")
  (h1 "Thank you")
  (Print (str-cat "Thank you, " (if (eq ?name "") then "whoever you are" else ?name) "."))
  (P))

(defrule newsletter
  (survey answered ?)
  (newsletter "yes")
  =>
  (Print "You will get the newsletter.")
  (P))

(defrule no-newsletter
  (survey answered ?)
  (not (newsletter ?))
  =>
  (Print "You will not get the newsletter.")
  (P))

(defrule colour
  (survey answered ?)
  (colour ?colour)
  (not (survey said colour))
  =>
  (assert (survey said colour))
  (Print (str-cat "Your favourite colour is " ?colour "."))
  (P))

(defrule back
  (declare (salience -10))
  (survey answered ?)
  =>
  (Link "/" "Back to the examples"))
