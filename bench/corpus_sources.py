#!/usr/bin/python3
"""Writes the sources of the generated part of the benchmark corpus.

    bench/corpus_sources.py OUT_DIR

Writes LaTeX (for pdflatex, xelatex and lualatex), groff -ms and flat
OpenDocument sources of documents whose layout real readers meet: two- and
three-column articles, journal and conference classes with a full-width title
and abstract, a two-column index, a three-column reference card, a six-column
list, a table of contents with dot leaders, landscape tables, sections in
columns. bench/corpus.sh compiles them. The prose is English made from a seeded
generator, so every run writes the same bytes and sentences end where a reader
expects them to.
"""

import os
import random
import sys

SUBJECTS = ["the survey team", "each station", "the river gauge", "our committee", "the second sample",
            "the archive", "every reader", "the northern valley", "this method", "the printed report",
            "a careful observer", "the measured flow", "the old bridge", "the winter season", "the council"]
VERBS = ["recorded", "compared", "described", "measured", "questioned", "confirmed", "reviewed",
         "published", "estimated", "collected", "corrected", "explained", "illustrated", "rejected"]
OBJECTS = ["the water level", "the temperature of the lake", "several independent readings",
           "the yearly rainfall", "an unexpected difference", "the boundaries of the district",
           "the population of migrating birds", "the evidence from earlier decades", "a new procedure",
           "the instruments on the eastern shore", "the cost of maintenance", "the catalogue of maps"]
TAILS = ["before the flood arrived", "after a long discussion", "with considerable precision",
         "during the following weeks", "in spite of the weather", "for the first time since the war",
         "according to the regulations", "without further delay", "at the request of the minister",
         "although nobody had expected it", "under difficult circumstances", "near the northern border"]
TERMS = ["absorption", "bandwidth", "calibration", "discharge", "elevation", "filtration", "gradient",
         "humidity", "inflow", "junction", "kinematics", "latitude", "meridian", "nitrogen", "oxidation",
         "pressure", "quadrant", "runoff", "salinity", "turbidity", "upstream", "velocity", "watershed",
         "yield", "zenith", "aquifer", "benchmark", "culvert", "datum", "estuary", "floodplain", "glacier"]


class Prose:
    """Deterministic English sentences and paragraphs."""

    def __init__(self, seed):
        self.random = random.Random(seed)

    def sentence(self):
        pick = self.random.choice
        text = f"{pick(SUBJECTS)} {pick(VERBS)} {pick(OBJECTS)} {pick(TAILS)}"
        if self.random.random() < 0.3:
            text += f", and {pick(SUBJECTS)} {pick(VERBS)} {pick(OBJECTS)}"
        return text[0].upper() + text[1:] + pick([".", ".", ".", "?", "!"] if self.random.random() < 0.1 else ["."])

    def paragraph(self, low=4, high=7):
        return " ".join(self.sentence() for _ in range(self.random.randint(low, high)))

    def title(self, words=5):
        chosen = self.random.sample(TERMS, words)
        return " ".join(word.capitalize() for word in chosen)


def latex_body(prose, sections, paragraphs, equations=True):
    parts = []
    for s in range(sections):
        parts.append(f"\\section{{{prose.title(3)}}}")
        for p in range(paragraphs):
            parts.append(prose.paragraph())
            if equations and p == 1 and s % 2 == 0:
                parts.append(r"\begin{equation} Q = \int_0^{h} v(z)\, b(z)\, dz + \alpha \sum_{i=1}^{n} q_i \end{equation}")
            if p == 2 and s % 3 == 1:
                parts.append(prose.sentence() + f"\\footnote{{{prose.sentence()}}} " + prose.paragraph(2, 3))
    return "\n\n".join(parts)


def abstract(prose):
    return prose.paragraph(5, 6)


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
        out.write(text)


def latex_documents(folder):
    """name -> source for pdflatex; names ending in -xe or -lua go to xelatex and lualatex."""
    docs = {}
    for n, font in enumerate(["", r"\usepackage{mathptmx}", r"\usepackage{charter}"]):
        prose = Prose(f"twocolumn{n}")
        docs[f"twocolumn-article-{n + 1}"] = rf"""\documentclass[10pt,twocolumn]{{article}}
\usepackage[T1]{{fontenc}}{font}
\title{{{prose.title()}}}\author{{A. Writer \and B. Reader}}\date{{}}
\begin{{document}}\maketitle
{latex_body(prose, 8, 4)}
\end{{document}}
"""
    prose = Prose("multicol3")
    docs["multicol-three"] = rf"""\documentclass[10pt]{{article}}
\usepackage[T1]{{fontenc}}\usepackage{{multicol}}\usepackage[margin=2cm]{{geometry}}
\begin{{document}}
\begin{{center}}\Large {prose.title()}\end{{center}}
{prose.paragraph()}
\begin{{multicols}}{{3}}
{latex_body(prose, 8, 3, equations=False)}
\end{{multicols}}
\end{{document}}
"""
    prose = Prose("ieee")
    docs["ieeetran-conference"] = rf"""\documentclass[conference]{{IEEEtran}}
\begin{{document}}
\title{{{prose.title()}}}
\author{{\IEEEauthorblockN{{A. Writer}}\IEEEauthorblockA{{Department of Hydrology\\ Northern University}}
\and \IEEEauthorblockN{{B. Reader}}\IEEEauthorblockA{{Institute of Surveys\\ Eastern College}}}}
\maketitle
\begin{{abstract}}{abstract(prose)}\end{{abstract}}
\begin{{IEEEkeywords}}{", ".join(prose.random.sample(TERMS, 6))}\end{{IEEEkeywords}}
{latex_body(prose, 7, 4)}
\end{{document}}
"""
    prose = Prose("ieeejournal")
    docs["ieeetran-journal"] = rf"""\documentclass[journal]{{IEEEtran}}
\begin{{document}}
\title{{{prose.title()}}}\author{{A. Writer and B. Reader}}
\maketitle
\begin{{abstract}}{abstract(prose)}\end{{abstract}}
{latex_body(prose, 8, 4)}
\end{{document}}
"""
    prose = Prose("acm")
    docs["acmart-sigconf"] = rf"""\documentclass[sigconf,nonacm]{{acmart}}
\begin{{document}}
\title{{{prose.title()}}}
\author{{A. Writer}}\affiliation{{\institution{{Northern University}}\city{{Tromsø}}\country{{Norway}}}}
\author{{B. Reader}}\affiliation{{\institution{{Eastern College}}\city{{Lyon}}\country{{France}}}}
\begin{{abstract}}{abstract(prose)}\end{{abstract}}
\keywords{{{", ".join(prose.random.sample(TERMS, 5))}}}
\maketitle
{latex_body(prose, 7, 4)}
\end{{document}}
"""
    prose = Prose("elsevier")
    keywords = r" \sep ".join(prose.random.sample(TERMS, 4))
    docs["elsarticle-5p"] = rf"""\documentclass[5p,times]{{elsarticle}}
\begin{{document}}
\begin{{frontmatter}}
\title{{{prose.title()}}}\author{{A. Writer}}\address{{Northern University}}
\begin{{abstract}}{abstract(prose)}\end{{abstract}}
\begin{{keyword}}{keywords}\end{{keyword}}
\end{{frontmatter}}
{latex_body(prose, 7, 4)}
\end{{document}}
"""
    prose = Prose("revtex")
    docs["revtex-aps"] = rf"""\documentclass[aps,prl,twocolumn]{{revtex4-2}}
\begin{{document}}
\title{{{prose.title()}}}\author{{A. Writer}}\affiliation{{Northern University}}
\begin{{abstract}}{abstract(prose)}\end{{abstract}}
\maketitle
{latex_body(prose, 6, 4)}
\end{{document}}
"""
    prose = Prose("llncs")
    docs["llncs-paper"] = rf"""\documentclass{{llncs}}
\begin{{document}}
\title{{{prose.title()}}}\author{{A. Writer}}\institute{{Northern University}}
\maketitle
\begin{{abstract}}{abstract(prose)}\end{{abstract}}
{latex_body(prose, 6, 4)}
\end{{document}}
"""
    docs["index-two-column"] = index_document(Prose("index"))
    docs["refcard-three-column"] = reference_card(Prose("refcard"))
    docs["list-six-column"] = six_column_list(Prose("sixcol"))
    docs["contents-dot-leaders"] = contents_document(Prose("contents"))
    docs["landscape-table"] = landscape_table(Prose("landscape"))
    for n, font in enumerate(["DejaVu Serif", "DejaVu Sans"]):
        prose = Prose(f"xe{n}")
        docs[f"fontspec-{n + 1}-xe"] = rf"""\documentclass[11pt{",twocolumn" if n else ""}]{{article}}
\usepackage{{fontspec}}\setmainfont{{{font}}}
\title{{{prose.title()}}}\author{{A. Writer}}\date{{}}
\begin{{document}}\maketitle
{latex_body(prose, 6, 4, equations=False)}
\end{{document}}
"""
    for n, columns in enumerate([1, 2]):
        prose = Prose(f"lua{n}")
        body = latex_body(prose, 6, 4)
        if columns > 1:
            body = f"\\begin{{multicols}}{{{columns}}}\n{body}\n\\end{{multicols}}"
        docs[f"luatex-{n + 1}-lua"] = rf"""\documentclass[11pt]{{article}}
\usepackage{{fontspec}}\usepackage{{multicol}}\usepackage{{amsmath}}
\begin{{document}}
\section*{{{prose.title()}}}
{prose.paragraph()}
{body}
\end{{document}}
"""
    return docs


def index_document(prose):
    entries = sorted(set(prose.random.sample(TERMS, len(TERMS)) + [
        f"{a} {b}" for a, b in zip(prose.random.choices(TERMS, k=220), prose.random.choices(TERMS, k=220))]))
    lines = []
    letter = ""
    for entry in entries:
        if entry[0] != letter:
            letter = entry[0]
            lines.append(r"\indexspace")
        pages = sorted(prose.random.sample(range(1, 400), prose.random.randint(1, 4)))
        lines.append(rf"\item {entry}, {', '.join(map(str, pages))}")
        if prose.random.random() < 0.25:
            lines.append(rf"\subitem {prose.random.choice(TERMS)}, {prose.random.randint(1, 400)}")
    return r"""\documentclass{book}
\begin{document}
\begin{theindex}
""" + "\n".join(lines) + r"""
\end{theindex}
\end{document}
"""


def reference_card(prose):
    rows = []
    for _ in range(12):
        rows.append(rf"\subsection*{{{prose.title(2)}}}")
        rows.append(r"\begin{tabular}{@{}p{2.2cm}p{5.4cm}@{}}")
        for _ in range(8):
            command = prose.random.choice(TERMS) + "-" + prose.random.choice(TERMS)[:4]
            rows.append(rf"\texttt{{{command}}} & {prose.sentence()[:-1].lower()} \\")
        rows.append(r"\end{tabular}")
    return r"""\documentclass[9pt]{extarticle}
\usepackage[landscape,margin=1cm]{geometry}\usepackage{multicol}
\pagestyle{empty}
\begin{document}
\begin{multicols}{3}
\section*{Reference card}
""" + "\n".join(rows) + r"""
\end{multicols}
\end{document}
"""


def six_column_list(prose):
    words = [f"{prose.random.choice(TERMS)}-{n:03d}" for n in range(600)]
    return r"""\documentclass{article}
\usepackage[margin=1.5cm]{geometry}\usepackage{multicol}
\begin{document}
\section*{Station names}
""" + prose.paragraph() + r"""
\begin{multicols}{6}\raggedright\small
""" + "\\\\\n".join(words) + r"""
\end{multicols}
\end{document}
"""


def contents_document(prose):
    chapters = []
    for _ in range(10):
        chapters.append(rf"\chapter{{{prose.title(3)}}}")
        for _ in range(5):
            chapters.append(rf"\section{{{prose.title(2)}}}")
            chapters.append(prose.paragraph())
            chapters.append(rf"\subsection{{{prose.title(2)}}}")
            chapters.append(prose.paragraph(2, 3))
    return r"""\documentclass{report}
\usepackage[T1]{fontenc}
\begin{document}
\tableofcontents
""" + "\n\n".join(chapters) + r"""
\end{document}
"""


def landscape_table(prose):
    rows = []
    for r in range(30):
        cells = [f"S-{r + 1:02d}", prose.random.choice(TERMS)] + [f"{prose.random.uniform(0, 100):.1f}" for _ in range(7)]
        rows.append(" & ".join(cells) + r" \\")
    return r"""\documentclass{article}
\usepackage{pdflscape}\usepackage{booktabs}
\begin{document}
\section{Measurements}
""" + prose.paragraph() + r"""
\begin{landscape}
\begin{table}\centering
\caption{""" + prose.sentence() + r"""}
\begin{tabular}{llrrrrrrr}\toprule
Station & Kind & Level & Flow & Temp & Rain & Wind & Depth & Width \\\midrule
""" + "\n".join(rows) + r"""
\bottomrule\end{tabular}
\end{table}
\end{landscape}
""" + prose.paragraph() + r"""
\end{document}
"""


def groff_documents(folder):
    docs = {}
    for n, columns in enumerate([1, 2]):
        prose = Prose(f"groff{n}")
        lines = [".TL", prose.title(), ".AU", "A. Writer", ".AB", abstract(prose), ".AE"]
        if columns == 2:
            lines.append(".2C")
        for s in range(8):
            lines += [".NH", prose.title(3)]
            for _ in range(4):
                lines += [".PP", prose.paragraph()]
        docs[f"groff-ms-{n + 1}"] = "\n".join(lines) + "\n"
    return docs


FODT_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles>
 <style:style style:name="Standard" style:family="paragraph" style:class="text"/>
 <style:style style:name="Text_20_body" style:display-name="Text body" style:family="paragraph"
  style:parent-style-name="Standard"><style:paragraph-properties fo:margin-bottom="0.2cm" fo:text-align="justify"/>
 </style:style>
 <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph"
  style:parent-style-name="Standard"><style:text-properties fo:font-size="16pt" fo:font-weight="bold"/></style:style>
</office:styles>
<office:automatic-styles>
 <style:page-layout style:name="Portrait"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"
  style:print-orientation="portrait" fo:margin="2cm"/></style:page-layout>
 <style:page-layout style:name="Wide"><style:page-layout-properties fo:page-width="29.7cm" fo:page-height="21cm"
  style:print-orientation="landscape" fo:margin="2cm"/></style:page-layout>
 <style:style style:name="Sect2" style:family="section"><style:section-properties>
  <style:columns fo:column-count="2" fo:column-gap="0.8cm"/></style:section-properties></style:style>
 <style:style style:name="Sect3" style:family="section"><style:section-properties>
  <style:columns fo:column-count="3" fo:column-gap="0.6cm"/></style:section-properties></style:style>
 <style:style style:name="ToWide" style:family="paragraph" style:parent-style-name="Heading_20_1"
  style:master-page-name="WidePage"/>
 <style:style style:name="ToPortrait" style:family="paragraph" style:parent-style-name="Heading_20_1"
  style:master-page-name="Standard"/>
</office:automatic-styles>
<office:master-styles>
 <style:master-page style:name="Standard" style:page-layout-name="Portrait"/>
 <style:master-page style:name="WidePage" style:page-layout-name="Wide"/>
</office:master-styles>
<office:body><office:text>
"""


def xml(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def office_document(prose, columns):
    body = [f'<text:h text:style-name="Heading_20_1" text:outline-level="1">{xml(prose.title())}</text:h>',
            f'<text:p text:style-name="Text_20_body">{xml(prose.paragraph())}</text:p>']
    for s, count in enumerate(columns):
        body.append(f'<text:h text:style-name="Heading_20_1" text:outline-level="1">{xml(prose.title(3))}</text:h>')
        paragraphs = "".join(f'<text:p text:style-name="Text_20_body">{xml(prose.paragraph())}</text:p>'
                             for _ in range(6))
        if count > 1:
            body.append(f'<text:section text:style-name="Sect{count}" text:name="S{s}">{paragraphs}</text:section>')
        else:
            body.append(paragraphs)
    body.append(f'<text:p text:style-name="ToWide">{xml(prose.title(2))}</text:p>')
    body.append(office_table(prose))
    body.append(f'<text:p text:style-name="ToPortrait">{xml(prose.title(2))}</text:p>')
    body.append(f'<text:p text:style-name="Text_20_body">{xml(prose.paragraph())}</text:p>')
    return FODT_HEAD + "\n".join(body) + "\n</office:text></office:body></office:document>\n"


def office_table(prose):
    header = ["Station", "Kind", "Level", "Flow", "Temperature", "Rain", "Wind", "Depth", "Width", "Remark"]
    rows = [header] + [[f"S-{r + 1:02d}", prose.random.choice(TERMS)] +
                       [f"{prose.random.uniform(0, 100):.1f}" for _ in range(7)] +
                       [prose.random.choice(TAILS)] for r in range(25)]
    cells = "".join("<table:table-row>" + "".join(
        f'<table:table-cell office:value-type="string"><text:p>{xml(cell)}</text:p></table:table-cell>'
        for cell in row) + "</table:table-row>" for row in rows)
    return (f'<table:table table:name="Readings"><table:table-column table:number-columns-repeated="{len(header)}"/>'
            f"{cells}</table:table>")


def office_documents(folder):
    return {"office-sections-2col": office_document(Prose("office2"), [1, 2, 2, 1]),
            "office-sections-3col": office_document(Prose("office3"), [3, 1, 2, 3])}


def spreadsheet(prose):
    lines = ["Station,Kind,Level,Flow,Temperature,Remark"]
    for r in range(400):
        lines.append(f"S-{r + 1:03d},{prose.random.choice(TERMS)},{prose.random.uniform(0, 10):.2f},"
                     f"{prose.random.uniform(0, 500):.1f},{prose.random.uniform(-5, 30):.1f},"
                     f"\"{prose.random.choice(TAILS)}\"")
    return "\n".join(lines) + "\n"


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, text in latex_documents(folder).items():
        write(folder, name + ".tex", text)
    for name, text in groff_documents(folder).items():
        write(folder, name + ".ms", text)
    for name, text in office_documents(folder).items():
        write(folder, name + ".fodt", text)
    write(folder, "calc-readings.csv", spreadsheet(Prose("calc")))


if __name__ == "__main__":
    main()
