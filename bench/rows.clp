; The rows benchmark's rules for the bare engine: none fire, so that only the
; assertions are counted.
(defrule never (never) =>)
