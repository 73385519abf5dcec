#!/bin/sh
# Regenerates the PDF fixtures made by real producers (Ghostscript, pdfTeX, pdftk,
# LibreOffice, qpdf).
# Usage: tests/core/data/pdf/make_fixtures.sh   (needs ghostscript, TeX Live, pdftk,
# libreoffice-writer-nogui, qpdf)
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

# Pages made by pdflatex (texlive-latex-base, texlive-latex-recommended,
# texlive-publishers) for the reading order, word gaps and text repair:
# two columns under a full-width title and abstract, a conference page,
# three columns, a two-column index, a table of contents with dot leaders
# and prose with Greek letters, the LaTeX logo and accented words.
export SOURCE_DATE_EPOCH=0 FORCE_SOURCE_DATE=1
sentences='\newcounter{s}
\newcommand\s{\stepcounter{s}Sentence \arabic{s} tells the reader about item \arabic{s} and then moves on to the next idea in a calm way. }
\newcommand\p{\s\s\s\s\par}'
latex_fixture() {  # name, then the document on standard input
  cat > "$tmp/$1.tex"
  (cd "$tmp" && pdflatex -interaction=batchmode "$1.tex" >/dev/null && pdflatex -interaction=batchmode "$1.tex" >/dev/null)
  cp "$tmp/$1.pdf" "$1.pdf"
}
latex_fixture latex_two_column_abstract <<TEX
\pdftrailerid{}\documentclass[twocolumn]{article}
$sentences
\begin{document}
\twocolumn[{\begin{center}{\LARGE Reading Order of Two Columns}\par\vspace{1em}{\large Ada Writer\quad Bob Reader}\end{center}
\begin{quote}\textbf{Abstract.} The abstract runs across the whole width of the page above both columns, and it should be read before the first column begins, as every reader would expect it to be read here.\end{quote}\vspace{1em}}]
\section{Introduction}
\p\p\p
\section{Method}
\p\p
\section{Results}
\p\p
\end{document}
TEX
latex_fixture latex_ieee_conference <<TEX
\pdftrailerid{}\documentclass[conference]{IEEEtran}
$sentences
\begin{document}
\title{Reading Order on a Conference Page}
\author{\IEEEauthorblockN{Ada Writer}\IEEEauthorblockA{First University\\\\ada@example.org}
\and \IEEEauthorblockN{Bob Reader}\IEEEauthorblockA{Second Institute\\\\bob@example.org}}
\maketitle
\begin{abstract}
The abstract of this paper opens the left column and is set in bold type; it tells what the paper does in a few sentences that a reader takes before anything else on the page.
\end{abstract}
\begin{IEEEkeywords}
reading order, columns, keywords, layout
\end{IEEEkeywords}
\section{Introduction}
\p\p\p
\section{Method}
\p\p\p\p
\end{document}
TEX
latex_fixture latex_multicol_three <<'TEX'
\pdftrailerid{}\documentclass{article}
\usepackage{multicol}
\pagestyle{empty}
\newcounter{s}
\newcommand\s{\stepcounter{s}Point \arabic{s} goes down its column before the next one starts. }
\begin{document}
\section*{Reference Card}
\begin{multicols}{3}
\s\s\s\s\s\s\s\s\s\s\s\s\s\s\s\s\s\s\s\s\s\s\s\s
\end{multicols}
\end{document}
TEX
latex_fixture latex_index_two_column <<'TEX'
\pdftrailerid{}\documentclass{article}
\pagestyle{empty}
\begin{document}
\begin{theindex}
\item aardvark, 3 \item abacus, 5, 9 \item abbey, 12 \item abdomen, 14 \item ability, 17 \item abode, 19
\item absence, 21 \item abyss, 23 \item academy, 25 \item accent, 27 \item access, 29 \item accident, 31
\item account, 33 \item acid, 35 \item acorn, 37 \item acre, 39 \item bacon, 41 \item badge, 43
\item badger, 45 \item baggage, 47 \item bakery, 49 \item balance, 51 \item balcony, 53 \item ballad, 55
\item balloon, 57 \item bamboo, 59 \item banana, 61 \item bandage, 63 \item banjo, 65 \item banner, 67
\item banquet, 69 \item barber, 71
\end{theindex}
\end{document}
TEX
latex_fixture latex_contents_leaders <<'TEX'
\pdftrailerid{}\documentclass{article}
\pagestyle{empty}
\begin{document}
\tableofcontents
\section{Getting Started}
\subsection{Installing the Tools}
\subsection{First Steps}
\section{Daily Work}
\subsection{Editing Files}
\subsection{Searching Text}
\end{document}
TEX
latex_fixture latex_prose_symbols <<'TEX'
\pdftrailerid{}\documentclass{article}
\pagestyle{empty}
\begin{document}
The constant $\tau$ sets how fast the signal decays, and $\lambda$ is its wavelength in metres.

This note was typeset with \LaTeX{} and reads well\dots{} mostly.

The costs rise as $x_i \le n$ for every item $i$ in the list.

A caf\'e in Z\"urich serves cr\`eme br\^ul\'ee to \'Emile.
\end{document}
TEX

# LibreOffice Writer: a titled statement with an accented word, then files
# encrypted by qpdf from it and from the project's sample, one per method:
# RC4 40-bit (revision 2) and AES-128 (revision 4) with an empty user
# password, RC4 128-bit (revision 3) and AES-256 (revision 6, with object
# streams) with the user password "user"; the owner password is "owner".
cat > "$tmp/statement.fodt" <<'FODT'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:meta><dc:title>Account Statement</dc:title></office:meta>
 <office:body><office:text>
  <text:h text:outline-level="1">Account Statement</text:h>
  <text:p>The balance on your account rose by twelve percent this month.</text:p>
  <text:p>Café payments and rent were the largest items, as in earlier months.</text:p>
 </office:text></office:body>
</office:document>
FODT
soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/statement.fodt" >/dev/null
cp "$tmp/statement.pdf" libreoffice_statement.pdf
sample=../../../../samples/sample.pdf
qpdf --allow-weak-crypto --encrypt "" owner 40 -- "$sample" encrypted_rc4_40.pdf
qpdf --encrypt user owner 256 -- --object-streams=generate "$sample" encrypted_aes256_user.pdf
qpdf --allow-weak-crypto --encrypt user owner 128 --use-aes=n -- libreoffice_statement.pdf encrypted_rc4_128_user.pdf
qpdf --encrypt "" owner 128 --use-aes=y -- libreoffice_statement.pdf encrypted_aes128.pdf
echo "encrypted fixtures changed: update the file keys in pdf_encryption_test.cpp" \
  "(qpdf --show-encryption-key --password=owner FILE)" >&2
