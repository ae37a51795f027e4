; A contact form whose message a rule mails to the site. The visitor's texts go
; into the message's body and subject only; the recipient is the site's own
; address, written here, so no visitor can send mail anywhere else. Where the
; mail goes out (the SMTP server, the sender address, credentials) is set in
; the kestrelon.conf beside the program (its keys: the README's Mail section).

(defglobal ?*site-contact* = "contact@example.org")

(defrule ask
  (not (message ?))
  =>
  (Title "Contact us")
  (h1 "Contact us")
  (BeginForm "/cgi-bin/kestrelon" "contact.clp")
  (FormField "visitor" "Your name: " "" 30)
  (Br)
  (FormField "reply" "Your e-mail address: " "" 30)
  (Br)
  (FormArea "message" "Your message: " "" 6 50)
  (P)
  (EndForm "Send" "NORESET"))

; One answer a request, however many fields of a name it brings: the first
; rule to answer marks the request answered (a shape no request fact has). The
; rules ask only whether a field of a name came (exists); the answer reads the
; fields in its actions (a fact-set query; a request fact holds one string),
; the last winning, as in every example (a rule that matches one field fires
; for the newest first). A rule that joined the fields themselves would make
; the engine keep a match for every combination of them: 150 fields of each
; name took some 2 GB.
(defrule send
  (exists (message ?))
  (exists (visitor ?))
  (exists (reply ?))
  (not (contact answered))
  =>
  (assert (contact answered))
  (do-for-all-facts ((?f message)) TRUE (bind ?text (nth$ 1 ?f:implied)))
  (do-for-all-facts ((?f visitor)) TRUE (bind ?name (nth$ 1 ?f:implied)))
  (do-for-all-facts ((?f reply)) TRUE (bind ?reply (nth$ 1 ?f:implied)))
  (bind ?body (format nil "From the contact form of the site.%nName: %s%nReply to: %s%n%n%s%n"
                      ?name ?reply ?text))
  (Title "Contact us")
  (if (= (SendMail ?*site-contact* ?body "Site contact" (str-cat "Contact form: " ?name)) 1)
   then (h1 "Thank you")
        (Print "Your message is on its way.")
   else (h1 "Sorry")
        (Print "Your message could not be sent just now. Please try again later."))
  (P)
  (Link "/" "Back to the examples"))

(defrule incomplete
  (exists (message ?))
  (not (and (exists (visitor ?)) (exists (reply ?))))
  (not (contact answered))
  =>
  (assert (contact answered))
  (Title "Contact us")
  (Print "Please send your message through the form.")
  (P)
  (Link "/cgi-bin/kestrelon?prog_name=contact.clp" "The contact form"))
