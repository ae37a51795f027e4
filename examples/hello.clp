; Answers the form of index.html: greets the visitor by the name posted.
; The name is the visitor's text: it reaches the page only through Print,
; which writes it as text, never as markup of its own.

(defrule greet
  (name ?name)
  =>
  (Title "Hello")
  (printout wclips crlf "<h1>Hello, ")
  (Print ?name)
  (printout wclips "!</h1>" crlf "<p><a href=\"/\">Back</a></p>" crlf))

(defrule ask
  (not (name ?))
  =>
  (Title "Hello")
  (printout wclips crlf "<p>Nobody said a name. <a href=\"/\">Back</a></p>" crlf))
