// Builders of the one-page document shape shared by the engines that know
// no page geometry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/document.hpp"
#include "core/source/source.hpp"
#include "core/util/output_budget.hpp"

namespace scrivex_core::engine {

// Paragraphs are maximal runs of non-blank lines, each line trimmed and the
// lines joined by one space: "a\n b \n\n\n c" gives "a b" and "c". With a
// budget, each paragraph is charged to it and the split stops at the first
// that does not fit.
std::vector<std::string> split_paragraphs(std::string_view text, util::OutputBudget* budget = nullptr);

// The output budget of one load of `source`: sized from its bytes as read,
// or from its text when it was given in memory.
util::OutputBudget output_budget_for(const source::Source& source);

// Keeps the blocks, in order, while their texts fit the budget; drops the rest.
void keep_blocks_within(std::vector<ir::Block>& blocks, util::OutputBudget& budget);

// Adds the document warning "limits.output_truncated" when the budget was
// spent: the document holds what was produced before that.
void note_output_truncated(ir::Document& document, const util::OutputBudget& budget);

// Appends the joined current lines as one paragraph and empties current.
void flush_paragraph(std::vector<std::string>& paragraphs, std::vector<std::string_view>& current);

// One page of "paragraph" blocks; blank paragraphs are dropped. Counts are
// taken over the block texts joined by "\n\n".
ir::Document text_document_from_paragraphs(const source::Source& source, std::string_view engine_name,
                                           std::vector<std::string> paragraphs,
                                           std::optional<std::string> title);

// The same document from the paragraphs of `text`, split within the load's
// output budget and warned about when that ran out.
ir::Document text_document_from_text(const source::Source& source, std::string_view engine_name,
                                     std::string_view text, std::optional<std::string> title);

// Wraps ready blocks into the same one-page document; absent for no blocks.
// Blocks past the load's output budget are left out, with its warning.
std::optional<ir::Document> document_from_blocks(const source::Source& source, std::string_view engine_name,
                                                 std::optional<std::string> title,
                                                 std::vector<ir::Block> blocks);

// The plain text of any block: a text block's text, a figure's caption, a
// table's header line and row lines joined by "\n".
std::string block_text(const ir::Block& block);

}  // namespace scrivex_core::engine
