; A small shop: the catalogue is listed from the SQLite file shop.db, each item
; with a button that adds it to the basket; the basket is kept in the cookie
; "basket", listed, drawn as a bar chart, and ordered with a form whose order is
; mailed to the shop.
;
; What a visitor sends is checked before it is used:
; - The basket cookie arrives as the fact (COOKIE_basket b13): the letter b and
;   one digit per item in it. Only a symbol of that form, nine items at most,
;   is taken; anything else is an empty basket. A form field of the same name
;   gives a string, which no rule takes for the cookie.
; - The item to add is a form field, (add "3"); it is only compared with the
;   numbers of the catalogue's rows, never put into a statement. The only
;   statement the rules run is written here in full, and nothing is written to
;   the database.
; - The facts these rules derive have a shape that no request fact has (a
;   request fact always holds exactly one string), so no field can stand in
;   for them.
; - The chart is saved beside the program, as chart.clp saves its own, and
;   served from there; its name ends in .gif, so no visitor can load it as
;   rules, and is made from the basket's counts alone, so at most a few
;   thousand pictures can exist.
; - The order goes to the shop's own address, written here; the visitor's name
;   goes into the subject and the body only.
; Where the mail goes out is set in the kestrelon.conf beside the program (its
; keys: the README's Mail section).

(defglobal ?*orders* = "orders@example.org"
           ?*most-items* = 9
           ; Where the chart is saved, from the program's directory, and the
           ; address it is shown from, from the page's: beside the program,
           ; which the web server serves pictures from as /cgi-bin/, both as
           ; scripts/serve and as the README's deploy steps lay out the site.
           ?*pictures* = ""
           ?*pictures-address* = ""
           ?*total* = 0
           ?*order-lines* = ""
           ?*counts* = ""
           ?*base* = 140)

(deffunction acceptable (?text ?longest)
  (and (stringp ?text) (> (str-length ?text) 0) (<= (str-length ?text) ?longest)))

; A basket as the cookie holds it: the symbol b, then one digit 1 to 9 per item.
(deffunction valid-basket (?basket)
  (if (not (symbolp ?basket)) then (return FALSE))
  (bind ?text (str-cat ?basket))
  (if (or (> (str-length ?text) (+ ?*most-items* 1)) (neq (sub-string 1 1 ?text) "b")) then (return FALSE))
  (loop-for-count (?i 2 (str-length ?text)) do
    (if (not (str-index (sub-string ?i ?i ?text) "123456789")) then (return FALSE)))
  TRUE)

(deffunction count-of (?basket ?item)
  (bind ?digit (str-cat ?item))
  (bind ?n 0)
  (loop-for-count (?i 2 (str-length ?basket)) do
    (if (eq (sub-string ?i ?i ?basket) ?digit) then (bind ?n (+ ?n 1))))
  ?n)

(deffunction money (?cents)
  (format nil "%.2f" (/ ?cents 100)))

; The catalogue's rows arrive as (record Items 1 "Tea, green" 450).
(defrule open-catalogue
  (declare (salience 50))
  =>
  (OpenDatabase "DAO" "shop.db")
  (AssertTable 0 "SELECT Id, Name, Price FROM Items ORDER BY Id"))

(defrule basket-from-cookie
  (declare (salience 45))
  (COOKIE_basket ?basket&:(valid-basket ?basket))
  (not (basket ? ?))
  =>
  (assert (basket current (str-cat ?basket))))

(defrule empty-basket
  (declare (salience 44))
  (not (basket ? ?))
  =>
  (assert (basket current "b")))

(defrule add-item
  (declare (salience 40))
  ?current <- (basket current ?basket)
  (add ?item&:(stringp ?item))
  (record Items ?n&:(and (integerp ?n) (<= 1 ?n 9) (eq ?item (str-cat ?n))) ?name ?price)
  =>
  (retract ?current)
  (if (<= (str-length ?basket) ?*most-items*)
   then (assert (basket new (str-cat ?basket ?n)) (added item ?name))
   else (assert (basket new ?basket) (basket full))))

(defrule keep-basket
  (declare (salience 39))
  ?current <- (basket current ?basket)
  =>
  (retract ?current)
  (assert (basket new ?basket)))

(defrule basket-line
  (declare (salience 38))
  (basket new ?basket)
  (record Items ?n&:(integerp ?n) ?name ?price&:(integerp ?price))
  (test (> (count-of ?basket ?n) 0))
  =>
  (bind ?count (count-of ?basket ?n))
  (assert (line ?n ?name ?count ?price))
  (bind ?*total* (+ ?*total* (* ?count ?price)))
  (bind ?*order-lines* (str-cat ?*order-lines* (format nil "%d x %s at %s%n" ?count ?name (money ?price)))))

; One order a request, however many order or customer fields it brings: the
; rule asks only whether they came (exists) and reads the customer fields in its
; actions (a fact-set query; a request fact holds one string), the last
; acceptable one winning, as the last item to add is added (a rule that matches
; one field fires for the newest first). A rule that joined the order and
; customer fields themselves would make the engine keep a match for every pair
; of them (1,000 of each took some 400 MB).
(defrule send-order
  (declare (salience 36))
  (exists (order ?o&:(stringp ?o)))
  (not (order-result sent|failed|refused $?))
  (exists (customer ?c&:(acceptable ?c 60)))
  (basket new ?basket&:(> (str-length ?basket) 1))
  =>
  (do-for-all-facts ((?f customer)) (acceptable (nth$ 1 ?f:implied) 60) (bind ?name (nth$ 1 ?f:implied)))
  (bind ?body (format nil "An order from the shop.%nCustomer: %s%n%n%sTotal: %s%n"
                      ?name ?*order-lines* (money ?*total*)))
  (if (= (SendMail ?*orders* ?body "Shop orders" (str-cat "Order from " ?name)) 1)
   then (assert (order-result sent ?name))
   else (assert (order-result failed))))

(defrule refuse-order
  (declare (salience 36))
  (order ?o&:(stringp ?o))
  (not (order-result sent|failed|refused $?))
  (or (not (customer ?name&:(acceptable ?name 60)))
      (basket new "b"))
  =>
  (assert (order-result refused)))

; Cookies go before the title, which ends the header block.
(defrule keep-cookie
  (declare (salience 34))
  (basket new ?basket)
  (not (order-result sent ?))
  =>
  (MakeCookie "basket" ?basket))

(defrule empty-cookie
  (declare (salience 34))
  (order-result sent ?)
  =>
  (MakeCookie "basket" "b"))

(defrule page
  (declare (salience 30))
  =>
  (Title "The shop")
  (h1 "The shop")
  (h2 "Catalogue")
  (BeginTable "1" "60%")
  (TitleRow "Item" "Price" "")
  (assert (catalogue row 1)))

; The catalogue in the order of its numbers, each row with its own small form.
(defrule catalogue-row
  (declare (salience 28))
  ?row <- (catalogue row ?n)
  (record Items ?n ?name ?price)
  =>
  (retract ?row)
  (BeginRow)
  (BeginItem) (Print ?name) (EndItem)
  (BeginItem) (Print (money ?price)) (EndItem)
  (BeginItem)
  (BeginForm "/cgi-bin/kestrelon" "shop.clp")
  (HiddenField "add" (str-cat ?n))
  (EndForm "Add" "NORESET")
  (EndItem)
  (EndRow)
  (assert (catalogue row (+ ?n 1))))

(defrule catalogue-end
  (declare (salience 27))
  ?row <- (catalogue row ?n)
  (not (record Items ?n $?))
  =>
  (retract ?row)
  (EndTable))

(defrule say-added
  (declare (salience 26))
  (added item ?name)
  =>
  (Print (str-cat ?name " is in your basket."))
  (P))

(defrule say-full
  (declare (salience 26))
  (basket full)
  =>
  (Print (str-cat "A basket holds " ?*most-items* " items at most; please order these first."))
  (P))

(defrule say-sent
  (declare (salience 26))
  (order-result sent ?name)
  =>
  (h2 "Thank you")
  (Print (str-cat "Thank you, " ?name ": your order is on its way."))
  (P))

(defrule say-failed
  (declare (salience 26))
  (order-result failed)
  =>
  (Print "Your order could not be sent just now; your basket is kept. Please try again later.")
  (P))

(defrule say-refused
  (declare (salience 26))
  (order-result refused)
  =>
  (Print "An order needs something in the basket and a name of at most 60 characters.")
  (P))

(defrule basket-empty
  (declare (salience 25))
  (or (basket new "b") (order-result sent ?))
  =>
  (h2 "Your basket")
  (Print "Your basket is empty.")
  (P))

; The basket's rows and the chart's bars, item by item: a bar every 55 pixels
; from x 20, 40 wide, 14 pixels high per piece above the base line.
(defrule basket-start
  (declare (salience 25))
  (basket new ?basket&:(> (str-length ?basket) 1))
  (not (order-result sent ?))
  =>
  (h2 "Your basket")
  (BeginTable "1" "60%")
  (TitleRow "Item" "Quantity" "Cost")
  (BeginImage 300 160 basket)
  (MakeColor basket 255 255 255)   ; colour 0, the background
  (MakeColor basket 0 0 0)         ; 1: axis and labels
  (MakeColor basket 200 90 40)     ; 2: bars
  (DrawLine basket 10 ?*base* 290 ?*base* 1)
  (DrawString basket 3 10 6 "Pieces of each item" 1)
  (assert (basket row 1)))

(defrule basket-row
  (declare (salience 24))
  ?row <- (basket row ?n)
  (line ?n ?name ?count ?price)
  =>
  (retract ?row)
  (BeginRow)
  (BeginItem) (Print ?name) (EndItem)
  (BeginItem) (Print (str-cat ?count)) (EndItem)
  (BeginItem) (Print (money (* ?count ?price))) (EndItem)
  (EndRow)
  (bind ?left (+ 20 (* 55 (- ?n 1))))
  (bind ?top (- ?*base* (* 14 ?count)))
  (DrawFilledPoly basket 2 ?left ?*base* (+ ?left 40) ?*base* (+ ?left 40) ?top ?left ?top)
  (DrawString basket 1 (+ ?left 16) (- ?top 12) (str-cat ?count) 1)
  (DrawString basket 1 ?left (+ ?*base* 5) (sub-string 1 10 ?name) 1)
  (bind ?*counts* (str-cat ?*counts* ?count))
  (assert (basket row (+ ?n 1))))

(defrule basket-gap
  (declare (salience 24))
  ?row <- (basket row ?n&:(<= ?n 9))
  (not (line ?n $?))
  =>
  (retract ?row)
  (bind ?*counts* (str-cat ?*counts* "0"))
  (assert (basket row (+ ?n 1))))

(defrule basket-end
  (declare (salience 23))
  ?row <- (basket row 10)
  =>
  (retract ?row)
  (BeginRow)
  (BeginItem) (Print "Total") (EndItem)
  (BeginItem) (EndItem)
  (BeginItem) (Print (money ?*total*)) (EndItem)
  (EndRow)
  (EndTable)
  (P)
  (bind ?picture (str-cat "basket-" ?*counts* ".gif"))
  (SaveImage (str-cat ?*pictures* ?picture) basket)
  (EndImage basket)
  (GIF (str-cat ?*pictures-address* ?picture) "Your basket" 160 300)
  (P)
  (BeginForm "/cgi-bin/kestrelon" "shop.clp")
  (FormField "customer" "Your name: " "" 30)
  (HiddenField "order" "yes")
  (EndForm "Order" "NORESET"))

(defrule back
  (declare (salience -10))
  =>
  (P)
  (Link "/" "Back to the examples"))
