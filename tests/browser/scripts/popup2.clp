; Two alert buttons: box1 and box2.
(defrule page
  =>
  (Title "PopUp2")
  (PopUp2 "First message")
  (PopUp2 "Second message"))
