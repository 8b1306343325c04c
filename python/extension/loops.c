/*
 * zqwformatting._loops: the loops of Plugin.format_column and
 * Plugin.format_many in compiled code.
 *
 * The module never loads a library of its own: a Binding holds the addresses
 * of FunctionCall and FreeData that the package resolved with ctypes in the
 * plug-in it loaded, so hosts and analysts keep one plug-in. Every failure is
 * described to a Python callback, which builds the package's exception: the
 * messages and the exception classes live in Python only.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

typedef int32_t (*FunctionCallFn)(const char*, const char*, char**, int32_t*);
typedef void (*FreeDataFn)(char**);

/* What the failure callback is told went wrong with a value. */
enum FailureKind {
  FAILURE_ANSWER = 0,    /* the plug-in's Status and ErrorCode */
  FAILURE_NOT_TEXT = 1,  /* neither str nor bytes, nor missing */
  FAILURE_NUL = 2,       /* a NUL inside the text */
  FAILURE_NOT_ASCII = 3, /* a str with a character beyond ASCII */
  FAILURE_CLOSED = 4     /* the plug-in was closed */
};

/* Values converted between two turns of the interpreter lock. */
enum { CHUNK = 2048 };

typedef struct {
  PyObject ob_base;
  FunctionCallFn function_call;
  FreeDataFn free_data;
  int closed;
} Binding;

/* How one call converts: the identifier, what to do with refusals and
 * missing values, how to decode, whom to tell of a failure. */
typedef struct {
  const char* function_id;
  int coerce;
  PyObject* missing_marker;  /* what a missing or coerced value becomes */
  PyObject* missing_objects; /* tuple: objects that count as missing */
  int32_t refusals[8];       /* the ErrorCodes of Status 2 that refuse a value */
  Py_ssize_t refusal_count;
  const char* encoding; /* NULL: the output's bytes */
  PyObject* fail;       /* fail(position, value, kind, status, error_code) -> exception */
} Job;

static PyObject* raise_failure(const Job* job, Py_ssize_t position, PyObject* value, int kind,
                               int32_t status, int32_t error_code) {
  PyObject* error = PyObject_CallFunction(job->fail, "nOiii", position, value, kind, (int)status,
                                          (int)error_code);
  if (error != NULL) {
    PyErr_SetObject((PyObject*)Py_TYPE(error), error);
    Py_DECREF(error);
  }
  return NULL;
}

static int is_missing(const Job* job, PyObject* item) {
  if (item == Py_None) return 1;
  if (PyFloat_Check(item) && isnan(PyFloat_AS_DOUBLE(item))) return 1;
  Py_ssize_t count = PyTuple_GET_SIZE(job->missing_objects);
  for (Py_ssize_t i = 0; i < count; ++i) {
    if (item == PyTuple_GET_ITEM(job->missing_objects, i)) return 1;
  }
  return 0;
}

/* The bytes the plug-in receives for `item`; *text stays NULL for a missing
 * value. Returns a FailureKind other than FAILURE_ANSWER for a value that
 * cannot be passed, FAILURE_ANSWER otherwise. */
static int input_text(const Job* job, PyObject* item, const char** text) {
  const char* data;
  Py_ssize_t length;
  *text = NULL;
  if (PyUnicode_Check(item)) {
    if (PyUnicode_READY(item) < 0) return -1;
    if (!PyUnicode_IS_ASCII(item)) return FAILURE_NOT_ASCII;
    data = (const char*)PyUnicode_DATA(item);
    length = PyUnicode_GET_LENGTH(item);
  } else if (PyBytes_Check(item)) {
    data = PyBytes_AS_STRING(item);
    length = PyBytes_GET_SIZE(item);
  } else if (is_missing(job, item)) {
    return FAILURE_ANSWER;
  } else {
    return FAILURE_NOT_TEXT;
  }
  /* The plug-in reads up to the first NUL: a NUL inside would cut the text. */
  if (memchr(data, 0, (size_t)length) != NULL) return FAILURE_NUL;
  *text = data;
  return FAILURE_ANSWER;
}

static int is_refusal(const Job* job, int32_t status, int32_t error_code) {
  if (status != 2) return 0;
  for (Py_ssize_t i = 0; i < job->refusal_count; ++i) {
    if (job->refusals[i] == error_code) return 1;
  }
  return 0;
}

/* A new object for an output of `length` bytes; `ascii` when no byte is
 * above 0x7F, which needs no decoder. */
static PyObject* output_object(const Job* job, const char* output, size_t length, int ascii) {
  if (job->encoding == NULL) return PyBytes_FromStringAndSize(output, (Py_ssize_t)length);
  if (ascii) {
    PyObject* text = PyUnicode_New((Py_ssize_t)length, 127);
    if (text != NULL) memcpy(PyUnicode_DATA(text), output, length);
    return text;
  }
  return PyUnicode_Decode(output, (Py_ssize_t)length, job->encoding, "strict");
}

static int output_is_ascii(const char* output, size_t length) {
  unsigned char any = 0;
  for (size_t i = 0; i < length; ++i) any |= (unsigned char)output[i];
  return any < 0x80;
}

/* Status of a value whose output did not fit in memory once copied. */
enum { STATUS_NO_MEMORY = -1 };

/* One chunk's inputs, the plug-in's answers and copies of their outputs,
 * end to end in `text`. Each output goes back to the plug-in as soon as it is
 * copied: the block it freed is the one its next call takes, where handing
 * back a whole chunk at once costs the allocator four times the work. */
typedef struct {
  const char* input[CHUNK];
  int32_t status[CHUNK];
  int32_t error_code[CHUNK];
  size_t offset[CHUNK];
  size_t length[CHUNK];
  unsigned char ascii[CHUNK];
  char* text;
  size_t capacity;
} Chunk;

/* Room for `length` more bytes at `used`; 0 when memory ran out. */
static int make_room(Chunk* chunk, size_t used, size_t length) {
  if (used + length <= chunk->capacity) return 1;
  size_t capacity = chunk->capacity * 2 > used + length ? chunk->capacity * 2 : used + length;
  char* text = PyMem_RawRealloc(chunk->text, capacity);
  if (text == NULL) return 0;
  chunk->text = text;
  chunk->capacity = capacity;
  return 1;
}

/* The plug-in's work on a chunk, which needs no interpreter lock. */
static void call_plugin(const Binding* binding, const Job* job, Chunk* chunk, Py_ssize_t count) {
  size_t used = 0;
  for (Py_ssize_t i = 0; i < count; ++i) {
    if (chunk->input[i] == NULL) continue;
    char* output = NULL;
    chunk->status[i] =
        binding->function_call(job->function_id, chunk->input[i], &output, &chunk->error_code[i]);
    if (output == NULL) continue;
    size_t length = strlen(output);
    if (make_room(chunk, used, length)) {
      memcpy(chunk->text + used, output, length);
      chunk->offset[i] = used;
      chunk->length[i] = length;
      chunk->ascii[i] = (unsigned char)output_is_ascii(output, length);
      used += length;
    } else {
      chunk->status[i] = STATUS_NO_MEMORY;
    }
    binding->free_data(&output);
  }
}

/* Puts the results of a chunk at `first` in `results`. Returns the position
 * within the chunk of the first failure, or -1 when there is none. */
static Py_ssize_t store_results(const Job* job, const Chunk* chunk, Py_ssize_t count,
                                PyObject* results, Py_ssize_t first) {
  for (Py_ssize_t i = 0; i < count; ++i) {
    PyObject* result;
    if (chunk->input[i] == NULL) {
      result = Py_NewRef(job->missing_marker);
    } else if (chunk->status[i] == 0 && chunk->length[i] != (size_t)-1) {
      result =
          output_object(job, chunk->text + chunk->offset[i], chunk->length[i], chunk->ascii[i]);
      if (result == NULL) return i;
    } else if (chunk->status[i] == STATUS_NO_MEMORY) {
      PyErr_NoMemory();
      return i;
    } else if (job->coerce && is_refusal(job, chunk->status[i], chunk->error_code[i])) {
      result = Py_NewRef(job->missing_marker);
    } else {
      return i;
    }
    PyObject* before = PyList_GET_ITEM(results, first + i);
    PyList_SET_ITEM(results, first + i, result);
    Py_XDECREF(before);
  }
  return -1;
}

static int read_job(Job* job, PyObject* function_id, int coerce, PyObject* missing_marker,
                    PyObject* missing_objects, PyObject* refusals, PyObject* encoding,
                    PyObject* fail) {
  if (!PyBytes_Check(function_id) || !PyTuple_Check(missing_objects) || !PyTuple_Check(refusals) ||
      !PyCallable_Check(fail) || (encoding != Py_None && !PyUnicode_Check(encoding))) {
    PyErr_SetString(PyExc_TypeError, "zqwformatting._loops: arguments of the wrong type");
    return -1;
  }
  job->function_id = PyBytes_AS_STRING(function_id);
  job->coerce = coerce;
  job->missing_marker = missing_marker;
  job->missing_objects = missing_objects;
  job->refusal_count = PyTuple_GET_SIZE(refusals);
  if (job->refusal_count > (Py_ssize_t)(sizeof job->refusals / sizeof job->refusals[0])) {
    PyErr_SetString(PyExc_ValueError, "zqwformatting._loops: too many refusal codes");
    return -1;
  }
  for (Py_ssize_t i = 0; i < job->refusal_count; ++i) {
    long code = PyLong_AsLong(PyTuple_GET_ITEM(refusals, i));
    if (code == -1 && PyErr_Occurred()) return -1;
    job->refusals[i] = (int32_t)code;
  }
  job->encoding = encoding == Py_None ? NULL : PyUnicode_AsUTF8(encoding);
  if (encoding != Py_None && job->encoding == NULL) return -1;
  job->fail = fail;
  return 0;
}

/* Converts values[start:stop] of a list that no one else holds into
 * results[start:stop], a chunk at a time, the interpreter lock released
 * while the plug-in works on each chunk. */
static PyObject* convert_range(Binding* binding, const Job* job, PyObject* values, Py_ssize_t start,
                               Py_ssize_t stop, PyObject* results) {
  Chunk* chunk = PyMem_Malloc(sizeof *chunk);
  if (chunk == NULL) return PyErr_NoMemory();
  chunk->text = NULL;
  chunk->capacity = 0;
  PyObject* done = Py_None;
  for (Py_ssize_t first = start; first < stop && done == Py_None; first += CHUNK) {
    Py_ssize_t count = stop - first < CHUNK ? stop - first : CHUNK;
    /* A value that cannot be passed ends the chunk before it; the values
     * ahead of it are converted first, since one of them may fail first. */
    int kind = FAILURE_ANSWER;
    Py_ssize_t passed = 0;
    for (; passed < count; ++passed) {
      PyObject* item = PyList_GET_ITEM(values, first + passed);
      kind = input_text(job, item, &chunk->input[passed]);
      if (kind != FAILURE_ANSWER) break;
      /* Set apart from an output of 0 bytes: a success without a text. */
      chunk->length[passed] = (size_t)-1;
    }
    if (kind < 0) {
      done = NULL;
      break;
    }
    PyThreadState* state = PyEval_SaveThread();
    call_plugin(binding, job, chunk, passed);
    PyEval_RestoreThread(state);
    Py_ssize_t failed = store_results(job, chunk, passed, results, first);
    if (PyErr_Occurred()) {
      done = NULL; /* a decoding error, or memory */
    } else if (failed >= 0 || kind != FAILURE_ANSWER) {
      Py_ssize_t position = first + (failed >= 0 ? failed : passed);
      done = raise_failure(
          job, position, PyList_GET_ITEM(values, position), failed >= 0 ? FAILURE_ANSWER : kind,
          failed >= 0 ? chunk->status[failed] : 0, failed >= 0 ? chunk->error_code[failed] : 0);
    }
  }
  PyMem_RawFree(chunk->text);
  PyMem_Free(chunk);
  return Py_XNewRef(done);
}

static PyObject* Binding_convert(Binding* binding, PyObject* arguments) {
  PyObject *function_id, *values, *results, *missing_marker, *missing_objects, *refusals, *encoding,
      *fail;
  Py_ssize_t start, stop;
  int coerce;
  if (!PyArg_ParseTuple(arguments, "OO!nnO!pOOOOO", &function_id, &PyList_Type, &values, &start,
                        &stop, &PyList_Type, &results, &coerce, &missing_marker, &missing_objects,
                        &refusals, &encoding, &fail)) {
    return NULL;
  }
  if (start < 0 || stop < start || stop > PyList_GET_SIZE(values) ||
      PyList_GET_SIZE(results) != PyList_GET_SIZE(values)) {
    PyErr_SetString(PyExc_IndexError, "zqwformatting._loops: range outside the column");
    return NULL;
  }
  Job job;
  if (read_job(&job, function_id, coerce, missing_marker, missing_objects, refusals, encoding,
               fail) < 0) {
    return NULL;
  }
  if (binding->closed) return raise_failure(&job, start, Py_None, FAILURE_CLOSED, 0, 0);
  /* The list of values is the package's own copy: its items stay alive and
   * in place while the lock is released. */
  Py_INCREF(values);
  Py_INCREF(results);
  PyObject* done = convert_range(binding, &job, values, start, stop, results);
  Py_DECREF(results);
  Py_DECREF(values);
  return done;
}

/* format_many's iterator: one value at a time, as it is asked for, with the
 * interpreter lock held throughout the call, so that close() (which takes
 * the lock) never unloads the plug-in under one. */
typedef struct {
  PyObject ob_base;
  Binding* binding;
  PyObject* source;
  PyObject* keep; /* the objects that `job` points into */
  Job job;
  Py_ssize_t position;
} Many;

static PyObject* Many_next(Many* many) {
  if (many->source == NULL) return NULL;
  PyObject* item = PyIter_Next(many->source);
  if (item == NULL) {
    Py_CLEAR(many->source);
    return NULL;
  }
  Py_ssize_t position = many->position++;
  const char* text;
  PyObject* result = NULL;
  int kind = many->binding->closed ? FAILURE_CLOSED : input_text(&many->job, item, &text);
  if (kind == FAILURE_ANSWER && text == NULL) {
    result = Py_NewRef(many->job.missing_marker);
  } else if (kind == FAILURE_ANSWER) {
    char* output = NULL;
    int32_t error_code = 0;
    int32_t status =
        many->binding->function_call(many->job.function_id, text, &output, &error_code);
    if (status == 0 && output != NULL) {
      size_t length = strlen(output);
      result = output_object(&many->job, output, length, output_is_ascii(output, length));
      many->binding->free_data(&output);
    } else if (many->job.coerce && is_refusal(&many->job, status, error_code)) {
      result = Py_NewRef(many->job.missing_marker);
    } else {
      raise_failure(&many->job, position, item, FAILURE_ANSWER, status, error_code);
    }
  } else if (kind > 0) {
    raise_failure(&many->job, position, item, kind, 0, 0);
  }
  Py_DECREF(item);
  /* The first failure ends the iterator, as a generator's exception does. */
  if (result == NULL) Py_CLEAR(many->source);
  return result;
}

static void Many_dealloc(Many* many) {
  PyObject_GC_UnTrack(many);
  Py_CLEAR(many->source);
  Py_CLEAR(many->keep);
  Py_CLEAR(many->binding);
  PyObject_GC_Del(many);
}

static int Many_traverse(Many* many, visitproc visit, void* arg) {
  Py_VISIT(many->source);
  Py_VISIT(many->keep);
  Py_VISIT(many->binding);
  return 0;
}

static PyTypeObject ManyType = {
    PyVarObject_HEAD_INIT(NULL, 0).tp_name = "zqwformatting._loops.Many",
    .tp_basicsize = sizeof(Many),
    .tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC,
    .tp_doc = "The outputs of format_many, converted as they are read.",
    .tp_dealloc = (destructor)Many_dealloc,
    .tp_traverse = (traverseproc)Many_traverse,
    .tp_iter = PyObject_SelfIter,
    .tp_iternext = (iternextfunc)Many_next,
};

static PyObject* Binding_many(Binding* binding, PyObject* arguments) {
  PyObject *function_id, *values, *missing_marker, *missing_objects, *refusals, *encoding, *fail;
  int coerce;
  if (!PyArg_ParseTuple(arguments, "OOpOOOOO", &function_id, &values, &coerce, &missing_marker,
                        &missing_objects, &refusals, &encoding, &fail)) {
    return NULL;
  }
  PyObject* source = PyObject_GetIter(values);
  if (source == NULL) return NULL;
  PyObject* keep =
      PyTuple_Pack(6, function_id, missing_marker, missing_objects, refusals, encoding, fail);
  Many* many = keep == NULL ? NULL : PyObject_GC_New(Many, &ManyType);
  if (many == NULL) {
    Py_XDECREF(keep);
    Py_DECREF(source);
    return NULL;
  }
  many->binding = (Binding*)Py_NewRef((PyObject*)binding);
  many->source = source;
  many->keep = keep;
  many->position = 0;
  PyObject_GC_Track(many);
  if (read_job(&many->job, function_id, coerce, missing_marker, missing_objects, refusals, encoding,
               fail) < 0) {
    Py_DECREF(many);
    return NULL;
  }
  return (PyObject*)many;
}

static PyObject* Binding_close(Binding* binding, PyObject* unused) {
  (void)unused;
  binding->closed = 1;
  Py_RETURN_NONE;
}

static int Binding_init(Binding* binding, PyObject* arguments, PyObject* keywords) {
  static char* names[] = {"function_call", "free_data", NULL};
  PyObject *function_call, *free_data;
  if (!PyArg_ParseTupleAndKeywords(arguments, keywords, "O!O!", names, &PyLong_Type, &function_call,
                                   &PyLong_Type, &free_data)) {
    return -1;
  }
  void* call_address = PyLong_AsVoidPtr(function_call);
  void* free_address = PyLong_AsVoidPtr(free_data);
  if (PyErr_Occurred()) return -1;
  if (call_address == NULL || free_address == NULL) {
    PyErr_SetString(PyExc_ValueError, "Binding: a null address");
    return -1;
  }
  /* The addresses come from ctypes, which resolved them as functions of the
   * loaded plug-in: converting them back to function pointers is what
   * dlsym's own users do. */
  binding->function_call = (FunctionCallFn)(uintptr_t)call_address;
  binding->free_data = (FreeDataFn)(uintptr_t)free_address;
  binding->closed = 0;
  return 0;
}

static PyMethodDef Binding_methods[] = {
    {"convert", (PyCFunction)Binding_convert, METH_VARARGS,
     "convert(function_id, values, start, stop, results, coerce, missing_marker, "
     "missing_objects, refusals, encoding, fail): values[start:stop] into results[start:stop]."},
    {"many", (PyCFunction)Binding_many, METH_VARARGS,
     "many(function_id, values, coerce, missing_marker, missing_objects, refusals, encoding, "
     "fail): an iterator of the outputs, one call per value read."},
    {"close", (PyCFunction)Binding_close, METH_NOARGS,
     "Refuses every later call: the plug-in is about to be unloaded."},
    {NULL, NULL, 0, NULL},
};

static PyTypeObject BindingType = {
    PyVarObject_HEAD_INIT(NULL, 0).tp_name = "zqwformatting._loops.Binding",
    .tp_basicsize = sizeof(Binding),
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_doc = "FunctionCall and FreeData of a loaded plug-in, given by their addresses.",
    .tp_new = PyType_GenericNew,
    .tp_init = (initproc)Binding_init,
    .tp_methods = Binding_methods,
};

static struct PyModuleDef loops_module = {
    PyModuleDef_HEAD_INIT,
    .m_name = "zqwformatting._loops",
    .m_doc = "The compiled loops of format_column and format_many.",
    .m_size = -1,
};

PyMODINIT_FUNC PyInit__loops(void) {
  if (PyType_Ready(&BindingType) < 0 || PyType_Ready(&ManyType) < 0) return NULL;
  PyObject* module = PyModule_Create(&loops_module);
  if (module == NULL) return NULL;
  if (PyModule_AddObjectRef(module, "Binding", (PyObject*)&BindingType) < 0) {
    Py_DECREF(module);
    return NULL;
  }
  return module;
}
