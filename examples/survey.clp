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

(defrule answer
  (declare (salience 10))
  (visitor ?name)
  =>
  (Title "Thank you")
  (h1 "Thank you")
  (Print (str-cat "Thank you, " (if (eq ?name "") then "whoever you are" else ?name) "."))
  (P))

(defrule newsletter
  (visitor ?)
  (newsletter "yes")
  =>
  (Print "You will get the newsletter.")
  (P))

(defrule no-newsletter
  (visitor ?)
  (not (newsletter ?))
  =>
  (Print "You will not get the newsletter.")
  (P))

(defrule colour
  (visitor ?)
  (colour ?colour)
  =>
  (Print (str-cat "Your favourite colour is " ?colour "."))
  (P))

(defrule back
  (declare (salience -10))
  (visitor ?)
  =>
  (Link "/" "Back to the examples"))
