// The _scrivex_native extension module: documents straight from the core's
// model, with no JSON text between. `load` gives the dict (lists, str, int,
// float, bool, None) that json.loads gives for load_path_json_with_options,
// key order included; `render` gives Markdown, LaTeX or plain text of a path,
// and `render_notes` the same with the document's outline (metadata and
// warnings);
// `render_document` the same of an IR JSON text.
//
// Loading and rendering run with the interpreter lock released; the Python
// objects are built with it held. Errors are those of _scrivex: RuntimeError
// with the core's message, TypeError for a wrong argument, MemoryError.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/ir/document.hpp"
#include "core/scrivex.hpp"
#include "python/binding.hpp"
#include "python/document_objects.hpp"

namespace {

using scrivex_core::ApiResult;
using scrivex_core::TextForm;
using namespace scrivex_python;

// Releases the interpreter lock for its lifetime, exceptions included.
class WithoutInterpreterLock {
 public:
  WithoutInterpreterLock() : state_(PyEval_SaveThread()) {}
  ~WithoutInterpreterLock() { PyEval_RestoreThread(state_); }
  WithoutInterpreterLock(const WithoutInterpreterLock&) = delete;
  WithoutInterpreterLock& operator=(const WithoutInterpreterLock&) = delete;

 private:
  PyThreadState* state_;
};

// The text form named by `to`, or nothing with ValueError set.
std::optional<TextForm> text_form(std::string_view to) {
  if (to == "markdown") return TextForm::Markdown;
  if (to == "latex") return TextForm::Latex;
  if (to == "text") return TextForm::Text;
  PyErr_Format(PyExc_ValueError, "unknown text form '%.100s'; expected markdown, latex or text",
               std::string(to).c_str());
  return std::nullopt;
}

// The rendered text as a str; the text itself is freed first when it is the
// caller's to give up.
PyObject* rendered_str(ApiResult result) {
  if (!result.ok()) return map_error(result.error());
  const std::string text = std::move(result).value();
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
}

// The (path, to, options_json=None) arguments of render and render_notes:
// the text form, or nothing with a Python error set.
std::optional<TextForm> path_form_arguments(const char* function, PyObject* const* args, Py_ssize_t nargs,
                                            PyObject* kwnames, std::string_view& path,
                                            std::optional<std::string_view>& options_json) {
  const std::array<Parameter, 3> parameters{{{"path", true}, {"to", true}, {"options_json", false}}};
  std::array<PyObject*, 3> bound{};
  std::string_view to;
  if (!bind_arguments(function, parameters, args, nargs, kwnames, bound) ||
      !str_argument(function, "path", bound[0], path) || !str_argument(function, "to", bound[1], to) ||
      !optional_str_argument(function, "options_json", bound[2], options_json)) {
    return std::nullopt;
  }
  return text_form(to);
}

PyObject* load(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  const char* const function = "load";
  const std::array<Parameter, 2> parameters{{{"path", true}, {"options_json", false}}};
  std::array<PyObject*, 2> bound{};
  std::string_view path;
  std::optional<std::string_view> options_json;
  if (!bind_arguments(function, parameters, args, nargs, kwnames, bound) ||
      !str_argument(function, "path", bound[0], path) ||
      !optional_str_argument(function, "options_json", bound[1], options_json)) {
    return nullptr;
  }
  std::optional<scrivex_core::Result<scrivex_core::ir::Document, scrivex_core::ApiError>> document;
  {
    const WithoutInterpreterLock unlocked;
    document.emplace(scrivex_core::load_path_document(path, options_json));
  }
  if (!document->ok()) return map_error(document->error());
  return document_objects(std::move(*document).value());
}

PyObject* render(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  std::string_view path;
  std::optional<std::string_view> options_json;
  const std::optional<TextForm> form = path_form_arguments("render", args, nargs, kwnames, path, options_json);
  if (!form) return nullptr;
  std::optional<ApiResult> result;
  {
    const WithoutInterpreterLock unlocked;
    auto document = scrivex_core::load_path_document(path, options_json);
    if (document.ok()) {
      // The model goes before its text is copied into a str.
      const scrivex_core::ir::Document loaded = std::move(document).value();
      result.emplace(scrivex_core::render_document(loaded, *form));
    } else {
      result.emplace(std::move(document).error());
    }
  }
  return rendered_str(std::move(*result));
}

// The document without its content: metadata, and each page's and the
// document's warnings, what a caller reports beside a rendering.
scrivex_core::ir::Document outline_of(scrivex_core::ir::Document&& document) {
  for (scrivex_core::ir::Page& page : document.pages) {
    page.blocks.clear();
    page.images.clear();
    page.assets.clear();
  }
  document.assets.clear();
  return std::move(document);
}

// render_notes(path, to, options_json=None): (the rendering of `render`, the
// document's outline as a dict) from one load, for callers that report the
// warnings and counts of what they render.
PyObject* render_notes(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  std::string_view path;
  std::optional<std::string_view> options_json;
  const std::optional<TextForm> form = path_form_arguments("render_notes", args, nargs, kwnames, path, options_json);
  if (!form) return nullptr;
  std::optional<ApiResult> result;
  std::optional<scrivex_core::ir::Document> outline;
  {
    const WithoutInterpreterLock unlocked;
    auto document = scrivex_core::load_path_document(path, options_json);
    if (document.ok()) {
      scrivex_core::ir::Document loaded = std::move(document).value();
      result.emplace(scrivex_core::render_document(loaded, *form));
      outline.emplace(outline_of(std::move(loaded)));
    } else {
      result.emplace(std::move(document).error());
    }
  }
  PyObject* text = rendered_str(std::move(*result));
  if (text == nullptr) return nullptr;
  PyObject* objects = document_objects(std::move(*outline));
  if (objects == nullptr) {
    Py_DECREF(text);
    return nullptr;
  }
  PyObject* pair = PyTuple_Pack(2, text, objects);
  Py_DECREF(text);
  Py_DECREF(objects);
  return pair;
}

PyObject* render_document(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  const char* const function = "render_document";
  const std::array<Parameter, 2> parameters{{{"document_json", true}, {"to", true}}};
  std::array<PyObject*, 2> bound{};
  std::string_view document_json;
  std::string_view to;
  if (!bind_arguments(function, parameters, args, nargs, kwnames, bound) ||
      !str_argument(function, "document_json", bound[0], document_json) ||
      !str_argument(function, "to", bound[1], to)) {
    return nullptr;
  }
  const std::optional<TextForm> form = text_form(to);
  if (!form) return nullptr;
  std::optional<ApiResult> result;
  {
    const WithoutInterpreterLock unlocked;
    result.emplace(scrivex_core::document_json_to_form(document_json, *form));
  }
  return rendered_str(std::move(*result));
}

PyMethodDef kFunctions[] = {
    {"load", entry_point<load>(), kCallFlags, "load(path, options_json=None)\n--\n\n"},
    {"render", entry_point<render>(), kCallFlags, "render(path, to, options_json=None)\n--\n\n"},
    {"render_notes", entry_point<render_notes>(), kCallFlags,
     "render_notes(path, to, options_json=None)\n--\n\n"},
    {"render_document", entry_point<render_document>(), kCallFlags,
     "render_document(document_json, to)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef kModule = module_definition<kFunctions>("_scrivex_native");

}  // namespace

PyMODINIT_FUNC PyInit__scrivex_native() {
  return PyModuleDef_Init(&kModule);
}
