#!/bin/sh
# Regenerates the PDF fixtures made by real producers (Ghostscript, pdfTeX, pdftk).
# Usage: tests/core/data/pdf/make_fixtures.sh   (needs ghostscript, texlive, pdftk)
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/sample.ps" <<'PS'
%!PS-Adobe-3.0
[ /Title (Quarterly Report) /Author (Scrivex Tests) /DOCINFO pdfmark
<< /PageSize [612 792] >> setpagedevice
/Helvetica-Bold findfont 18 scalefont setfont
72 700 moveto (Quarterly Report) show
/Times-Roman findfont 12 scalefont setfont
72 670 moveto (Revenue grew in every region this quarter.) show
72 650 moveto 300 650 lineto stroke
showpage
<< /PageSize [595 842] >> setpagedevice
/Times-Italic findfont 12 scalefont setfont
72 760 moveto (Second page on A4 paper.) show
showpage
PS
ps2pdf -dPDFSETTINGS=/prepress -dCompatibilityLevel=1.7 "$tmp/sample.ps" ghostscript_two_pages.pdf

# pdfTeX: Computer Modern Type 1 fonts with /Widths written as references and,
# without ToUnicode maps, only their built-in encodings to name the glyphs
# (ligatures at the OT1 positions, Greek letters in the math italic font).
cat > "$tmp/pdftex_builtin.tex" <<'TEX'
\pdfgentounicode=0
\pdfcompresslevel=9
\pdfobjcompresslevel=2
\documentclass{article}
\pagestyle{empty}
\begin{document}
\noindent mini

\noindent The field office filled its fluffy waffles.

\noindent $\alpha\beta\Gamma$
\end{document}
TEX
(cd "$tmp" && pdflatex -interaction=batchmode pdftex_builtin.tex >/dev/null)
cp "$tmp/pdftex_builtin.pdf" pdftex_builtin.pdf

# pdfTeX: a TikZ figure included as a form XObject, then a landscape page
# (/Rotate 90 with the content turned). Needs texlive-latex-extra (pdflscape).
cat > "$tmp/fig.tex" <<'TEX'
\documentclass[tikz]{standalone}
\begin{document}
\begin{tikzpicture}
\draw (0,0) rectangle (5,2);
\node at (2.5,1) {Figure label inside the drawing};
\end{tikzpicture}
\end{document}
TEX
cat > "$tmp/forms.tex" <<'TEX'
\documentclass{article}
\usepackage{graphicx}
\usepackage{pdflscape}
\pagestyle{empty}
\begin{document}
Body text before the included figure.

\includegraphics{fig.pdf}

Body text after the included figure.
\begin{landscape}
\begin{tabular}{lll}
Landscape table heading & second column & third column\\
alpha row entry & bravo row entry & charlie row entry\\
\end{tabular}
\end{landscape}
\end{document}
TEX
(cd "$tmp" && pdflatex -interaction=batchmode fig.tex >/dev/null && pdflatex -interaction=batchmode forms.tex >/dev/null)
cp "$tmp/forms.pdf" pdflatex_form_and_landscape.pdf

# pdftk stamp: the page's /Contents becomes an array whose first part opens a
# "q" that the last part closes, and the stamp page is drawn as a form.
cat > "$tmp/base.ps" <<'PS'
%!PS
<< /PageSize [612 792] >> setpagedevice
/Times-Roman findfont 12 scalefont setfont
72 700 moveto (Base page paragraph written by Ghostscript.) show
showpage
PS
cat > "$tmp/stamp.ps" <<'PS'
%!PS
<< /PageSize [612 792] >> setpagedevice
/Helvetica-Bold findfont 24 scalefont setfont
72 400 moveto (Overlay stamp text) show
showpage
PS
ps2pdf "$tmp/base.ps" "$tmp/base.pdf"
ps2pdf "$tmp/stamp.ps" "$tmp/stamp.pdf"
pdftk "$tmp/base.pdf" stamp "$tmp/stamp.pdf" output pdftk_stamp.pdf
