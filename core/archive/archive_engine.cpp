/*
 * Turns a ZIP, gzip or TAR archive into one plain-text document. The container is chosen from the
 * path's ending, then from the leading bytes, and each reader turns the supported text entries
 * into paragraphs. One output budget, made from the source, is shared by all entries, and every
 * reader stops taking entries once it is spent. The truncation note is added to the finished
 * document. A gzip payload is inflated and then read as TAR, and an inflated payload that yields
 * no TAR entries is taken whole as one text.
 */
#include "core/archive/archive_engine.hpp"

#include <algorithm>
#include <map>
#include <string_view>

#include "core/archive/entry_text.hpp"
#include "core/archive/tar_reader.hpp"
#include "core/engine/text_builders.hpp"
#include "core/openxml/zip_reader.hpp"
#include "core/util/byte_view.hpp"
#include "core/util/gzip.hpp"
#include "core/util/limits.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::archive {
namespace {

constexpr std::string_view kEngineName = "archive-native";

enum class Container { Zip, Gzip, Tar };

using Paragraphs = std::vector<std::string>;

// Prefers the raw bytes and otherwise views the text's characters as bytes. The span points into
// the source's own storage, so the source must outlive every use of it.
std::span<const std::uint8_t> data_of(const source::Source& source) {
  if (source.bytes) return *source.bytes;
  return {reinterpret_cast<const std::uint8_t*>(source.text.data()), source.text.size()};
}

bool path_ends_with(const std::optional<std::string>& path, std::string_view suffix) {
  if (!path) return false;
  const std::string lowered = util::ascii_lowercase(*path);
  return lowered.size() >= suffix.size() &&
         lowered.compare(lowered.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The path's ending decides first; the magic bytes decide without one.
Container container_of(const source::Source& source, std::span<const std::uint8_t> data) {
  const util::ByteView view(data);
  // The ending is lowercased first, so "Notes.ZIP" counts as ZIP and "a.tar.gz" or "b.TGZ" as
  // gzip. ZIP is tested before gzip, so a ".gz" path holding "PK\x03\x04" bytes is read as ZIP.
  // Data that matches nothing, including empty data, falls through to TAR.
  if (path_ends_with(source.path, ".zip") || view.matches(0, "PK\x03\x04")) return Container::Zip;
  if (path_ends_with(source.path, ".gz") || path_ends_with(source.path, ".tgz") ||
      view.matches(0, "\x1F\x8B")) {
    return Container::Gzip;
  }
  return Container::Tar;
}

void append_entry(Paragraphs& paragraphs, std::string_view name, std::string_view text,
                  util::OutputBudget& budget) {
  for (std::string& paragraph : engine::split_paragraphs(archive_entry_text(name, text), &budget)) {
    paragraphs.push_back(std::move(paragraph));
  }
}

// Entries are inflated one at a time, in reading order, and only while
// the budget lasts; a later entry of a name replaces an earlier one.
Result<Paragraphs> zip_paragraphs(std::span<const std::uint8_t> data, util::OutputBudget& budget) {
  auto archive = openxml::ZipArchive::open(data);
  if (!archive) return std::move(archive).error();
  // Keys view the names held by the archive's entries and stay valid while `archive` lives.
  // insert_or_assign keeps the last entry seen for each name.
  std::map<std::string_view, const openxml::ZipArchive::Entry*> latest;
  for (const auto& entry : archive.value().entries()) {
    if (is_supported_archive_text_entry(entry.name)) latest.insert_or_assign(entry.name, &entry);
  }
  std::vector<const openxml::ZipArchive::Entry*> entries;
  for (const auto& [name, entry] : latest) entries.push_back(entry);
  // Orders the entries by entry_priority and then by name. After deduplication every name is
  // unique, so the order is fully decided.
  std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
    const int priority_a = entry_priority(a->name);
    const int priority_b = entry_priority(b->name);
    if (priority_a != priority_b) return priority_a < priority_b;
    return a->name < b->name;
  });
  Paragraphs paragraphs;
  for (const auto* entry : entries) {
    // The budget is checked before each inflate, so no entry is decompressed once the output is
    // full.
    if (budget.spent()) break;
    auto bytes = archive.value().inflate(*entry);
    // One entry that fails to inflate fails the whole archive, and the paragraphs already read are
    // dropped.
    if (!bytes) return std::move(bytes).error();
    append_entry(paragraphs, entry->name, openxml::entry_text(std::move(bytes).value()), budget);
  }
  return paragraphs;
}

// TAR entries in archive order; data that is no TAR but one text is taken whole.
Result<Paragraphs> tar_paragraphs(std::span<const std::uint8_t> data, util::OutputBudget& budget) {
  auto entries = read_tar_entries(data);
  // Both a parse failure and an archive with no regular files fall back to reading the data as one
  // text, which covers a gzipped plain-text file. The TAR error is returned only when that
  // fallback also fails.
  if (!entries || entries.value().empty()) {
    if (auto text = single_file_text_payload(data)) return engine::split_paragraphs(*text, &budget);
    if (!entries) return std::move(entries).error();
    return Paragraphs{};
  }
  Paragraphs paragraphs;
  for (const TarEntry& entry : entries.value()) {
    if (budget.spent()) break;
    if (!is_supported_archive_text_entry(entry.name)) continue;
    const std::string text =
        util::decode_utf8_lossy({reinterpret_cast<const char*>(entry.data.data()), entry.data.size()});
    append_entry(paragraphs, entry.name, text, budget);
  }
  return paragraphs;
}

Result<Paragraphs> gzip_paragraphs(std::span<const std::uint8_t> data, util::OutputBudget& budget) {
  // Inflation is capped at the per-entry output limit, and the error message is prefixed so the
  // caller can tell gzip failures apart.
  auto inflated = util::gunzip(data, limits::kMaxArchiveEntryOutputBytes);
  if (!inflated) return ScrivexError::archive("gzip decode failed: " + inflated.error().message);
  const std::string& tar = inflated.value();
  return tar_paragraphs({reinterpret_cast<const std::uint8_t*>(tar.data()), tar.size()}, budget);
}

}  // namespace

Result<ir::Document> ArchiveEngine::extract(const source::Source& source) const {
  const std::span<const std::uint8_t> data = data_of(source);
  util::OutputBudget budget = engine::output_budget_for(source);
  // Starts as an empty success so the variable is initialised before the switch assigns it.
  Result<Paragraphs> paragraphs = Paragraphs{};
  switch (container_of(source, data)) {
    case Container::Zip:
      paragraphs = zip_paragraphs(data, budget);
      break;
    case Container::Gzip:
      paragraphs = gzip_paragraphs(data, budget);
      break;
    case Container::Tar:
      paragraphs = tar_paragraphs(data, budget);
      break;
  }
  if (!paragraphs) return std::move(paragraphs).error();
  ir::Document document =
      engine::text_document_from_paragraphs(source, kEngineName, std::move(paragraphs).value(), std::nullopt);
  // Runs after the document is built so the note reflects the budget that all entries spent.
  engine::note_output_truncated(document, budget);
  return document;
}

}  // namespace scrivex_core::archive
