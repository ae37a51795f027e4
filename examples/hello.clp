; Answers the form of index.html: greets the visitor by the name posted.
(defrule greet
  (name ?name)
  =>
  (printout wclips crlf "<html><body><h1>Hello, " ?name "!</h1>" crlf
                    "<p><a href=\"/\">Back</a></p>" crlf))

(defrule ask
  (not (name ?))
  =>
  (printout wclips crlf "<html><body><p>Nobody said a name. <a href=\"/\">Back</a></p>" crlf))
