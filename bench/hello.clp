; The benchmark's rules: one rule that writes a small page.
(defrule hello
  =>
  (printout wclips crlf "<html><body><h1>Hello</h1></body></html>" crlf))
