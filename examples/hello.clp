; Answers the form of index.html: greets the visitor by the name posted.
; The name is the visitor's text: it reaches the page only through
; escape-markup, never as markup of its own.

; The text with "<", ">", "&" and the double quote as character references.
(deffunction escape-markup (?text)
  (bind ?out "")
  (loop-for-count (?i 1 (str-length ?text))
    (bind ?c (sub-string ?i ?i ?text))
    (bind ?out (str-cat ?out (switch ?c
                               (case "<" then "&lt;")
                               (case ">" then "&gt;")
                               (case "&" then "&amp;")
                               (case "\"" then "&quot;")
                               (default ?c)))))
  ?out)

(defrule greet
  (name ?name)
  =>
  (bind ?shown (escape-markup ?name))
  (Title (str-cat "Hello, " ?shown))
  (printout wclips crlf "<h1>Hello, " ?shown "!</h1>" crlf
                    "<p><a href=\"/\">Back</a></p>" crlf))

(defrule ask
  (not (name ?))
  =>
  (Title "Hello")
  (printout wclips crlf "<p>Nobody said a name. <a href=\"/\">Back</a></p>" crlf))
