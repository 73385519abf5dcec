// The _scrivex extension module: the one place where Python meets scrivex_core.
//
// Every function binds its arguments by position or keyword, converts each str
// to UTF-8 text, makes one core call while holding the interpreter lock, and
// returns the core's text as a new str. A core error becomes RuntimeError with
// the error's display text; a wrong argument becomes TypeError naming it. No C++
// exception leaves this file. Only CPython's public C API is used.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/scrivex.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using scrivex_core::ApiError;
using scrivex_core::ApiResult;

// ---------------------------------------------------------------------------
// Errors

// Sets RuntimeError carrying message and returns nullptr for the caller to pass on.
// Bytes that are not UTF-8 are replaced, so any message still becomes a RuntimeError.
PyObject* map_runtime_error(std::string_view message) {
  PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace");
  if (text != nullptr) {
    PyErr_SetObject(PyExc_RuntimeError, text);
    Py_DECREF(text);
  }
  return nullptr;
}

// Sets RuntimeError carrying the core error's display text.
PyObject* map_error(const ApiError& error) {
  return map_runtime_error(error.display());
}

// The core's answer as a new str, or nullptr with RuntimeError set. The core writes
// UTF-8 only; text that is not would surface as UnicodeDecodeError, not be patched.
PyObject* to_python(const ApiResult& result) {
  if (!result.ok()) return map_error(result.error());
  const std::string& text = result.value();
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
}

// ---------------------------------------------------------------------------
// Long results built straight into a str

// Thrown through the core by StrBuilder once a Python error is set, and caught
// where the module function returns.
struct PythonErrorSet {};

// The largest code point of the str kind that holds a UTF-8 text with no byte
// above largest_byte: lead bytes up to 0xC3 spell U+00FF at most, and lead
// bytes up to 0xEF U+FFFF.
Py_UCS4 kind_limit(Py_UCS4 largest) {
  if (largest < 0x80) return 0x7F;
  if (largest < 0x100) return 0xFF;
  if (largest < 0x10000) return 0xFFFF;
  return 0x10FFFF;
}

Py_UCS4 kind_limit_of_byte(unsigned char largest_byte) {
  if (largest_byte < 0x80) return 0x7F;
  if (largest_byte < 0xC4) return 0xFF;
  if (largest_byte < 0xF0) return 0xFFFF;
  return 0x10FFFF;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Where a UTF-8 decode into a str stopped before the end of its text.
enum class DecodeStop { End, TooWide, Invalid };

// Decodes UTF-8 from text[from...] into out (the str's data past its `length`
// characters) up to the first character above `limit`, advancing `from` and
// `length`; `largest` keeps the largest non-ASCII code point written. Strict,
// as CPython's decoder: overlong forms, surrogates and values past U+10FFFF
// are invalid.
template <class Char>
DecodeStop decode_utf8(std::string_view text, std::size_t& from, Char* out, std::size_t& length,
                       Py_UCS4 limit, Py_UCS4& largest) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = from;
  std::size_t n = length;
  DecodeStop stop = DecodeStop::End;
  while (i < size) {
#if defined(__SSE2__)
    // Runs of ASCII sixteen bytes at a time, widened in two stores for UCS-2.
    if constexpr (sizeof(Char) <= 2) {
      while (i + 16 <= size) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        if (_mm_movemask_epi8(chunk) != 0) break;
        if constexpr (sizeof(Char) == 1) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), chunk);
        } else {
          const __m128i zero = _mm_setzero_si128();
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_unpacklo_epi8(chunk, zero));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n + 8), _mm_unpackhi_epi8(chunk, zero));
        }
        i += 16;
        n += 16;
      }
    }
#endif
    // Runs of ASCII eight bytes at a time.
    while (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      if ((word & kHighBits) != 0) break;
      if constexpr (sizeof(Char) == 1) {
        std::memcpy(out + n, bytes + i, 8);
      } else {
        for (std::size_t k = 0; k < 8; ++k) out[n + k] = bytes[i + k];
      }
      i += 8;
      n += 8;
    }
    if (i == size) break;
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      out[n++] = lead;
      ++i;
      continue;
    }
    std::size_t width = 0;
    Py_UCS4 code = 0;
    Py_UCS4 smallest = 0;
    if (lead >= 0xC2 && lead < 0xE0) {
      width = 2, code = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      width = 3, code = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      width = 4, code = lead & 0x07, smallest = 0x10000;
    }
    if (width == 0 || size - i < width) {
      stop = DecodeStop::Invalid;
      break;
    }
    bool continued = true;
    for (std::size_t k = 1; k < width; ++k) {
      const unsigned char next = bytes[i + k];
      continued &= (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!continued || code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      stop = DecodeStop::Invalid;
      break;
    }
    if (code > limit) {
      stop = DecodeStop::TooWide;
      largest = std::max(largest, code);
      break;
    }
    largest = std::max(largest, code);
    out[n++] = static_cast<Char>(code);
    i += width;
  }
  from = i;
  length = n;
  return stop;
}

// A TextSink that decodes the core's UTF-8 pieces straight into one str: the
// text is never held twice, as it would be by a std::string and its str copy.
// The core's largest byte picks the str's kind up front; a wider character
// still widens the str (a copy), and a narrower text than announced is copied
// down at the end, so the str is always in the canonical form CPython's
// comparisons rely on.
class StrBuilder final : public scrivex_core::TextSink {
 public:
  StrBuilder() = default;
  StrBuilder(const StrBuilder&) = delete;
  StrBuilder& operator=(const StrBuilder&) = delete;
  ~StrBuilder() override { Py_XDECREF(str_); }

  void begin(std::size_t size_hint, unsigned char largest_byte) override {
    reallocate(std::max<std::size_t>(size_hint, 1), kind_limit_of_byte(largest_byte));
  }

  void append(std::string_view piece) override {
    if (str_ == nullptr) reallocate(piece.size() + 1, 0x7F);
    // A character takes at least one byte.
    if (length_ + piece.size() > capacity_) {
      reallocate(std::max(length_ + piece.size(), capacity_ + capacity_ / 2), limit_);
    }
    std::size_t from = 0;
    for (;;) {
      DecodeStop stop = DecodeStop::End;
      void* data = PyUnicode_DATA(str_);
      switch (PyUnicode_KIND(str_)) {
        case PyUnicode_1BYTE_KIND:
          stop = decode_utf8(piece, from, static_cast<Py_UCS1*>(data), length_, limit_, largest_);
          break;
        case PyUnicode_2BYTE_KIND:
          stop = decode_utf8(piece, from, static_cast<Py_UCS2*>(data), length_, limit_, largest_);
          break;
        default:
          stop = decode_utf8(piece, from, static_cast<Py_UCS4*>(data), length_, limit_, largest_);
          break;
      }
      if (stop == DecodeStop::End) return;
      if (stop == DecodeStop::Invalid) {
        // CPython's own decoder raises the UnicodeDecodeError, for this piece.
        PyObject* decoded = PyUnicode_DecodeUTF8(piece.data(), static_cast<Py_ssize_t>(piece.size()), nullptr);
        Py_XDECREF(decoded);
        if (decoded != nullptr) PyErr_SetString(PyExc_RuntimeError, "internal error: UTF-8 decoding disagrees");
        throw PythonErrorSet{};
      }
      reallocate(capacity_, kind_limit(largest_));
    }
  }

  // The str, exactly as long as the text and in its canonical kind; nullptr
  // with a Python error set when memory runs out.
  PyObject* finish() {
    if (str_ == nullptr) return PyUnicode_New(0, 0);
    try {
      if (kind_limit(largest_) != limit_) {
        reallocate(length_, kind_limit(largest_));
      } else if (length_ != capacity_ && PyUnicode_Resize(&str_, static_cast<Py_ssize_t>(length_)) < 0) {
        return nullptr;
      }
    } catch (const PythonErrorSet&) {
      return nullptr;
    }
    PyObject* str = str_;
    str_ = nullptr;
    return str;
  }

 private:
  // Moves the text written so far into a new str of `capacity` characters
  // whose kind holds code points up to `limit`.
  void reallocate(std::size_t capacity, Py_UCS4 limit) {
    if (str_ != nullptr && limit == limit_) {
      if (PyUnicode_Resize(&str_, static_cast<Py_ssize_t>(capacity)) < 0) throw PythonErrorSet{};
    } else {
      PyObject* fresh = PyUnicode_New(static_cast<Py_ssize_t>(capacity), limit);
      if (fresh == nullptr) throw PythonErrorSet{};
      if (length_ > 0 && PyUnicode_CopyCharacters(fresh, 0, str_, 0, static_cast<Py_ssize_t>(length_)) < 0) {
        Py_DECREF(fresh);
        throw PythonErrorSet{};
      }
      Py_XDECREF(str_);
      str_ = fresh;
    }
    capacity_ = capacity;
    limit_ = limit;
  }

  PyObject* str_ = nullptr;
  std::size_t length_ = 0;
  std::size_t capacity_ = 0;
  // The largest code point the str's kind holds.
  Py_UCS4 limit_ = 0x7F;
  // The largest non-ASCII code point written, 0 while there is none.
  Py_UCS4 largest_ = 0;
};

// A loaded document's JSON as a str, built by StrBuilder.
PyObject* load_path_str(std::string_view path, std::optional<std::string_view> options_json) {
  StrBuilder builder;
  try {
    if (const auto error = scrivex_core::load_path_json_into(path, options_json, builder)) {
      return map_error(*error);
    }
  } catch (const PythonErrorSet&) {
    return nullptr;
  }
  return builder.finish();
}

// ---------------------------------------------------------------------------
// Argument binding

// One parameter of a module function: its keyword name and whether the caller must
// give it. An optional parameter that was not given binds as nullptr.
struct Parameter {
  const char* name;
  bool required;
};

// The index of the parameter named by keyword, or nothing if no parameter has that name.
std::optional<std::size_t> parameter_index(std::span<const Parameter> parameters, PyObject* keyword) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (PyUnicode_CompareWithASCIIString(keyword, parameters[i].name) == 0) return i;
  }
  return std::nullopt;
}

// Binds vectorcall arguments (nargs positional ones, then one value per name in
// kwnames) to parameters; bound must hold parameters.size() nullptr entries on entry.
// Returns false with TypeError set for a surplus, unknown, repeated or missing argument.
bool bind_arguments(const char* function, std::span<const Parameter> parameters, PyObject* const* args,
                    Py_ssize_t nargs, PyObject* kwnames, std::span<PyObject*> bound) {
  const auto count = static_cast<Py_ssize_t>(parameters.size());
  if (nargs > count) {
    PyErr_Format(PyExc_TypeError, "%s() takes at most %zd argument%s (%zd given)", function, count,
                 count == 1 ? "" : "s", nargs);
    return false;
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) bound[static_cast<std::size_t>(i)] = args[i];

  const Py_ssize_t keyword_count = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
  for (Py_ssize_t k = 0; k < keyword_count; ++k) {
    PyObject* keyword = PyTuple_GET_ITEM(kwnames, k);
    const std::optional<std::size_t> index = parameter_index(parameters, keyword);
    if (!index) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", function, keyword);
      return false;
    }
    if (bound[*index] != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", function,
                   parameters[*index].name);
      return false;
    }
    bound[*index] = args[nargs + k];
  }

  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].required && bound[i] == nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s' (pos %zu)", function,
                   parameters[i].name, i + 1);
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Argument conversion. Each converter returns false with a Python error set.

// The UTF-8 text of a str; the view lives as long as the str object. Text holding
// lone surrogates cannot be encoded and raises the interpreter's UnicodeEncodeError.
bool utf8_of(PyObject* str, std::string_view& text) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(str, &size);
  if (data == nullptr) return false;
  text = std::string_view(data, static_cast<std::size_t>(size));
  return true;
}

bool str_argument(const char* function, const char* name, PyObject* object, std::string_view& text) {
  if (!PyUnicode_Check(object)) {
    PyErr_Format(PyExc_TypeError, "%s() argument '%s' must be str, not %s", function, name,
                 Py_TYPE(object)->tp_name);
    return false;
  }
  return utf8_of(object, text);
}

// A str or None; None and an omitted argument (nullptr) both give nothing.
bool optional_str_argument(const char* function, const char* name, PyObject* object,
                           std::optional<std::string_view>& text) {
  if (object == nullptr || object == Py_None) {
    text.reset();
    return true;
  }
  if (!PyUnicode_Check(object)) {
    PyErr_Format(PyExc_TypeError, "%s() argument '%s' must be str or None, not %s", function, name,
                 Py_TYPE(object)->tp_name);
    return false;
  }
  std::string_view value;
  if (!utf8_of(object, value)) return false;
  text = value;
  return true;
}

struct DropReference {
  void operator()(PyObject* object) const { Py_DecRef(object); }
};
using OwnedObject = std::unique_ptr<PyObject, DropReference>;

// Any sequence whose items are all str, copied as UTF-8 texts. A str is itself a
// sequence of str, but a text is never meant as a list of paths, so it is refused.
bool str_list_argument(const char* function, const char* name, PyObject* object,
                       std::vector<std::string>& texts) {
  if (PyUnicode_Check(object) || !PySequence_Check(object)) {
    PyErr_Format(PyExc_TypeError, "%s() argument '%s' must be a sequence of str, not %s", function, name,
                 Py_TYPE(object)->tp_name);
    return false;
  }
  const OwnedObject items(PySequence_Fast(object, "argument must be a sequence of str"));
  if (items == nullptr) return false;
  const Py_ssize_t count = PySequence_Fast_GET_SIZE(items.get());
  PyObject** item = PySequence_Fast_ITEMS(items.get());
  texts.reserve(static_cast<std::size_t>(count));
  for (Py_ssize_t i = 0; i < count; ++i) {
    if (!PyUnicode_Check(item[i])) {
      PyErr_Format(PyExc_TypeError, "%s() argument '%s' item %zd must be str, not %s", function, name, i,
                   Py_TYPE(item[i])->tp_name);
      return false;
    }
    std::string_view text;
    if (!utf8_of(item[i], text)) return false;
    texts.emplace_back(text);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The functions

using TextOperation = ApiResult (*)(std::string_view);

// The shape of seven of the ten functions: one required str argument, one core call.
PyObject* call_with_text(const char* function, const char* parameter, TextOperation operation,
                         PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  const std::array<Parameter, 1> parameters{{{parameter, true}}};
  std::array<PyObject*, 1> bound{};
  std::string_view text;
  if (!bind_arguments(function, parameters, args, nargs, kwnames, bound) ||
      !str_argument(function, parameter, bound[0], text)) {
    return nullptr;
  }
  return to_python(operation(text));
}

PyObject* to_markdown(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_with_text("to_markdown", "text", scrivex_core::text_to_markdown, args, nargs, kwnames);
}

PyObject* to_json(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_with_text("to_json", "text", scrivex_core::text_to_json, args, nargs, kwnames);
}

PyObject* to_latex(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_with_text("to_latex", "text", scrivex_core::text_to_latex, args, nargs, kwnames);
}

PyObject* detect_format(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_with_text("detect_format", "path", scrivex_core::detect_format, args, nargs, kwnames);
}

PyObject* load_path_json(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  const std::array<Parameter, 1> parameters{{{"path", true}}};
  std::array<PyObject*, 1> bound{};
  std::string_view path;
  if (!bind_arguments("load_path_json", parameters, args, nargs, kwnames, bound) ||
      !str_argument("load_path_json", "path", bound[0], path)) {
    return nullptr;
  }
  return load_path_str(path, std::nullopt);
}

PyObject* load_path_json_with_options(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  const char* const function = "load_path_json_with_options";
  const std::array<Parameter, 2> parameters{{{"path", true}, {"options_json", false}}};
  std::array<PyObject*, 2> bound{};
  std::string_view path;
  std::optional<std::string_view> options_json;
  if (!bind_arguments(function, parameters, args, nargs, kwnames, bound) ||
      !str_argument(function, "path", bound[0], path) ||
      !optional_str_argument(function, "options_json", bound[1], options_json)) {
    return nullptr;
  }
  return load_path_str(path, options_json);
}

PyObject* load_many_json(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  const char* const function = "load_many_json";
  const std::array<Parameter, 1> parameters{{{"paths", true}}};
  std::array<PyObject*, 1> bound{};
  std::vector<std::string> paths;
  if (!bind_arguments(function, parameters, args, nargs, kwnames, bound) ||
      !str_list_argument(function, "paths", bound[0], paths)) {
    return nullptr;
  }
  return to_python(scrivex_core::load_many_json(paths));
}

PyObject* document_to_markdown(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_with_text("document_to_markdown", "document_json", scrivex_core::document_json_to_markdown,
                        args, nargs, kwnames);
}

PyObject* document_to_json(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_with_text("document_to_json", "document_json", scrivex_core::document_json_to_json, args, nargs,
                        kwnames);
}

PyObject* document_to_latex(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_with_text("document_to_latex", "document_json", scrivex_core::document_json_to_latex, args,
                        nargs, kwnames);
}

// ---------------------------------------------------------------------------
// The boundary and the module

using FunctionBody = PyObject* (*)(PyObject* const*, Py_ssize_t, PyObject*);

// The METH_FASTCALL | METH_KEYWORDS entry point of Body. Anything C++ throws is
// caught here: running out of memory is MemoryError, every other exception
// RuntimeError, so nothing unwinds into the interpreter.
template <FunctionBody Body>
PyObject* guarded(PyObject* /*module*/, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  try {
    return Body(args, nargs, kwnames);
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (const std::exception& error) {
    return map_runtime_error(std::string("internal error: ") + error.what());
  } catch (...) {
    return map_runtime_error("internal error: unknown exception");
  }
}

// PyMethodDef stores every entry point as a PyCFunction; the flags tell CPython
// the real signature. The detour through void (*)() keeps the cast warning-free.
template <FunctionBody Body>
PyCFunction entry_point() {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&guarded<Body>));
}

constexpr int kCallFlags = METH_FASTCALL | METH_KEYWORDS;

// Each doc is only a signature line, "name(params)\n--\n\n": CPython turns it into
// __text_signature__ and, with nothing after it, reports __doc__ as None.
PyMethodDef kFunctions[] = {
    {"to_markdown", entry_point<to_markdown>(), kCallFlags, "to_markdown(text)\n--\n\n"},
    {"to_json", entry_point<to_json>(), kCallFlags, "to_json(text)\n--\n\n"},
    {"to_latex", entry_point<to_latex>(), kCallFlags, "to_latex(text)\n--\n\n"},
    {"detect_format", entry_point<detect_format>(), kCallFlags, "detect_format(path)\n--\n\n"},
    {"load_path_json", entry_point<load_path_json>(), kCallFlags, "load_path_json(path)\n--\n\n"},
    {"load_path_json_with_options", entry_point<load_path_json_with_options>(), kCallFlags,
     "load_path_json_with_options(path, options_json=None)\n--\n\n"},
    {"load_many_json", entry_point<load_many_json>(), kCallFlags, "load_many_json(paths)\n--\n\n"},
    {"document_to_markdown", entry_point<document_to_markdown>(), kCallFlags,
     "document_to_markdown(document_json)\n--\n\n"},
    {"document_to_json", entry_point<document_to_json>(), kCallFlags,
     "document_to_json(document_json)\n--\n\n"},
    {"document_to_latex", entry_point<document_to_latex>(), kCallFlags,
     "document_to_latex(document_json)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

// Adds __version__ first and the functions after it, in table order; functions
// listed in m_methods instead would be added before any exec slot runs.
int exec_module(PyObject* module) {
  if (PyModule_AddStringConstant(module, "__version__", scrivex_core::kVersion) < 0) return -1;
  return PyModule_AddFunctions(module, kFunctions);
}

PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_module)},
    {0, nullptr},
};

// The module keeps no state of its own (m_size 0), so CPython's own module
// definition record is the only static object here.
PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT,
    "_scrivex",  // m_name
    nullptr,     // m_doc
    0,           // m_size
    nullptr,     // m_methods: added by exec_module
    kSlots,      // m_slots
    nullptr,     // m_traverse
    nullptr,     // m_clear
    nullptr,     // m_free
};

}  // namespace

PyMODINIT_FUNC PyInit__scrivex() {
  return PyModuleDef_Init(&kModule);
}
