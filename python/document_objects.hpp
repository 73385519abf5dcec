// A document model as the Python objects json.loads makes of its IR JSON.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "core/ir/document.hpp"

namespace scrivex_python {

// The document as a new dict, or nullptr with a Python error set. Each page's
// model is freed once its objects are built. Needs the interpreter lock.
PyObject* document_objects(scrivex_core::ir::Document&& document);

}  // namespace scrivex_python
