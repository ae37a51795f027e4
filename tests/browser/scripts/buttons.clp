; A script function and the buttons that call it, with and without arguments.
(defrule page
  =>
  (Title "Buttons")
  (printout wclips crlf "<p id=\"out\"></p>" crlf)
  (JSFunction "show" "document.getElementById('out').textContent = a + '/' + b;" (create$ a b))
  (JSFunction "wipe" "document.getElementById('out').textContent = 'cleared';")
  (ButtonClick "Show" "show" (create$ "'left'" "'right'"))
  (ButtonClick "Clear" "wipe"))
