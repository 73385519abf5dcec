// What both extension modules share at the boundary: errors raised from the
// core's messages, arguments bound by position or keyword and converted to
// UTF-8 text, and entry points that let no C++ exception reach the interpreter.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/scrivex.hpp"

namespace scrivex_python {

using scrivex_core::ApiError;

// ---------------------------------------------------------------------------
// Errors

// Sets RuntimeError carrying message and returns nullptr for the caller to pass on.
// Bytes that are not UTF-8 are replaced, so any message still becomes a RuntimeError.
inline PyObject* map_runtime_error(std::string_view message) {
  PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace");
  if (text != nullptr) {
    PyErr_SetObject(PyExc_RuntimeError, text);
    Py_DECREF(text);
  }
  return nullptr;
}

// Sets RuntimeError carrying the core error's display text.
inline PyObject* map_error(const ApiError& error) {
  return map_runtime_error(error.display());
}

// Thrown through the core by a builder of Python objects once a Python error
// is set, and caught where the module function returns.
struct PythonErrorSet {};

// ---------------------------------------------------------------------------
// Argument binding

// One parameter of a module function: its keyword name and whether the caller must
// give it. An optional parameter that was not given binds as nullptr.
struct Parameter {
  const char* name;
  bool required;
};

// The index of the parameter named by keyword, or nothing if no parameter has that name.
inline std::optional<std::size_t> parameter_index(std::span<const Parameter> parameters, PyObject* keyword) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (PyUnicode_CompareWithASCIIString(keyword, parameters[i].name) == 0) return i;
  }
  return std::nullopt;
}

// Binds vectorcall arguments (nargs positional ones, then one value per name in
// kwnames) to parameters; bound must hold parameters.size() nullptr entries on entry.
// Returns false with TypeError set for a surplus, unknown, repeated or missing argument.
inline bool bind_arguments(const char* function, std::span<const Parameter> parameters, PyObject* const* args,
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
inline bool utf8_of(PyObject* str, std::string_view& text) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(str, &size);
  if (data == nullptr) return false;
  text = std::string_view(data, static_cast<std::size_t>(size));
  return true;
}

inline bool str_argument(const char* function, const char* name, PyObject* object, std::string_view& text) {
  if (!PyUnicode_Check(object)) {
    PyErr_Format(PyExc_TypeError, "%s() argument '%s' must be str, not %s", function, name,
                 Py_TYPE(object)->tp_name);
    return false;
  }
  return utf8_of(object, text);
}

// A str or None; None and an omitted argument (nullptr) both give nothing.
inline bool optional_str_argument(const char* function, const char* name, PyObject* object,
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

// ---------------------------------------------------------------------------
// The boundary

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

// ---------------------------------------------------------------------------
// The module

// Adds __version__ first and the functions after it, in table order; functions
// listed in m_methods instead would be added before any exec slot runs.
template <PyMethodDef* Functions>
int exec_module(PyObject* module) {
  if (PyModule_AddStringConstant(module, "__version__", scrivex_core::kVersion) < 0) return -1;
  return PyModule_AddFunctions(module, Functions);
}

template <PyMethodDef* Functions>
inline PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_module<Functions>)},
    {0, nullptr},
};

// The definition of a module of `Functions` named `name`. The module keeps no
// state of its own (m_size 0), so this record is its only static object.
template <PyMethodDef* Functions>
PyModuleDef module_definition(const char* name) {
  return {
      PyModuleDef_HEAD_INIT,
      name,
      nullptr,                   // m_doc
      0,                         // m_size
      nullptr,                   // m_methods: added by exec_module
      module_slots<Functions>,   // m_slots
      nullptr,                   // m_traverse
      nullptr,                   // m_clear
      nullptr,                   // m_free
  };
}

}  // namespace scrivex_python
