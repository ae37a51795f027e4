; A status-bar scroller and a fixed status-bar text.
(defrule page
  =>
  (Title "Marquee")
  (StatusBar "Welcome")
  (Marquee "Hello you"))
