/*
 * Interprets a page's content streams into text runs, ruling segments and image placements. run
 * feeds each operation from an OperationReader to execute, which handles q, Q and cm and passes
 * everything else on to execute_text and then execute_path_or_image. Do on a form XObject calls
 * run again for the form's stream, with the state, path, save floor and resource scope swapped out
 * and restored around it. One interpreter shares the byte allowance, the run cap and the drop
 * counters across every stream and form it reads, and finish must come last to turn those counters
 * into warnings.
 */
#include "core/pdf/content/interpreter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <utility>

#include "core/pdf/document_warnings.hpp"
#include "core/pdf/objects/stream_decode.hpp"
#include "core/pdf/objects/syntax.hpp"
#include "core/util/limits.hpp"
#include "core/util/unicode.hpp"

namespace scrivex_core::pdf {
namespace {

// The smallest horizontal scaling Tz may set, as a fraction.
constexpr float kMinHorizontalScaling = 0.01f;
// Tf sets the leading to this multiple of the font size.
constexpr float kLeadingPerFontSize = 1.2f;

// The final k operands as numbers, or nothing when fewer or not all numbers.
template <std::size_t K>
std::optional<std::array<float, K>> last_numbers(std::span<const OperandView> operands) {
  if (operands.size() < K) return std::nullopt;
  std::array<float, K> values{};
  for (std::size_t i = 0; i < K; ++i) {
    // Only the last K operands are read, so extra leading operands are ignored: "1 2 3 Td" moves
    // by (2, 3).
    const OperandView& operand = operands[operands.size() - K + i];
    if (!operand.is_number()) return std::nullopt;
    values[i] = operand.number;
  }
  return values;
}

Matrix matrix_of(const std::array<float, 6>& v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }

// One operator code per operator of one or two bytes, for a switch.
constexpr std::uint32_t code_of(std::string_view op) {
  std::uint32_t code = 0;
  // Each byte is shifted in, so "Tf" gives 0x54 << 8 | 0x66 = 0x5466; execute only passes
  // operators of one or two bytes.
  for (const char c : op) code = code << 8 | static_cast<unsigned char>(c);
  return code;
}

// The generation is always written as 0.
std::string stream_label(std::uint32_t number) { return std::to_string(number) + " 0 R"; }

}  // namespace

// Resources in force, linked innermost first; lookups walk outer until null.
struct ContentInterpreter::Scope {
  const PageFontMap* fonts;    // null: the form has no resources of its own
  const NamedRefs* xobjects;
  const Scope* outer;          // null at the page
};

// run_cap_ is the lower of the per-page constant and the allowance's runs; show_text tells the two
// cases apart by comparing run_cap_ with the constant.
ContentInterpreter::ContentInterpreter(const PageResources& page, ContentExtraction& out)
    : page_(page),
      out_(out),
      bytes_left_(page.allowance.bytes),
      run_cap_(static_cast<std::size_t>(std::min<std::uint64_t>(limits::kMaxPdfRunsPerPage, page.allowance.runs))) {}

void ContentInterpreter::run(std::string_view data, const std::string& label) {
  // page_scope lives on this call's stack and is used only by the outermost call; nested form runs
  // keep the scope draw_form set. scope_ is put back before returning, so it never outlives
  // page_scope.
  const Scope page_scope{&page_.fonts, &page_.xobjects, nullptr};
  const Scope* outer = scope_;
  if (scope_ == nullptr) scope_ = &page_scope;
  const std::string* outer_label = label_;
  label_ = &label;
  // bytes_left_ is shared by every stream and nested form, so a form is charged again at each
  // entry; data past it is cut off here.
  if (data.size() > bytes_left_) {
    data = data.substr(0, static_cast<std::size_t>(bytes_left_));
    cut_ = true;
  }
  bytes_left_ -= data.size();
  out_.bytes_read += data.size();
  OperationReader reader(data);
  // spent_ is set by show_text when the page's share of runs is used up, and it stops the loop
  // mid-stream; later runs get no bytes because bytes_left_ is then 0.
  while (!spent_) {
    const std::optional<std::string_view> op = reader.next();
    if (!op) break;
    execute(*op, reader);
  }
  // Each reader counts only its own drops, so they are summed here for finish.
  dropped_operands_ += reader.dropped_operands();
  label_ = outer_label;
  scope_ = outer;
}

void ContentInterpreter::finish() {
  const std::uint64_t page_number = page_.page_number;
  auto warn = [&](std::uint64_t count, const std::string& what) {
    // Zero counts add no warning; the cut warning below is added whenever cut_ is set.
    if (count == 0) return;
    out_.warnings.push_back(
        warning("pdf.content_budget", "warning", std::to_string(count) + " " + what, true, page_number));
  };
  warn(dropped_runs_, "text runs past the " + std::to_string(run_cap_) + " kept for this page were dropped");
  warn(dropped_images_,
       "images past the " + std::to_string(limits::kMaxPdfImagesPerPage) + " kept per page were dropped");
  warn(dropped_segments_, "ruling segments past the " + std::to_string(limits::kMaxPdfSegmentsPerPage) +
                              " kept per page were dropped");
  warn(dropped_operands_, "operands past the " + std::to_string(limits::kMaxPdfOperandsPerOperation) +
                              " kept per operator were dropped");
  warn(forms_too_deep_, "form XObjects nested deeper than " + std::to_string(limits::kMaxPdfFormDepth) +
                            " were not drawn");
  out_.cut = cut_;
  if (cut_) {
    out_.warnings.push_back(warning("pdf.content_budget", "warning",
                                    "page content cut: the document's budget of interpreted content (" +
                                        std::to_string(limits::kMaxPdfContentBytesPerDocument >> 20) +
                                        " MiB, or its share of text runs) is spent",
                                    true, page_number));
  }
}

void ContentInterpreter::next_line() {
  Matrix& line = state_.line_matrix;
  // Moves the line start by (0, -leading) in text space through the line matrix, like "0 -leading
  // Td": with identity axes, leading 12 and f 700, f becomes 688.
  line.e -= state_.leading * line.c;
  line.f -= state_.leading * line.d;
  state_.text_matrix = line;
}

void ContentInterpreter::show(const OperandView& operand) {
  // Operands that are not strings show nothing.
  if (operand.is_string()) show_text(operand_text(operand, state_, scratch_));
}

void ContentInterpreter::show_text(ShownText shown) {
  // Below the cap every run is kept, blank or not; at the cap blank text is ignored.
  if (out_.runs.size() < run_cap_) {
    push_text_run(out_.runs, state_, *label_, std::move(shown));
  } else if (!util::is_blank(shown.text)) {
    // A cap lower than the per-page constant came from the allowance, so reaching it cuts the
    // page; otherwise the run is only counted as dropped.
    if (run_cap_ < limits::kMaxPdfRunsPerPage) {
      // The page's share of the document's runs: nothing more is read.
      cut_ = true;
      spent_ = true;
      bytes_left_ = 0;
    } else {
      ++dropped_runs_;
    }
  }
}

void ContentInterpreter::set_font(const OperandView& name, float size) {
  state_.font = name_text(name);
  state_.font_decoder = nullptr;
  // Innermost scope first; a form without resources has null fonts and falls through to whatever
  // drew it. If no scope has the name, the name is still kept with a null decoder.
  for (const Scope* scope = scope_; scope != nullptr; scope = scope->outer) {
    if (scope->fonts == nullptr) continue;
    const auto found = scope->fonts->find(*state_.font);
    if (found == scope->fonts->end()) continue;
    state_.font_decoder = found->second.get();
    break;
  }
  state_.font_size = size;
  // Tf resets the leading: "Tf 10" gives a leading of 12.
  state_.leading = kLeadingPerFontSize * size;
}

void ContentInterpreter::execute(std::string_view op, const OperationReader& reader) {
  // Operators longer than two bytes are ignored.
  if (op.size() > 2) return;
  const std::span<const OperandView> operands = reader.operands();
  switch (code_of(op)) {
    case code_of("q"):
      // A q past the depth limit saves nothing but is counted, so its matching Q restores nothing
      // and later q/Q pairs stay matched.
      if (saved_.size() < limits::kMaxPdfGraphicsStateDepth) {
        saved_.push_back(state_);
      } else {
        ++unsaved_depth_;
      }
      break;
    case code_of("Q"):
      if (unsaved_depth_ > 0) {
        --unsaved_depth_;
      } else if (saved_.size() > saved_floor_) {
        state_ = std::move(saved_.back());
        saved_.pop_back();
      }
      break;
    case code_of("cm"):
      // The new matrix is applied before the current CTM, so cm operands are in the current user
      // space.
      if (const auto m = last_numbers<6>(operands)) state_.ctm = matrix_of(*m).then(state_.ctm);
      break;
    default:
      execute_text(op, reader);
  }
}

void ContentInterpreter::execute_text(std::string_view op, const OperationReader& reader) {
  const std::span<const OperandView> operands = reader.operands();
  switch (code_of(op)) {
    case code_of("BT"):
      // BT resets only the two text matrices; font, spacing and the CTM carry over.
      state_.text_matrix = Matrix{};
      state_.line_matrix = Matrix{};
      break;
    case code_of("Tf"):
      // Tf needs exactly two operands, a name and then a number; anything else leaves the font
      // unchanged.
      if (operands.size() == 2 && operands[0].is_name() && operands[1].is_number())
        set_font(operands[0], operands[1].number);
      break;
    case code_of("Tc"):
    case code_of("Tw"):
    case code_of("TL"):
    case code_of("Ts"):
    case code_of("Tz"):
      set_text_parameter(op, operands);
      break;
    case code_of("Td"):
    case code_of("TD"):
      if (const auto t = last_numbers<2>(operands)) {
        Matrix& line = state_.line_matrix;
        // The offset goes through the line matrix: with a = d = 1, e 72, f 700, "0 -14 Td" gives f
        // 686, and TD also sets the leading to 14.
        const float e = (*t)[0] * line.a + (*t)[1] * line.c + line.e;
        const float f = (*t)[0] * line.b + (*t)[1] * line.d + line.f;
        line.e = e;
        line.f = f;
        state_.text_matrix = line;
        if (op == "TD") state_.leading = -(*t)[1];
      }
      break;
    case code_of("Tm"):
      if (const auto m = last_numbers<6>(operands)) {
        state_.text_matrix = matrix_of(*m);
        state_.line_matrix = state_.text_matrix;
      }
      break;
    case code_of("T*"):
      next_line();
      break;
    case code_of("Tj"):
      if (!operands.empty()) show(operands.front());
      break;
    case code_of("TJ"):
      // TJ needs an array as its first operand; only its direct items reach text_from_array.
      if (!operands.empty() && operands.front().is_array()) {
        show_text(text_from_array(reader.items(operands.front()), state_, scratch_));
      }
      break;
    case code_of("'"):
      next_line();
      if (!operands.empty()) show(operands.front());
      break;
    case code_of("\""):
      // The two spacings are the first two operands and the string is the last one.
      if (operands.size() >= 2 && operands[0].is_number() && operands[1].is_number()) {
        state_.word_spacing = operands[0].number;
        state_.char_spacing = operands[1].number;
        next_line();
        show(operands.back());
      }
      break;
    default:
      execute_path_or_image(op, operands);
  }
}

void ContentInterpreter::set_text_parameter(std::string_view op, std::span<const OperandView> operands) {
  // The value is the last operand; a last operand that is not a number changes nothing.
  const auto value = last_numbers<1>(operands);
  if (!value) return;
  const float v = (*value)[0];
  if (op == "Tc") state_.char_spacing = v;
  if (op == "Tw") state_.word_spacing = v;
  if (op == "TL") state_.leading = v;
  if (op == "Ts") state_.rise = v;
  // Tz is in percent: "Tz 50" gives 0.5, and zero or negative values are raised to 0.01.
  if (op == "Tz") state_.horizontal_scaling = std::fmax(v / 100, kMinHorizontalScaling);
}

void ContentInterpreter::add_segment(Point from, Point to) {
  // Endpoints are mapped through the CTM now, so a later cm does not move segments already in the
  // path.
  const Point a = state_.ctm.apply(from);
  const Point b = state_.ctm.apply(to);
  // Painted and pending segments count together toward the cap; a segment dropped here is counted
  // even if n later discards the path.
  if (out_.segments.size() + path_.size() < limits::kMaxPdfSegmentsPerPage) {
    path_.push_back({a.x, a.y, b.x, b.y});
  } else {
    ++dropped_segments_;
  }
}

void ContentInterpreter::execute_path_or_image(std::string_view op, std::span<const OperandView> operands) {
  if (op == "m") {
    if (const auto p = last_numbers<2>(operands)) current_ = Point{(*p)[0], (*p)[1]};
  } else if (op == "l") {
    const auto p = last_numbers<2>(operands);
    // l with no current point (before any m, or after S, s or n) adds nothing.
    if (p && current_) {
      add_segment(*current_, {(*p)[0], (*p)[1]});
      current_ = Point{(*p)[0], (*p)[1]};
    }
  } else if (op == "re") {
    if (const auto r = last_numbers<4>(operands)) {
      const auto [x, y, w, h] = *r;
      // Four edges around the rectangle, each through add_segment and so each under the cap; the
      // current point ends at (x, y).
      add_segment({x, y}, {x + w, y});
      add_segment({x + w, y}, {x + w, y + h});
      add_segment({x + w, y + h}, {x, y + h});
      add_segment({x, y + h}, {x, y});
      current_ = Point{x, y};
    }
  } else if (op == "S" || op == "s") {
    // S and s both move the pending segments to the page; painting operators not handled here
    // leave the path pending until the next S, s or n.
    out_.segments.insert(out_.segments.end(), path_.begin(), path_.end());
    path_.clear();
    current_.reset();
  } else if (op == "n") {
    path_.clear();
    current_.reset();
  } else if (op == "Do") {
    if (!operands.empty() && operands.front().is_name()) draw_xobject(name_text(operands.front()));
  }
}

// The name is looked up in the resources in force, innermost first; the
// table says what the object is, read once per document.
void ContentInterpreter::draw_xobject(const std::string& name) {
  // Without a table, Do draws nothing.
  if (page_.xobject_table == nullptr) return;
  for (const Scope* scope = scope_; scope != nullptr; scope = scope->outer) {
    if (scope->xobjects == nullptr) continue;
    const auto ref = scope->xobjects->find(name);
    if (ref == scope->xobjects->end()) continue;
    const auto xobject = page_.xobject_table->find(ref->second);
    // A name found in an inner scope hides any outer one, even when its object is missing from the
    // table.
    if (xobject == page_.xobject_table->end()) return;
    if (xobject->second.kind == XObject::Kind::Image) draw_image(name, ref->second, xobject->second);
    if (xobject->second.kind == XObject::Kind::Form) draw_form(ref->second, xobject->second);
    return;
  }
}

void ContentInterpreter::draw_image(const std::string& name, std::uint32_t number, const XObject& xobject) {
  // An image whose object is missing from the index is not placed and not counted as dropped.
  const PdfObject* object = page_.index.find(number);
  if (object == nullptr) return;
  if (out_.images.size() >= limits::kMaxPdfImagesPerPage) {
    ++dropped_images_;
    return;
  }
  ir::ImageObject image;
  // The id comes from the page number and resource name, so the same image drawn twice on a page
  // gets the same id twice.
  image.id = "image-" + std::to_string(page_.page_number) + "-" + name;
  image.object_id = std::to_string(object->number()) + " " + std::to_string(object->generation()) + " R";
  // Only the translation and |a|, |d| of the CTM are used, which is the unit square's box when b
  // and c are zero: [200 0 0 100 50 400] gives x 50, y 400, w 200, h 100.
  image.bbox = ir::BBox{state_.ctm.e, state_.ctm.f, std::fabs(state_.ctm.a), std::fabs(state_.ctm.d)};
  if (xobject.width) image.width = saturating_u32(*xobject.width);
  if (xobject.height) image.height = saturating_u32(*xobject.height);
  ir::Asset asset;
  asset.id = image.id;
  asset.kind = "image";
  asset.object_id = image.object_id;
  asset.bbox = image.bbox;
  asset.width = image.width;
  asset.height = image.height;
  out_.images.push_back(std::move(image));
  // Each placement adds one image and one asset with the same id and box.
  out_.assets.push_back(std::move(asset));
}

// Draws a form as its own content stream inside a saved state: its matrix
// is concatenated and its resources are looked up first. A form already
// being drawn is not entered again (forms drawing each other), nor one
// nested past the depth limit.
void ContentInterpreter::draw_form(std::uint32_t number, const XObject& form) {
  // A form already on the active stack is skipped without a warning; only the depth limit is
  // counted.
  if (std::find(active_forms_.begin(), active_forms_.end(), number) != active_forms_.end()) return;
  if (active_forms_.size() >= limits::kMaxPdfFormDepth) {
    ++forms_too_deep_;
    return;
  }
  const StreamData* data = form_data(number);
  // A missing object, a failed decode or a decode with no value draws nothing.
  if (data == nullptr || !*data || !data->value()) return;
  // A form is a content stream of its own: a path it leaves unpainted is
  // never stroked by whatever draws it, nor the other way round.
  GraphicsState outer_state = state_;
  std::vector<RulingSegment> outer_path = std::exchange(path_, {});
  const std::optional<Point> outer_current = std::exchange(current_, std::nullopt);
  const std::size_t outer_floor = saved_floor_;
  const std::size_t outer_unsaved = unsaved_depth_;
  // The form's Q cannot reach states saved before here, and a fresh unsaved count keeps outer
  // unsaved q's from being matched inside the form.
  saved_floor_ = saved_.size();
  unsaved_depth_ = 0;
  // The form matrix is applied first, then the CTM in force at Do.
  state_.ctm = form.matrix.then(state_.ctm);
  // A form without resources looks everything up in the scope that drew it.
  const Scope scope = form.has_resources ? Scope{form.fonts.get(), form.xobjects.get(), scope_}
                                         : Scope{nullptr, nullptr, scope_};
  const Scope* outer_scope = scope_;
  scope_ = &scope;
  active_forms_.push_back(number);
  // run keeps a pointer to the label, so it must outlive the call.
  const std::string label = stream_label(number);
  run(*data->value(), label);
  active_forms_.pop_back();
  scope_ = outer_scope;
  // States a form saved with q and never restored are dropped here.
  saved_.erase(saved_.begin() + static_cast<std::ptrdiff_t>(saved_floor_), saved_.end());
  saved_floor_ = outer_floor;
  unsaved_depth_ = outer_unsaved;
  // The whole state is restored, so a form's font, matrices and spacing never leak into the stream
  // that drew it.
  state_ = std::move(outer_state);
  path_ = std::move(outer_path);
  current_ = outer_current;
}

// The form's decoded stream, decoded at its first use on the page and never
// past what the page may still read. A form that fails to decode says so once.
const StreamData* ContentInterpreter::form_data(std::uint32_t number) {
  const auto cached = form_streams_.find(number);
  // Failed decodes are cached too, so their warning is added once and they are not decoded again.
  if (cached != form_streams_.end()) return &cached->second;
  const PdfObject* object = page_.index.find(number);
  if (object == nullptr) return nullptr;
  // Nothing is left to read: the page is marked cut and nothing is cached, so a later call checks
  // again.
  if (bytes_left_ == 0) {
    cut_ = true;
    return nullptr;
  }
  // Decoding never produces more than the page may still read; run truncates again against
  // bytes_left_.
  const std::uint64_t max_output = std::min(limits::kMaxPdfStreamOutputBytes, bytes_left_);
  StreamData data = decode_stream_object(object->body(), max_output);
  if (!data) {
    out_.warnings.push_back(
        warning("pdf.stream_decode", "warning", data.error().display(), true, page_.page_number));
  }
  // References into an unordered_map stay valid when later forms are added, so returned pointers
  // remain usable.
  return &form_streams_.emplace(number, std::move(data)).first->second;
}

void interpret_content_stream(std::string_view data, const std::string& label, const PageResources& page,
                              ContentExtraction& out) {
  // A fresh interpreter per call: no state is shared with other streams, and finish adds its
  // warnings.
  ContentInterpreter interpreter(page, out);
  interpreter.run(data, label);
  interpreter.finish();
}

}  // namespace scrivex_core::pdf
