// The content-stream interpreter: a small graphics-state machine that
// places text and records stroked segments and image placements, entering
// form XObjects as it meets them.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/ir/document.hpp"
#include "core/pdf/content/content_parser.hpp"
#include "core/pdf/content/graphics_state.hpp"
#include "core/pdf/content/page_contents.hpp"
#include "core/pdf/content/text_run.hpp"
#include "core/pdf/content/text_runs.hpp"
#include "core/pdf/content/xobjects.hpp"
#include "core/pdf/objects/lookups.hpp"
#include "core/pdf/objects/object.hpp"

namespace scrivex_core::pdf {

// What content streams contribute to a page, in order.
struct ContentExtraction {
  std::vector<TextRun> runs;
  std::vector<RulingSegment> segments;
  std::vector<ir::ImageObject> images;
  std::vector<ir::Asset> assets;
  std::vector<ir::Warning> warnings;
  std::uint64_t bytes_read = 0;  // content bytes interpreted, forms counted at each entry
  bool cut = false;              // content left unread: the allowance was spent
};

// What a page's content may cost: bytes interpreted and runs made. Past it
// the page's content is cut and the page says so.
struct ContentAllowance {
  std::uint64_t bytes = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t runs = std::numeric_limits<std::uint64_t>::max();
};

// What the interpreter reads from the page.
struct PageResources {
  std::uint64_t page_number = 1;
  const PageFontMap& fonts;
  const NamedRefs& xobjects;
  const ObjectIndex& index;
  const XObjectTable* xobject_table = nullptr;  // null: "Do" draws nothing
  ContentAllowance allowance{};
};

// Interprets a page's content streams in order as one stream: the graphics
// and text state carry over from one stream to the next.
class ContentInterpreter {
 public:
  ContentInterpreter(const PageResources& page, ContentExtraction& out);

  // Interprets the next content stream; label names it ("12 0 R"). A
  // malformed number ends the reading of this stream; what was read counts.
  void run(std::string_view data, const std::string& label);
  // Content bytes the page may still interpret (0 once its content is cut).
  std::uint64_t bytes_left() const { return bytes_left_; }
  // Notes that content was left unread because the allowance is spent.
  void cut() { cut_ = true; }
  // Adds the page warnings for whatever a limit dropped. Call once, last.
  void finish();

 private:
  struct Scope;  // resources in force: a form's, falling back to whatever drew it

  void execute(std::string_view op, const OperationReader& reader);
  void execute_text(std::string_view op, const OperationReader& reader);
  void execute_path_or_image(std::string_view op, std::span<const OperandView> operands);
  void set_text_parameter(std::string_view op, std::span<const OperandView> operands);
  void set_font(const OperandView& name, float size);
  void next_line();
  void show(const OperandView& operand);
  void show_text(ShownText shown);
  void add_segment(Point from, Point to);
  void draw_xobject(const std::string& name);
  void draw_image(const std::string& name, std::uint32_t number, const XObject& image);
  void draw_form(std::uint32_t number, const XObject& form);
  const StreamData* form_data(std::uint32_t number);

  const PageResources& page_;
  ContentExtraction& out_;
  const Scope* scope_ = nullptr;
  const std::string* label_ = nullptr;
  GraphicsState state_;
  std::vector<GraphicsState> saved_;
  std::size_t saved_floor_ = 0;    // "Q" inside a form restores no state saved outside it
  std::size_t unsaved_depth_ = 0;  // "q" past the depth limit, matched by "Q" without a restore
  std::vector<RulingSegment> path_;
  std::optional<Point> current_;
  std::string scratch_;  // decoded bytes of escaped and hex strings
  std::vector<std::uint32_t> active_forms_;  // the forms being drawn, outermost first
  std::unordered_map<std::uint32_t, StreamData> form_streams_;  // decoded once per page
  std::uint64_t bytes_left_;
  std::size_t run_cap_;
  bool cut_ = false;
  bool spent_ = false;  // the allowance of runs is spent: reading stops
  std::uint64_t dropped_runs_ = 0;
  std::uint64_t dropped_images_ = 0;
  std::uint64_t dropped_segments_ = 0;
  std::uint64_t dropped_operands_ = 0;
  std::uint64_t forms_too_deep_ = 0;
};

// Interprets one decoded content stream from a fresh graphics state and
// appends its runs, segments and images to out.
void interpret_content_stream(std::string_view data, const std::string& label, const PageResources& page,
                              ContentExtraction& out);

}  // namespace scrivex_core::pdf
