#!/usr/bin/env python3
"""Writes an HTML document: one realistic page (head with a style sheet and a script,
navigation list, paragraphs with nested inline elements and attributes, a table, a
form, a comment) repeated as often as a document of BYTES needs, times TIMES, so
that documents of different sizes hold the same page a whole number of times.
Usage: html-page.py BYTES TIMES FILE"""

import sys

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Kestrel sightings, spring report</title>
<link rel="stylesheet" href="/css/site.css" type="text/css">
<style>body { font-family: sans-serif; } .note { color: #666; }</style>
<script type="text/javascript">
  function toggle(id) { var e = document.getElementById(id); if (e.style.display == "none") { e.style.display = "block"; } else { e.style.display = "none"; } }
</script>
</head>
<body class="report" id="top">
<!-- navigation -->
<div class="nav" id="nav">
<ul>
<li><a href="/index.html" title="Home">Home</a>
<li><a href="/sightings.html" title="Sightings">Sightings</a>
<li><a href="/maps.html">Maps</a>
<li><a href="/about.html">About us</a>
</ul>
</div>
<div class="content">
<h1>Spring report</h1>
<p class="lead">Observers counted <b>142</b> kestrels along the <i>northern ridge</i> this spring, up from 118 last year.
Most birds were seen hunting over the meadows in the early morning, and <a href="/notes/hover.html">hovering</a> was recorded in almost every report.</p>
<p>Nest boxes on the farm buildings were occupied from the second week of April.<br>
Three boxes had clutches of five eggs; one had six.<br>
<img src="/img/kestrel-box.jpg" alt="A kestrel at a nest box" width="320" height="240">
</p>
<table class="counts" border="1">
<tr><th>Site</th><th>Adults</th><th>Nests</th></tr>
<tr><td>North ridge</td><td>42</td><td>9</td></tr>
<tr><td>Mill farm</td><td>17</td><td>4</td></tr>
<tr><td>River meadows</td><td>23</td><td>6</td></tr>
</table>
<p class="note">Counts are the highest number seen on one visit. Send corrections to the <a href="mailto:counts@example.org">survey office</a>.</p>
<form action="/cgi-bin/kestrelon" method="post">
<input type="hidden" name="prog_name" value="report.clp">
<input type="text" name="observer" size="30">
<input type="submit" value="Send">
</form>
</div>
<div class="footer"><span class="small">Last changed 12 May.</span> <a href="#top">Back to the top</a></div>
</body>
</html>
"""

pages = -(-int(sys.argv[1]) // len(PAGE)) * int(sys.argv[2])
with open(sys.argv[3], "w", newline="\n") as out:
    out.write(PAGE * pages)
