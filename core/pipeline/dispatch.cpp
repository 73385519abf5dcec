/*
 * Maps each detected format to how its file is read and to the single engine that turns the
 * resulting Source into an ir::Document. A caller runs load_source first and then passes that
 * Source, together with the same format, to engine_extract. Only some engines receive parts of the
 * extract options.
 */
#include "core/pipeline/dispatch.hpp"

#include "core/archive/archive_engine.hpp"
#include "core/dataset/csv_engine.hpp"
#include "core/dataset/json_engine.hpp"
#include "core/engine/plain_text.hpp"
#include "core/image/image_engine.hpp"
#include "core/openxml/openxml_engine.hpp"
#include "core/pdf/extract_pdf.hpp"
#include "core/textual/email_engine.hpp"
#include "core/textual/html_engine.hpp"
#include "core/textual/xml_engine.hpp"

namespace scrivex_core::pipeline {

using format::InputFormat;

// Text-like formats go through from_text_or_gzip_path; every other format, including PDF, images,
// office files and archives, is read as raw bytes. In both cases the source is labelled with the
// format's label.
Result<source::Source> load_source(InputFormat format, const std::string& path) {
  std::string label(format::format_label(format));
  switch (format) {
    case InputFormat::Text:
    case InputFormat::Html:
    case InputFormat::Eml:
    case InputFormat::Json:
    case InputFormat::Csv:
    case InputFormat::Xml:
      return source::Source::from_text_or_gzip_path(path, std::move(label));
    default:
      return source::Source::from_binary_path_bytes_only(path, std::move(label));
  }
}

// Only the HTML and office engines receive options.structure, and only the PDF path receives the
// password and page selection. Any format without a case here, legacy or otherwise, ends in the
// default branch.
Result<ir::Document> engine_extract(InputFormat format, const source::Source& source,
                                    const ir::ExtractOptions& options) {
  switch (format) {
    case InputFormat::Text:
      return engine::PlainTextEngine{}.extract(source);
    case InputFormat::Html:
      return textual::HtmlEngine{options.structure}.extract(source);
    case InputFormat::Xml:
      return textual::XmlEngine{}.extract(source);
    case InputFormat::Eml:
      return textual::EmailEngine{}.extract(source);
    case InputFormat::Xlsx:
    case InputFormat::Docx:
    case InputFormat::Pptx:
    case InputFormat::OpenDocument:
      return openxml::OpenXmlEngine{options.structure}.extract(source);
    case InputFormat::Archive:
      return archive::ArchiveEngine{}.extract(source);
    case InputFormat::Json:
      return dataset::JsonEngine{}.extract(source);
    case InputFormat::Csv:
      return csv::CsvEngine{}.extract(source);
    case InputFormat::Image:
      return image::ImageEngine{}.extract(source);
    case InputFormat::Pdf:
      // The PDF engine is given "pdf-native" as its second argument.
      return pdf::extract_pdf(source, "pdf-native", pdf::PdfLoadOptions{options.password, options.pages});
    default:
      // Xls, Doc, Ppt and Msg are refused for good; the others until their engines land.
      return ScrivexError::not_implemented(std::string(format::format_label(format)));
  }
}

}  // namespace scrivex_core::pipeline
