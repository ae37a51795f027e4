; Two bubble helps; the second closes its window after half a second.
(defrule page
  =>
  (Title "BubbleHelp")
  (BubbleHelp "First target" "First help" 30)
  (BubbleHelp "Second target" "Second help" 0.5))
