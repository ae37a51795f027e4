; Answers the bar chart form of index.html: draws one bar per month fact into
; chart.gif, beside this program, and shows the picture on the page.

(deffacts visitors
  (visitors 1 "Jan" 40)
  (visitors 2 "Feb" 65)
  (visitors 3 "Mar" 90)
  (visitors 4 "Apr" 120)
  (visitors 5 "May" 105)
  (visitors 6 "Jun" 140))

; The chart: 320 by 200 pixels, the base line at y 170, a bar 30 pixels wide
; every 48 pixels from x 24, one pixel of height per visitor.
(defglobal ?*base* = 170)

(defrule start-chart
  (declare (salience 10))
  =>
  (Title "Visitors per month")
  (BeginImage 320 200 chart)
  (MakeColor chart 255 255 255)   ; colour 0, the background
  (MakeColor chart 0 0 0)         ; 1: axes and labels
  (MakeColor chart 40 90 200)     ; 2: bars
  (DrawLine chart 16 ?*base* 310 ?*base* 1)
  (DrawLine chart 16 10 16 ?*base* 1)
  (DrawString chart 3 24 8 "Visitors per month" 1))

(defrule draw-bar
  (visitors ?position ?month ?count)
  =>
  (bind ?left (+ 24 (* 48 (- ?position 1))))
  (bind ?right (+ ?left 30))
  (bind ?top (- ?*base* ?count))
  (DrawFilledPoly chart 2 ?left ?*base* ?right ?*base* ?right ?top ?left ?top)
  (DrawString chart 1 ?left (- ?top 10) (str-cat ?count) 1)
  (DrawString chart 2 (+ ?left 6) (+ ?*base* 6) ?month 1))

(defrule show-chart
  (declare (salience -10))
  =>
  (SaveImage "chart.gif" chart)
  (EndImage chart)
  (printout wclips crlf "<h1>Visitors per month</h1>" crlf)
  (GIF "chart.gif" "Visitors per month" 200 320)
  (printout wclips "<p><a href=\"/\">Back</a></p>" crlf))
