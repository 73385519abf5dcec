// Builds the Python objects of a document by walking the IR's JSON form
// (core/ir/json_shape.hpp) with a writer that makes objects instead of text:
// objects become dicts with their keys in the same order, arrays lists,
// strings str, integers int, booleans bool, null None, and a 32-bit float
// the double its shortest spelling reads back as, so the result equals
// json.loads of the text exactly.
#include "python/document_objects.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/ir/json_shape.hpp"
#include "core/util/json.hpp"
#include "python/binding.hpp"

namespace scrivex_python {
namespace {

namespace ir = scrivex_core::ir;

// Every key of the JSON form is a string literal of the program, so its
// address names it: the str of each is made and interned once per process,
// then found by that address. Runs only with the interpreter lock held.
class KeyCache {
 public:
  PyObject* get(std::string_view name) {
    const auto address = reinterpret_cast<std::uintptr_t>(name.data());
    std::size_t slot = (address >> 3) % kSlots;
    for (std::size_t probe = 0; probe < kSlots; ++probe, slot = (slot + 1) % kSlots) {
      Entry& entry = entries_[slot];
      if (entry.address == address && entry.size == name.size()) return entry.key;
      if (entry.key == nullptr) return fill(entry, address, name);
    }
    // Full (more literals than slots, which the form never has): not cached.
    return make(name);
  }

 private:
  struct Entry {
    std::uintptr_t address = 0;
    std::size_t size = 0;
    PyObject* key = nullptr;
  };
  // Over twice the keys of the JSON form.
  static constexpr std::size_t kSlots = 128;

  static PyObject* make(std::string_view name) {
    PyObject* key = PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
    if (key == nullptr) throw PythonErrorSet{};
    PyUnicode_InternInPlace(&key);
    return key;
  }

  PyObject* fill(Entry& entry, std::uintptr_t address, std::string_view name) {
    entry.key = make(name);  // kept for the life of the process
    entry.address = address;
    entry.size = name.size();
    return entry.key;
  }

  std::array<Entry, kSlots> entries_{};
};

KeyCache& key_cache() {
  static KeyCache cache;
  return cache;
}

// The writer json_shape walks: each value is attached to the innermost open
// container as soon as it is made, so the root owns everything built and one
// reference frees it all on an error.
class ObjectBuilder {
 public:
  ObjectBuilder() = default;
  ObjectBuilder(const ObjectBuilder&) = delete;
  ObjectBuilder& operator=(const ObjectBuilder&) = delete;
  ~ObjectBuilder() { Py_XDECREF(root_); }

  void begin_object() { open(PyDict_New()); }
  void end_object() { open_.pop_back(); }
  void begin_array() { open(PyList_New(0)); }
  void end_array() { open_.pop_back(); }
  void plain_key(std::string_view name) { key_ = key_cache().get(name); }
  void float32_member(std::string_view name, float value) {
    plain_key(name);
    float32(value);
  }
  void string(std::string_view text) {
    add(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr));
  }
  void boolean(bool value) { add(PyBool_FromLong(value ? 1 : 0)); }
  void null() {
    Py_INCREF(Py_None);
    add(Py_None);
  }
  void unsigned_integer(std::uint64_t value) { add(PyLong_FromUnsignedLongLong(value)); }
  void signed_integer(std::int64_t value) { add(PyLong_FromLongLong(value)); }
  void float32(float value) {
    if (!std::isfinite(value)) {
      null();
      return;
    }
    add(PyFloat_FromDouble(scrivex_core::util::json::float32_json_value(value)));
  }

  // The finished root, handed over.
  PyObject* release() {
    PyObject* root = root_;
    root_ = nullptr;
    return root;
  }

 private:
  // Attaches a new reference (nullptr: a Python error is set) and gives it up.
  PyObject* add(PyObject* value) {
    if (value == nullptr) throw PythonErrorSet{};
    if (open_.empty()) {
      root_ = value;
      return value;
    }
    PyObject* container = open_.back();
    const int status =
        PyDict_CheckExact(container) ? PyDict_SetItem(container, key_, value) : PyList_Append(container, value);
    Py_DECREF(value);
    if (status < 0) throw PythonErrorSet{};
    return value;
  }

  void open(PyObject* container) { open_.push_back(add(container)); }

  PyObject* root_ = nullptr;
  // Borrowed: each is owned by its parent or is the root.
  std::vector<PyObject*> open_;
  PyObject* key_ = nullptr;
};

}  // namespace

PyObject* document_objects(ir::Document&& document) {
  ObjectBuilder builder;
  try {
    ir::json_shape::write_document_with(builder, document, [&] {
      for (ir::Page& page : document.pages) {
        ir::json_shape::write_page(builder, page);
        page = ir::Page{};
      }
    });
  } catch (const PythonErrorSet&) {
    return nullptr;
  }
  return builder.release();
}

}  // namespace scrivex_python
