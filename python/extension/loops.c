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
#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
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

/* Values are a few bytes long: a loop costs less than a library call. */
enum { SHORT_TEXT = 32 };

static int holds_nul(const char* data, size_t length) {
  if (length > SHORT_TEXT) return memchr(data, 0, length) != NULL;
  for (size_t i = 0; i < length; ++i) {
    if (data[i] == 0) return 1;
  }
  return 0;
}

static int same_bytes(const char* a, const char* b, size_t length) {
  if (length > SHORT_TEXT) return memcmp(a, b, length) == 0;
  for (size_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) return 0;
  }
  return 1;
}

/* The bytes the plug-in receives for `item`, and how many; *text stays NULL
 * for a missing value. Returns a FailureKind other than FAILURE_ANSWER for a
 * value that cannot be passed, FAILURE_ANSWER otherwise, or -1 with a Python
 * error set when a str cannot be read. */
static int input_text(const Job* job, PyObject* item, const char** text, size_t* size) {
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
  if (holds_nul(data, (size_t)length)) return FAILURE_NUL;
  *text = data;
  *size = (size_t)length;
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

/* One value converted with the interpreter lock held: its result, or NULL
 * with the failure raised. */
static PyObject* convert_one(const Binding* binding, const Job* job, PyObject* item,
                             Py_ssize_t position) {
  const char* text;
  size_t size;
  int kind = input_text(job, item, &text, &size);
  if (kind < 0) return NULL;
  if (kind != FAILURE_ANSWER) return raise_failure(job, position, item, kind, 0, 0);
  if (text == NULL) return Py_NewRef(job->missing_marker);
  char* output = NULL;
  int32_t error_code = 0;
  int32_t status = binding->function_call(job->function_id, text, &output, &error_code);
  PyObject* result;
  if (status == 0 && output != NULL) {
    size_t length = strlen(output);
    result = output_object(job, output, length, output_is_ascii(output, length));
  } else if (job->coerce && is_refusal(job, status, error_code)) {
    result = Py_NewRef(job->missing_marker);
  } else {
    result = raise_failure(job, position, item, FAILURE_ANSWER, status, error_code);
  }
  if (output != NULL) binding->free_data(&output);
  return result;
}

/* Whether an output's object holds its bytes as they are, so that the
 * bytes alone tell whether an object made earlier is equal to it. */
static int bytes_as_they_are(const Job* job, int ascii) {
  return job->encoding == NULL || ascii;
}

/* 64-bit FNV-1a. */
static uint64_t hash_of(const char* bytes, size_t length) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (size_t i = 0; i < length; ++i) hash = (hash ^ (unsigned char)bytes[i]) * 0x100000001b3u;
  return hash;
}

/* The objects made for a column's outputs, so that outputs of the same
 * bytes share one, as pandas' CSV reader shares equal texts: a column of
 * logged values holds few distinct ones, and every new object costs the
 * thread holding the interpreter lock an allocation and fresh memory.
 *
 * The converting threads look their outputs up and store the objects they
 * find themselves, leaving only new outputs to the thread holding the lock.
 * That thread alone adds objects, each published by its slot's `object` once
 * the slot is written; no slot changes afterwards, and the table holds a
 * reference to each object until the column ends. What a converting thread
 * stores is counted in its own Borrowed and added to the objects' reference
 * counts once the threads are done (settle_borrowed): no thread writes to an
 * object that another one reads while the column converts. Until then
 * nothing but the results list, which Python code cannot reach, holds those
 * references. Open addressing, at most half full. */
enum { SHARED_MOST = 1 << 16 };

typedef struct {
  uint64_t hash;
  _Atomic(PyObject*) object;
} SharedSlot;

typedef struct {
  /* Read by the converting threads. */
  SharedSlot* slots; /* NULL: every output gets an object of its own */
  size_t mask;
  atomic_int looked_up; /* whether outputs are still looked for */
  /* The lock holder's alone, on a line of the cache of their own. */
  _Alignas(64) size_t used;
  int was_full; /* when the chunk in hand began */
} SharedOutputs;

/* A table for a column of `count` values; without one if memory is short,
 * or where a thread's counts (Borrowed) could overflow. */
static void init_shared_outputs(SharedOutputs* shared, Py_ssize_t count) {
  size_t most = count < SHARED_MOST ? (size_t)count : SHARED_MOST;
  size_t capacity = 16;
  while (capacity < 2 * most) capacity *= 2;
  shared->slots =
      (uint64_t)count <= UINT32_MAX ? PyMem_RawCalloc(capacity, sizeof(SharedSlot)) : NULL;
  shared->mask = capacity - 1;
  shared->used = 0;
  atomic_init(&shared->looked_up, shared->slots != NULL);
  shared->was_full = 0;
}

/* Drops the table's references, once every result has its own. */
static void release_shared_outputs(SharedOutputs* shared) {
  for (size_t i = 0; shared->slots != NULL && i <= shared->mask; ++i) {
    Py_XDECREF(atomic_load_explicit(&shared->slots[i].object, memory_order_relaxed));
  }
  PyMem_RawFree(shared->slots);
  shared->slots = NULL;
}

static int is_full(const SharedOutputs* shared) {
  return shared->used >= (shared->mask + 1) / 2;
}

/* Outputs that mostly differ fill the table, then pay for lookups that find
 * nothing: after a chunk that met a full table and in which few of the
 * `count` outputs found an object, none is looked for. */
static void share_while_worth_it(SharedOutputs* shared, Py_ssize_t found, Py_ssize_t count) {
  int looked_up = atomic_load_explicit(&shared->looked_up, memory_order_relaxed);
  if (looked_up && shared->was_full && found < count / 4) {
    looked_up = 0;
    atomic_store_explicit(&shared->looked_up, 0, memory_order_relaxed);
  }
  shared->was_full = looked_up && is_full(shared);
}

static int holds_bytes(PyObject* object, const char* bytes, size_t length) {
  if (PyBytes_CheckExact(object)) {
    return (size_t)PyBytes_GET_SIZE(object) == length &&
           same_bytes(PyBytes_AS_STRING(object), bytes, length);
  }
  return (size_t)PyUnicode_GET_LENGTH(object) == length &&
         same_bytes(PyUnicode_DATA(object), bytes, length);
}

/* The object made for these bytes, or NULL; *slot: its slot, or the empty
 * one where it would go. Safe on any thread: a slot whose object is not yet
 * published reads as empty (and the object read is the one compared: the
 * slot may be filled meanwhile). */
static PyObject* shared_object(const SharedOutputs* shared, uint64_t hash, const char* bytes,
                               size_t length, size_t* slot) {
  for (size_t i = (size_t)hash;; ++i) {
    *slot = i & shared->mask;
    PyObject* object = atomic_load_explicit(&shared->slots[*slot].object, memory_order_acquire);
    if (object == NULL) return NULL;
    if (shared->slots[*slot].hash == hash && holds_bytes(object, bytes, length)) return object;
  }
}

/* The references one converting thread stored without adding them to the
 * objects: per slot of the table, and of the missing marker. */
typedef struct {
  uint32_t* uses; /* NULL: the thread looks nothing up */
  Py_ssize_t missing;
} Borrowed;

static int init_borrowed(Borrowed* borrowed, const SharedOutputs* shared) {
  borrowed->missing = 0;
  borrowed->uses =
      shared->slots == NULL ? NULL : PyMem_RawCalloc(shared->mask + 1, sizeof(uint32_t));
  return shared->slots == NULL || borrowed->uses != NULL ? 0 : -1;
}

/* Adds `count` references to `object` at once. The reference count is set
 * through the C API's own Py_SET_REFCNT, which leaves an immortal object as
 * it is. */
static void add_references(PyObject* object, Py_ssize_t count) {
  if (count > 0) Py_SET_REFCNT(object, Py_REFCNT(object) + count);
}

/* Adds what the converting threads stored to the objects' reference counts,
 * and frees their counts. */
static void settle_borrowed(const Job* job, const SharedOutputs* shared, Borrowed* borrowed,
                            Py_ssize_t threads) {
  for (size_t slot = 0; shared->slots != NULL && slot <= shared->mask; ++slot) {
    PyObject* object = atomic_load_explicit(&shared->slots[slot].object, memory_order_relaxed);
    if (object == NULL) continue;
    Py_ssize_t uses = 0;
    for (Py_ssize_t t = 0; t < threads; ++t) uses += borrowed[t].uses ? borrowed[t].uses[slot] : 0;
    add_references(object, uses);
  }
  for (Py_ssize_t t = 0; t < threads; ++t) {
    add_references(job->missing_marker, borrowed[t].missing);
    PyMem_RawFree(borrowed[t].uses);
    borrowed[t].uses = NULL;
  }
}

/* A new reference to the object for an output that no converting thread
 * found in the table: one made since, a new one kept in the table while
 * there is room, or a new one of its own. */
static PyObject* shared_output_object(const Job* job, SharedOutputs* shared, const char* output,
                                      size_t length, int ascii, uint64_t hash) {
  if (!atomic_load_explicit(&shared->looked_up, memory_order_relaxed) ||
      !bytes_as_they_are(job, ascii)) {
    return output_object(job, output, length, ascii);
  }
  size_t slot;
  PyObject* made = shared_object(shared, hash, output, length, &slot);
  if (made != NULL) return Py_NewRef(made);
  PyObject* object = output_object(job, output, length, ascii);
  if (object == NULL || is_full(shared)) return object;
  shared->slots[slot].hash = hash;
  atomic_store_explicit(&shared->slots[slot].object, Py_NewRef(object), memory_order_release);
  ++shared->used;
  return object;
}

/* Bytes end to end. */
typedef struct {
  char* bytes;
  size_t capacity;
} Buffer;

/* Room for `length` more bytes at `used`; 0 when memory ran out. */
static int make_room(Buffer* buffer, size_t used, size_t length) {
  if (used + length <= buffer->capacity) return 1;
  size_t capacity = buffer->capacity * 2 > used + length ? buffer->capacity * 2 : used + length;
  char* bytes = PyMem_RawRealloc(buffer->bytes, capacity);
  if (bytes == NULL) return 0;
  buffer->bytes = bytes;
  buffer->capacity = capacity;
  return 1;
}

/* What the converting thread left the lock holder to do for a value. */
enum Outcome {
  OUTCOME_STORED,   /* in the list: an object of the table, or the missing marker */
  OUTCOME_NEW,      /* an output in `text` that no object holds yet */
  OUTCOME_FAILED,   /* an answer that fails the column: `status`, `error_code` */
  OUTCOME_NO_MEMORY /* an output that did not fit in memory once copied */
};

/* One chunk of a column: copies of its values' bytes, each ended by a NUL,
 * in `inputs`; for each value, what became of it, the plug-in's answer and a
 * copy of its output, end to end in `text`; and the positions of the values
 * left to the lock holder. Each output goes back to the plug-in as soon as it
 * is copied: the block it freed is the one its next call takes, where handing
 * back a whole chunk at once costs the allocator four times the work. */
typedef struct {
  Py_ssize_t first; /* the position in the column of the chunk's first value */
  Py_ssize_t count; /* the values taken, up to the first that cannot be passed */
  int kind;         /* why the value after them cannot be, or FAILURE_ANSWER */
  int done;         /* converted (under the pipeline's lock) */
  Py_ssize_t found; /* outputs stored from the table */
  Py_ssize_t pending_count;
  uint16_t pending[CHUNK];
  size_t input[CHUNK]; /* where a value's bytes are in `inputs`, or NO_INPUT */
  unsigned char outcome[CHUNK];
  unsigned char ascii[CHUNK];
  int32_t status[CHUNK];
  int32_t error_code[CHUNK];
  size_t offset[CHUNK];
  size_t length[CHUNK];
  uint64_t hash[CHUNK];
  Buffer inputs;
  Buffer text;
} Chunk;

/* Where a missing value's bytes are. */
static const size_t NO_INPUT = (size_t)-1;

/* Passes the chunk's values to the plug-in, and stores the missing marker
 * where it belongs. */
static void call_plugin(const Binding* binding, const Job* job, PyObject* results,
                        Borrowed* borrowed, Chunk* chunk) {
  PyObject** stored = &PyList_GET_ITEM(results, chunk->first);
  size_t used = 0;
  for (Py_ssize_t i = 0; i < chunk->count; ++i) {
    chunk->hash[i] = 0;
    if (chunk->input[i] == NO_INPUT) {
      chunk->outcome[i] = OUTCOME_STORED;
      stored[i] = job->missing_marker;
      ++borrowed->missing;
      continue;
    }
    char* output = NULL;
    int32_t status = binding->function_call(job->function_id, chunk->inputs.bytes + chunk->input[i],
                                            &output, &chunk->error_code[i]);
    chunk->status[i] = status;
    if (status == 0 && output != NULL) {
      size_t length = strlen(output);
      if (make_room(&chunk->text, used, length)) {
        memcpy(chunk->text.bytes + used, output, length);
        chunk->outcome[i] = OUTCOME_NEW;
        chunk->offset[i] = used;
        chunk->length[i] = length;
        chunk->ascii[i] = (unsigned char)output_is_ascii(output, length);
        chunk->hash[i] = hash_of(output, length);
        used += length;
      } else {
        chunk->outcome[i] = OUTCOME_NO_MEMORY;
      }
    } else if (job->coerce && is_refusal(job, status, chunk->error_code[i])) {
      chunk->outcome[i] = OUTCOME_STORED;
      stored[i] = job->missing_marker;
      ++borrowed->missing;
    } else {
      chunk->outcome[i] = OUTCOME_FAILED;
    }
    if (output != NULL) binding->free_data(&output);
  }
}

/* How many outputs ahead the table's slots, then the objects in them, are
 * fetched into the cache: every lookup would otherwise wait on two misses.
 * (Within the loop itself: a function of prefetches alone counts as one
 * without effect, and its calls are dropped.) */
enum { FETCH_AHEAD = 8 };

/* Whether the thread stored the table's object for the output `i`. */
static int stored_shared(const Job* job, const SharedOutputs* shared, PyObject** stored,
                         Borrowed* borrowed, Chunk* chunk, Py_ssize_t i) {
  if (!bytes_as_they_are(job, chunk->ascii[i])) return 0;
  size_t slot;
  PyObject* object = shared_object(shared, chunk->hash[i], chunk->text.bytes + chunk->offset[i],
                                   chunk->length[i], &slot);
  if (object == NULL) return 0;
  stored[i] = object;
  ++borrowed->uses[slot];
  return 1;
}

/* Stores the objects made earlier for a converted chunk's outputs, and
 * lists the values left to the lock holder. */
static void look_up_shared(const Job* job, const SharedOutputs* shared, PyObject* results,
                           Borrowed* borrowed, Chunk* chunk) {
  int looked_up =
      borrowed->uses != NULL && atomic_load_explicit(&shared->looked_up, memory_order_relaxed);
  PyObject** stored = &PyList_GET_ITEM(results, chunk->first);
  chunk->found = 0;
  chunk->pending_count = 0;
  for (Py_ssize_t i = 0; i < chunk->count; ++i) {
    if (looked_up && i + 2 * FETCH_AHEAD < chunk->count) {
      size_t far = chunk->hash[i + 2 * FETCH_AHEAD] & shared->mask;
      const SharedSlot* near = &shared->slots[chunk->hash[i + FETCH_AHEAD] & shared->mask];
      __builtin_prefetch(&shared->slots[far]);
      __builtin_prefetch(&borrowed->uses[far], 1);
      PyObject* object = atomic_load_explicit(&near->object, memory_order_relaxed);
      if (object != NULL) __builtin_prefetch(object);
    }
    if (chunk->outcome[i] == OUTCOME_STORED) continue;
    if (chunk->outcome[i] == OUTCOME_NEW && looked_up &&
        stored_shared(job, shared, stored, borrowed, chunk, i)) {
      chunk->outcome[i] = OUTCOME_STORED;
      ++chunk->found;
      continue;
    }
    chunk->pending[chunk->pending_count++] = (uint16_t)i;
  }
}

/* Everything of a chunk that needs no interpreter lock, on any thread: the
 * chunk holds copies of its values, and no one else touches the results
 * list's slots of this chunk (Python code cannot reach the list). */
static void convert_chunk(const Binding* binding, const Job* job, const SharedOutputs* shared,
                          PyObject* results, Borrowed* borrowed, Chunk* chunk) {
  call_plugin(binding, job, results, borrowed, chunk);
  look_up_shared(job, shared, results, borrowed, chunk);
}

/* Makes the results a converted chunk left to the lock holder. Returns the
 * position within the chunk of the first that failed, with the exception
 * set where it is not the plug-in's answer, or -1 when none did. */
static Py_ssize_t store_results(const Job* job, SharedOutputs* shared, const Chunk* chunk,
                                PyObject* results) {
  PyObject** stored = &PyList_GET_ITEM(results, chunk->first);
  for (Py_ssize_t k = 0; k < chunk->pending_count; ++k) {
    Py_ssize_t i = chunk->pending[k];
    PyObject* result;
    if (chunk->outcome[i] == OUTCOME_NEW) {
      result = shared_output_object(job, shared, chunk->text.bytes + chunk->offset[i],
                                    chunk->length[i], chunk->ascii[i], chunk->hash[i]);
    } else {
      if (chunk->outcome[i] == OUTCOME_NO_MEMORY) PyErr_NoMemory();
      return i;
    }
    if (result == NULL) return i;
    stored[i] = result;
  }
  return -1;
}

/* The value at `position` of the column, as it is now (None if the column
 * has shrunk since), for a failure's message. */
static PyObject* value_at(PyObject* values, Py_ssize_t position) {
  return position < PyList_GET_SIZE(values) ? PyList_GET_ITEM(values, position) : Py_None;
}

/* Stores a converted chunk's results. Returns -1 with the exception set at
 * the column's first failure, which may be in this chunk, or at a signal
 * (Ctrl-C) that Python's handler turned into one. */
static int finish_chunk(const Job* job, SharedOutputs* shared, const Chunk* chunk, PyObject* values,
                        PyObject* results) {
  Py_ssize_t failed = store_results(job, shared, chunk, results);
  share_while_worth_it(shared, chunk->found, chunk->count);
  if (PyErr_Occurred()) return -1; /* a decoding error, or memory */
  if (failed < 0 && chunk->kind == FAILURE_ANSWER) return PyErr_CheckSignals();
  Py_ssize_t position = chunk->first + (failed >= 0 ? failed : chunk->count);
  raise_failure(job, position, value_at(values, position),
                failed >= 0 ? FAILURE_ANSWER : chunk->kind, failed >= 0 ? chunk->status[failed] : 0,
                failed >= 0 ? chunk->error_code[failed] : 0);
  return -1;
}

/* Copies the bytes of the values of the chunk at `first` of a column of
 * `size`, up to the first that cannot be passed, whose reason goes in
 * chunk->kind: the values ahead of it are converted first, since one of them
 * may fail first. Python code may change the column while the lock is
 * released; the threads read only the copies. Returns -1 with a Python error
 * set when the column's size has changed, a str cannot be read, or memory
 * runs out. */
static int take_values(const Job* job, Chunk* chunk, PyObject* values, Py_ssize_t first,
                       Py_ssize_t size) {
  if (PyList_GET_SIZE(values) != size) {
    PyErr_SetString(PyExc_RuntimeError, "the column changed size while it was converted");
    return -1;
  }
  Py_ssize_t count = size - first < CHUNK ? size - first : CHUNK;
  PyObject** items = &PyList_GET_ITEM(values, first);
  size_t used = 0;
  int kind = FAILURE_ANSWER;
  Py_ssize_t i = 0;
  for (; i < count; ++i) {
    const char* text;
    size_t length;
    kind = input_text(job, items[i], &text, &length);
    if (kind < 0) return -1;
    if (kind != FAILURE_ANSWER) break;
    if (text == NULL) {
      chunk->input[i] = NO_INPUT;
      continue;
    }
    if (!make_room(&chunk->inputs, used, length + 1)) {
      PyErr_NoMemory();
      return -1;
    }
    memcpy(chunk->inputs.bytes + used, text, length);
    chunk->inputs.bytes[used + length] = '\0';
    chunk->input[i] = used;
    used += length + 1;
  }
  chunk->first = first;
  chunk->count = i;
  chunk->kind = kind;
  return 0;
}

static Chunk* new_chunk(void) {
  Chunk* chunk = PyMem_RawCalloc(1, sizeof *chunk);
  return chunk;
}

static void free_chunk(Chunk* chunk) {
  if (chunk == NULL) return;
  PyMem_RawFree(chunk->inputs.bytes);
  PyMem_RawFree(chunk->text.bytes);
  PyMem_RawFree(chunk);
}

/* One chunk after another in the calling thread, the interpreter lock
 * released while each is converted. */
static int convert_here(const Binding* binding, const Job* job, SharedOutputs* shared,
                        PyObject* values, PyObject* results) {
  Chunk* chunk = new_chunk();
  Borrowed borrowed;
  if (chunk == NULL || init_borrowed(&borrowed, shared) < 0) {
    free_chunk(chunk);
    PyErr_NoMemory();
    return -1;
  }
  int status = 0;
  Py_ssize_t size = PyList_GET_SIZE(results);
  for (Py_ssize_t first = 0; first < size && status == 0; first += CHUNK) {
    status = take_values(job, chunk, values, first, size);
    if (status < 0) break;
    PyThreadState* state = PyEval_SaveThread();
    convert_chunk(binding, job, shared, results, &borrowed, chunk);
    PyEval_RestoreThread(state);
    status = finish_chunk(job, shared, chunk, values, results);
  }
  settle_borrowed(job, shared, &borrowed, 1);
  free_chunk(chunk);
  return status;
}

/* Several threads converting chunks while the calling thread, which holds
 * the interpreter lock, hands the chunks out ahead of them and finishes each
 * converted one in the column's order. Making Python objects needs the
 * lock: the threads store only objects that exist, and leave the new ones to
 * it. */
typedef struct {
  const Binding* binding;
  const Job* job;
  const SharedOutputs* shared;
  PyObject* values;
  PyObject* results;
  Chunk** slots; /* chunk k of the column lies in slots[k % slot_count] */
  Py_ssize_t slot_count;
  pthread_mutex_t lock;
  pthread_cond_t work_ready; /* a chunk was handed out, or no more will be */
  pthread_cond_t chunk_done;
  Py_ssize_t prepared; /* chunks that may be converted */
  Py_ssize_t claimed;  /* of them, those a thread has taken */
  int no_more;         /* nothing more will be handed out */
} Pipeline;

/* A converting thread's own part. */
typedef struct {
  Pipeline* pipeline;
  Borrowed* borrowed;
  pthread_t thread;
} Worker;

static void* convert_claimed_chunks(void* argument) {
  Worker* worker = argument;
  Pipeline* pipeline = worker->pipeline;
  pthread_mutex_lock(&pipeline->lock);
  for (;;) {
    while (pipeline->claimed == pipeline->prepared && !pipeline->no_more) {
      pthread_cond_wait(&pipeline->work_ready, &pipeline->lock);
    }
    if (pipeline->claimed == pipeline->prepared) break;
    Chunk* chunk = pipeline->slots[pipeline->claimed++ % pipeline->slot_count];
    pthread_mutex_unlock(&pipeline->lock);
    convert_chunk(pipeline->binding, pipeline->job, pipeline->shared, pipeline->results,
                  worker->borrowed, chunk);
    pthread_mutex_lock(&pipeline->lock);
    chunk->done = 1;
    pthread_cond_signal(&pipeline->chunk_done);
  }
  pthread_mutex_unlock(&pipeline->lock);
  return NULL;
}

/* Makes chunk `index` available to the threads; `last`: no more follow. */
static void hand_out(Pipeline* pipeline, Py_ssize_t index, int last) {
  pthread_mutex_lock(&pipeline->lock);
  pipeline->slots[index % pipeline->slot_count]->done = 0;
  pipeline->prepared = index + 1;
  pipeline->no_more = last;
  if (last) {
    pthread_cond_broadcast(&pipeline->work_ready);
  } else {
    pthread_cond_signal(&pipeline->work_ready);
  }
  pthread_mutex_unlock(&pipeline->lock);
}

/* Waits, the interpreter lock released only if it must, for a chunk to be
 * converted. */
static void wait_for(Pipeline* pipeline, const Chunk* chunk) {
  pthread_mutex_lock(&pipeline->lock);
  int done = chunk->done;
  pthread_mutex_unlock(&pipeline->lock);
  if (done) return;
  PyThreadState* state = PyEval_SaveThread();
  pthread_mutex_lock(&pipeline->lock);
  while (!chunk->done) pthread_cond_wait(&pipeline->chunk_done, &pipeline->lock);
  pthread_mutex_unlock(&pipeline->lock);
  PyEval_RestoreThread(state);
}

/* Drops the chunks not yet taken and lets the threads end. */
static void stop_handing_out(Pipeline* pipeline) {
  pthread_mutex_lock(&pipeline->lock);
  pipeline->prepared = pipeline->claimed;
  pipeline->no_more = 1;
  pthread_cond_broadcast(&pipeline->work_ready);
  pthread_mutex_unlock(&pipeline->lock);
}

/* Hands out and finishes chunks in order while the threads convert them. */
static int run_pipeline(Pipeline* pipeline, SharedOutputs* shared) {
  Py_ssize_t size = PyList_GET_SIZE(pipeline->results);
  Py_ssize_t chunk_count = (size + CHUNK - 1) / CHUNK;
  Py_ssize_t handed_out = 0;
  int last_taken = 0;
  for (Py_ssize_t next = 0; next < handed_out || !last_taken; ++next) {
    for (; !last_taken && handed_out - next < pipeline->slot_count; ++handed_out) {
      Chunk* chunk = pipeline->slots[handed_out % pipeline->slot_count];
      if (take_values(pipeline->job, chunk, pipeline->values, handed_out * CHUNK, size) < 0) {
        return -1;
      }
      last_taken = chunk->kind != FAILURE_ANSWER || handed_out + 1 == chunk_count;
      hand_out(pipeline, handed_out, last_taken);
    }
    Chunk* chunk = pipeline->slots[next % pipeline->slot_count];
    wait_for(pipeline, chunk);
    if (finish_chunk(pipeline->job, shared, chunk, pipeline->values, pipeline->results) < 0) {
      return -1;
    }
  }
  return 0;
}

/* Starts up to `threads` workers; returns how many run. */
static Py_ssize_t start_workers(Worker* workers, Py_ssize_t threads) {
  /* The threads take no signal: Python's handlers belong to its own. */
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  Py_ssize_t running = 0;
  while (running < threads && pthread_create(&workers[running].thread, NULL, convert_claimed_chunks,
                                             &workers[running]) == 0) {
    ++running;
  }
  pthread_sigmask(SIG_SETMASK, &before, NULL);
  return running;
}

/* Runs the pipeline on up to `threads` threads; 1 when none could be started
 * (the caller then converts on its own), else 0 or -1 as run_pipeline. */
static int convert_on_threads(const Binding* binding, const Job* job, SharedOutputs* shared,
                              PyObject* values, PyObject* results, Py_ssize_t threads) {
  Pipeline pipeline = {.binding = binding,
                       .job = job,
                       .shared = shared,
                       .values = values,
                       .results = results,
                       .slot_count = 4 * threads};
  Worker* workers = PyMem_RawCalloc((size_t)threads, sizeof *workers);
  Borrowed* borrowed = PyMem_RawCalloc((size_t)threads, sizeof *borrowed);
  pipeline.slots = PyMem_RawCalloc((size_t)pipeline.slot_count, sizeof *pipeline.slots);
  int status = workers == NULL || borrowed == NULL || pipeline.slots == NULL ? -1 : 0;
  for (Py_ssize_t i = 0; i < pipeline.slot_count && status == 0; ++i) {
    pipeline.slots[i] = new_chunk();
    if (pipeline.slots[i] == NULL) status = -1;
  }
  for (Py_ssize_t i = 0; i < threads && status == 0; ++i) {
    workers[i].pipeline = &pipeline;
    workers[i].borrowed = &borrowed[i];
    status = init_borrowed(&borrowed[i], shared);
  }
  if (status < 0) {
    PyErr_NoMemory();
  } else {
    pthread_mutex_init(&pipeline.lock, NULL);
    pthread_cond_init(&pipeline.work_ready, NULL);
    pthread_cond_init(&pipeline.chunk_done, NULL);
    Py_ssize_t running = start_workers(workers, threads);
    status = running == 0 ? 1 : run_pipeline(&pipeline, shared);
    stop_handing_out(&pipeline);
    PyThreadState* state = PyEval_SaveThread();
    for (Py_ssize_t i = 0; i < running; ++i) pthread_join(workers[i].thread, NULL);
    PyEval_RestoreThread(state);
    pthread_cond_destroy(&pipeline.chunk_done);
    pthread_cond_destroy(&pipeline.work_ready);
    pthread_mutex_destroy(&pipeline.lock);
  }
  if (borrowed != NULL) settle_borrowed(job, shared, borrowed, threads);
  for (Py_ssize_t i = 0; pipeline.slots != NULL && i < pipeline.slot_count; ++i) {
    free_chunk(pipeline.slots[i]);
  }
  PyMem_RawFree(pipeline.slots);
  PyMem_RawFree(borrowed);
  PyMem_RawFree(workers);
  return status;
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

/* More threads than that only add chunks waiting in memory (4 per thread):
 * the one thread making results could not keep up with them. */
enum { MOST_THREADS = 64 };

/* Converts a list, which Python code may change meanwhile, into a new list. */
static PyObject* convert_column(const Binding* binding, const Job* job, PyObject* values,
                                Py_ssize_t workers) {
  PyObject* results = PyList_New(PyList_GET_SIZE(values));
  if (results == NULL) return NULL;
  /* Converting threads write to its slots: the collector, which another
   * Python thread may run meanwhile, must not read them. */
  PyObject_GC_UnTrack(results);
  Py_ssize_t chunks = (PyList_GET_SIZE(values) + CHUNK - 1) / CHUNK;
  Py_ssize_t threads = workers < chunks ? workers : chunks;
  if (threads > MOST_THREADS) threads = MOST_THREADS;
  SharedOutputs shared;
  init_shared_outputs(&shared, PyList_GET_SIZE(values));
  int status =
      threads > 1 ? convert_on_threads(binding, job, &shared, values, results, threads) : 1;
  if (status == 1) status = convert_here(binding, job, &shared, values, results);
  release_shared_outputs(&shared);
  if (status < 0) {
    Py_CLEAR(results);
  } else {
    PyObject_GC_Track(results);
  }
  return results;
}

static PyObject* Binding_convert(Binding* binding, PyObject* arguments) {
  PyObject *function_id, *values, *missing_marker, *missing_objects, *refusals, *encoding, *fail;
  Py_ssize_t workers;
  int coerce;
  if (!PyArg_ParseTuple(arguments, "OO!npOOOOO", &function_id, &PyList_Type, &values, &workers,
                        &coerce, &missing_marker, &missing_objects, &refusals, &encoding, &fail)) {
    return NULL;
  }
  if (workers < 1) {
    PyErr_SetString(PyExc_ValueError, "zqwformatting._loops: workers must be 1 or more");
    return NULL;
  }
  Job job;
  if (read_job(&job, function_id, coerce, missing_marker, missing_objects, refusals, encoding,
               fail) < 0) {
    return NULL;
  }
  if (binding->closed) return raise_failure(&job, 0, Py_None, FAILURE_CLOSED, 0, 0);
  return convert_column(binding, &job, values, workers);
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
  PyObject* result = many->binding->closed
                         ? raise_failure(&many->job, position, item, FAILURE_CLOSED, 0, 0)
                         : convert_one(many->binding, &many->job, item, position);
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
     "convert(function_id, values, workers, coerce, missing_marker, missing_objects, refusals, "
     "encoding, fail): a new list of the outputs of the list `values`, on `workers` threads."},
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
