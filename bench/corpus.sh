#!/usr/bin/env bash
# Builds the benchmark corpus outside the repository:
#   debian/     documentation PDFs of Debian packages (downloaded and unpacked into a scratch
#               folder, never installed), picked by producer family (bench/corpus_select.py):
#               pdfTeX, LuaTeX, XeTeX, Ghostscript, Distiller, Quartz, Word, LibreOffice, iText...
#   generated/  documents made here (bench/corpus_sources.py): two- and three-column articles,
#               journal and conference classes, an index, a reference card, a six-column list,
#               dot leaders, landscape tables (pdflatex, xelatex, lualatex, groff + Ghostscript,
#               LibreOffice)
#   office/     LibreOffice reports printed from HTML
#   variants/   a few of the above rewritten by qpdf (object streams, linearised), pdftk and
#               Ghostscript's pdfwrite
# Usage: bench/corpus.sh [CORPUS_DIR]   (default /work/corpus)
# Nothing here is committed; rerunning reuses what is already there.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
corpus="${1:-/work/corpus}"
scratch="$corpus/.scratch"
mkdir -p "$corpus/debian" "$corpus/generated" "$corpus/office" "$corpus/variants" "$scratch"

# Peers the benchmark compares against and the tools that make the documents.
needs=(poppler-utils python3-fitz python3-pdfminer time qpdf pdftk-java ghostscript groff libreoffice-writer-nogui
  libreoffice-calc-nogui texlive-latex-extra texlive-publishers texlive-xetex texlive-luatex fonts-dejavu-core)
missing=()
for package in "${needs[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Documentation whose producers differ: pdfTeX, LuaTeX and XeTeX manuals, Ghostscript and
# Distiller output (PSTricks, fonts, old manuals), Word, Quartz and LibreOffice files among the
# language and font packages, groff's own PDFs, iText-made pages.
documentation=(texlive-fonts-recommended-doc texlive-games texlive-music texlive-humanities-doc
  texlive-metapost-doc texlive-lang-other texlive-lang-european texlive-lang-arabic texlive-lang-chinese
  texlive-lang-korean texlive-lang-japanese texlive-science-doc texlive-latex-recommended-doc
  texlive-fonts-extra-doc texlive-publishers-doc texlive-pstricks-doc texlive-lang-french texlive-lang-german
  groff gnuplot-doc octave-doc fonts-sil-charis fonts-stix)
(
  cd "$scratch"
  for package in "${documentation[@]}"; do
    # apt's download user cannot write here: download as root without the sandbox.
    ls "${package}"_*.deb >/dev/null 2>&1 || apt-get download -qq -o APT::Sandbox::User=root "$package"
  done
  for deb in ./*.deb; do
    name="$(basename "$deb" .deb)"
    [[ -d "unpacked/$name" ]] || { mkdir -p "unpacked/$name" && dpkg-deb -x "$deb" "unpacked/$name"; }
  done
)
if [[ -z "$(ls -A "$corpus/debian")" ]]; then
  /usr/bin/python3 "$here/corpus_select.py" "$scratch/unpacked" "$corpus/debian"
fi

# Generated documents: each source compiled by the tool its name or extension asks for.
sources="$scratch/sources"
/usr/bin/python3 "$here/corpus_sources.py" "$sources"
(
  cd "$sources"
  for source in *.tex; do
    name="${source%.tex}"
    [[ -e "$corpus/generated/$name.pdf" ]] && continue
    case "$name" in
      *-xe) engine=xelatex ;;
      *-lua) engine=lualatex ;;
      *) engine=pdflatex ;;
    esac
    # Twice, so that contents, references and float positions settle.
    for _ in 1 2; do
      timeout 300 "$engine" -interaction=batchmode -halt-on-error "$source" >/dev/null 2>&1 || true
    done
    if [[ -s "$name.pdf" ]]; then cp "$name.pdf" "$corpus/generated/"; else echo "$engine failed on $source" >&2; fi
  done
  for source in *.ms; do
    name="${source%.ms}"
    [[ -e "$corpus/generated/$name.pdf" ]] && continue
    groff -ms -Tps "$source" >"$name.ps" && ps2pdf "$name.ps" "$corpus/generated/$name.pdf"
    # groff's own PDF writer is another producer.
    groff -ms -Tpdf "$source" >"$corpus/generated/$name-gropdf.pdf" 2>/dev/null || rm -f "$corpus/generated/$name-gropdf.pdf"
  done
  for source in *.fodt *.csv; do
    name="${source%.*}"
    [[ -e "$corpus/generated/$name.pdf" ]] && continue
    soffice --headless --convert-to pdf --outdir "$corpus/generated" "$source" >/dev/null 2>&1 ||
      echo "LibreOffice failed on $source" >&2
  done
)

# Office documents: headings, tables, several pages, written as HTML and printed to PDF.
write_office_text() {
  local path="$1" title="$2" sections="$3" rows="$4"
  {
    echo "<html><head><meta charset=\"utf-8\"><title>$title</title></head><body>"
    echo "<h1>$title</h1>"
    for ((s = 1; s <= sections; s++)); do
      echo "<h2>Section $s: measurements and remarks</h2>"
      for ((p = 1; p <= 4; p++)); do
        echo "<p>Paragraph $p of section $s. The survey team recorded the water level, the temperature"
        echo "and the flow rate at each station twice a day; readings that disagreed by more than five"
        echo "percent were repeated the next morning. Résumé: naïve façade, coöperate, Ærøskøbing.</p>"
      done
      echo "<table border=\"1\"><tr><th>Station</th><th>Level (m)</th><th>Temp (°C)</th><th>Flow (m³/s)</th></tr>"
      for ((r = 1; r <= rows; r++)); do
        echo "<tr><td>S-$s-$r</td><td>$((r * 7 % 13)).$((r % 10))</td><td>$((10 + r % 9)).$((r % 7))</td><td>$((r * 31 % 97))</td></tr>"
      done
      echo "</table>"
      echo "<ul><li>First remark on section $s</li><li>Second remark, longer, spanning a few more words than the first</li></ul>"
    done
    echo "</body></html>"
  } >"$path"
}
office_src="$scratch/office-src"
mkdir -p "$office_src"
write_office_text "$office_src/report-short.html" "Short field report" 2 6
write_office_text "$office_src/report-medium.html" "Medium field report" 12 15
write_office_text "$office_src/report-long.html" "Long field report" 40 25
for html in "$office_src"/*.html; do
  pdf="$corpus/office/$(basename "${html%.html}").pdf"
  [[ -e "$pdf" ]] && continue
  soffice --headless --convert-to pdf:writer_pdf_Export --outdir "$corpus/office" "$html" >/dev/null 2>&1 ||
    echo "LibreOffice failed on $html" >&2
done

# Rewritten files: the same pages in the object layouts other writers produce.
variant() {
  local name="$1" source="$2"
  shift 2
  [[ -e "$corpus/variants/$name" || ! -e "$source" ]] && return 0
  "$@" >/dev/null 2>&1 || echo "variant $name failed" >&2
}
for source in "$corpus"/generated/{twocolumn-article-1,ieeetran-conference,contents-dot-leaders,office-sections-2col}.pdf; do
  base="$(basename "${source%.pdf}")"
  variant "$base-objstm.pdf" "$source" qpdf --object-streams=generate "$source" "$corpus/variants/$base-objstm.pdf"
  variant "$base-linear.pdf" "$source" qpdf --linearize "$source" "$corpus/variants/$base-linear.pdf"
  variant "$base-gs.pdf" "$source" gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -o "$corpus/variants/$base-gs.pdf" "$source"
done
variant "pdftk-joined.pdf" "$corpus/generated/multicol-three.pdf" pdftk "$corpus/generated/multicol-three.pdf" \
  "$corpus/generated/acmart-sigconf.pdf" "$corpus/generated/groff-ms-2.pdf" cat output "$corpus/variants/pdftk-joined.pdf"
variant "pdftk-rotated.pdf" "$corpus/generated/llncs-paper.pdf" pdftk "$corpus/generated/llncs-paper.pdf" \
  cat 1east 2south 3-end output "$corpus/variants/pdftk-rotated.pdf"

count=$(find "$corpus" -path "$scratch" -prune -o -name '*.pdf' -print | wc -l)
size=$(du -sh --exclude=.scratch --exclude=.peer-text "$corpus" | cut -f1)
echo "corpus: $count PDFs in $corpus ($size)"
