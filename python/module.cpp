// The _scrivex extension module: the JSON text interface between Python and
// scrivex_core (its sibling _scrivex_native gives the same documents as Python
// objects; both bind arguments through python/binding.hpp).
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
#include <bit>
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
#include "python/binding.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

using scrivex_core::ApiError;
using scrivex_core::ApiResult;
using namespace scrivex_python;

// ---------------------------------------------------------------------------
// Errors

// The core's answer as a new str, or nullptr with RuntimeError set. The core writes
// UTF-8 only; text that is not would surface as UnicodeDecodeError, not be patched.
PyObject* to_python(const ApiResult& result) {
  if (!result.ok()) return map_error(result.error());
  const std::string& text = result.value();
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
}

// ---------------------------------------------------------------------------
// Long results built straight into a str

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
    // Runs of ASCII sixteen bytes at a time, widened in two stores for UCS-2
    // and four for UCS-4. A chunk with a byte above 0x7F is stored whole too
    // and only its ASCII lead kept: the characters past it are written again
    // by what follows, and there is room for them, as a character takes at
    // least one byte.
    {
      const __m128i zero = _mm_setzero_si128();
      while (i + 16 <= size) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(chunk));
        if constexpr (sizeof(Char) == 1) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), chunk);
        } else if constexpr (sizeof(Char) == 2) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_unpacklo_epi8(chunk, zero));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n + 8), _mm_unpackhi_epi8(chunk, zero));
        } else {
          const __m128i low = _mm_unpacklo_epi8(chunk, zero);
          const __m128i upper = _mm_unpackhi_epi8(chunk, zero);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_unpacklo_epi16(low, zero));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n + 4), _mm_unpackhi_epi16(low, zero));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n + 8), _mm_unpacklo_epi16(upper, zero));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n + 12), _mm_unpackhi_epi16(upper, zero));
        }
        const std::size_t ascii = high == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(high));
        i += ascii;
        n += ascii;
        if (high != 0) break;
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

// A fresh str this large is asked to be backed by huge pages, where the
// kernel gives them on request: its text is written once, front to back, and
// small pages would each fault in on their own (25,600 for 100 MB).
constexpr std::size_t kHugePageTextBytes = std::size_t{16} << 20;
constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;

void advise_huge_pages(PyObject* str, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes < kHugePageTextBytes) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(PyUnicode_DATA(str));
  const std::uintptr_t first = (begin + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePageBytes - 1);
  // Only advice: where it is refused the small pages serve as before.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)str;
  (void)bytes;
#endif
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
      advise_huge_pages(fresh, capacity * static_cast<std::size_t>(PyUnicode_KIND(fresh)));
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

PyModuleDef kModule = module_definition<kFunctions>("_scrivex");

}  // namespace

PyMODINIT_FUNC PyInit__scrivex() {
  return PyModuleDef_Init(&kModule);
}
