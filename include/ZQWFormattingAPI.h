/*
 * ZQWFormattingAPI - formatting plug-in for vehicle-diagnostics hosts.
 *
 * A host passes the plug-in what it read from a control unit, as text (mostly
 * two hexadecimal digits for each byte), and shows the text it gets back. The
 * whole interface is the five functions below; call them in this order:
 *
 *   1. GetNbFunction() and GetFunctionIDList() to learn the catalogue, then
 *      FreeArray() to give the list back;
 *   2. FunctionCall() any number of times, each successful call (ZQW_STATUS_OK)
 *      followed by FreeData() on the buffer it handed out.
 *
 * Every buffer the plug-in hands out is allocated by the plug-in and must be
 * released by the plug-in's own FreeArray()/FreeData(), never by the host's
 * allocator. Texts are 8-bit and NUL-terminated. An output holds the input's
 * own bytes (API2_FORMAT1), ASCII, and texts of the INI file beside the
 * plug-in, which come in the system's ANSI code page on Windows; on Linux as
 * the file's bytes stand when it has no byte-order mark (UTF-8 stays UTF-8),
 * and in Windows-1252 when it has one or is in UTF-16.
 *
 * The header is C89 but for <stdint.h> (int32_t), which compilers for these
 * targets supply in C89 mode too. On Windows the declarations below import
 * from the DLL: a host that calls them directly links the import library of
 * the bundle (lib/libZQWFormattingAPI.dll.a); a host that loads the DLL at run
 * time uses the pointer types instead and needs no import library.
 *
 * Each function below states its contract in tags that grep finds:
 *   [thread-safe]     any number of threads may call it at the same time, on
 *                     any thread; nothing the host does to its locale, time zone or
 *                     current folder changes a result. No function is a
 *                     cancellation point: a thread cancelled (deferred
 *                     pthread_cancel) inside a call ends the call with its
 *                     result and is cancelled at its next cancellation point
 *                     after it. A process may fork at any moment, even while
 *                     another of its threads is inside a call, and its child
 *                     may call every function.
 *   [hands out: X]    X is allocated by the plug-in and belongs to the host
 *                     until it gives X back with the function named.
 *   [releases: X]     X is given back to the plug-in and must not be used again.
 *   [allocates nothing]
 *
 * Each function has a pointer type, ZQW<name>Fn, for a host that resolves it
 * at run time (GetProcAddress, dlsym); the plug-in's own definitions are
 * checked against these types when it is built.
 */
#ifndef ZQW_FORMATTING_API_H
#define ZQW_FORMATTING_API_H

#include <stdint.h>

#if defined(_WIN32)
#define ZQW_CALL __cdecl
#if defined(ZQW_BUILDING_LIBRARY)
#define ZQW_EXPORT __declspec(dllexport)
#else
#define ZQW_EXPORT __declspec(dllimport)
#endif
#else
#define ZQW_CALL
#if defined(ZQW_BUILDING_LIBRARY)
#define ZQW_EXPORT __attribute__((visibility("default")))
#else
#define ZQW_EXPORT
#endif
#endif

/*
 * What FunctionCall() returns (Status) and writes through its last argument
 * (ErrorCode):
 *
 *   Status  ErrorCode  Meaning
 *   0        0         converted (a date out of range shows the configured
 *                      error label)
 *   1       67         the identifier is not registered (matched exactly:
 *                      case and blanks count)
 *   2       -2         the identifier, the input or `output` is null
 *   2       -3         the input has a length the function does not accept
 *   2       -4         a field of the input cannot be read (not hexadecimal,
 *                      not a symbol, ...)
 *   2       -1         the call failed inside the plug-in (memory ran out,
 *                      or the INI file could not be read for now); try again
 *
 * With a null errorCode, FunctionCall() returns 2 and writes nothing.
 */
#define ZQW_STATUS_OK 0               /* the output buffer was handed out */
#define ZQW_STATUS_UNKNOWN_FUNCTION 1 /* the function identifier is not registered */
#define ZQW_STATUS_FAILURE 2          /* a null argument, or the input was refused */

#define ZQW_ERROR_NONE 0             /* success (a date out of range shows the error label) */
#define ZQW_ERROR_INTERNAL (-1)      /* failed inside: out of memory, INI unreadable for now */
#define ZQW_ERROR_NULL_ARGUMENT (-2) /* the identifier, the input or the output pointer is null */
#define ZQW_ERROR_BAD_LENGTH (-3)    /* the input has a length the function does not accept */
#define ZQW_ERROR_UNREADABLE_FIELD (-4) /* a field of the input is not a number or not a symbol */
#define ZQW_ERROR_UNKNOWN_FUNCTION 67   /* the function identifier is not registered */

#ifdef __cplusplus
extern "C" {
#endif

/*
 * [thread-safe] [allocates nothing]
 * Number of formatting functions; the same number comes with GetFunctionIDList().
 */
ZQW_EXPORT int32_t ZQW_CALL GetNbFunction(void);
typedef int32_t(ZQW_CALL* ZQWGetNbFunctionFn)(void);

/*
 * [thread-safe] [hands out: *list and its texts -> FreeArray()]
 * Hands out the function identifiers in ascending byte order: *list receives an
 * array of *count NUL-terminated texts, all allocated by the plug-in. Give the
 * list back with FreeArray(list, *count). If either pointer is null nothing is
 * written and nothing is allocated; if memory runs out, nothing is written.
 */
ZQW_EXPORT void ZQW_CALL GetFunctionIDList(char*** list, int32_t* count);
typedef void(ZQW_CALL* ZQWGetFunctionIDListFn)(char*** list, int32_t* count);

/*
 * [thread-safe] [releases: *list and its first `count` texts]
 * Releases a list handed out by GetFunctionIDList(): its first `count` texts
 * (none for a count of 0 or less, all of them for a count beyond the list's)
 * and the array, then sets *list to null. Texts behind the first `count` stay
 * allocated and untouched; FreeData() releases them one by one.
 * Does nothing if `list` or *list is null.
 */
ZQW_EXPORT void ZQW_CALL FreeArray(char*** list, int32_t count);
typedef void(ZQW_CALL* ZQWFreeArrayFn)(char*** list, int32_t count);

/*
 * [thread-safe] [hands out: *output, on ZQW_STATUS_OK only -> FreeData()]
 * Runs the formatting function `functionId` on `input`. On ZQW_STATUS_OK,
 * *output receives a new NUL-terminated buffer allocated by the plug-in, to be
 * released with FreeData(). On any other status *output is left as it was, so
 * set it to null before the call. *errorCode receives one of the ZQW_ERROR_
 * values (see the table above). With a null errorCode nothing at all is
 * written.
 */
ZQW_EXPORT int32_t ZQW_CALL FunctionCall(const char* functionId, const char* input, char** output,
                                         int32_t* errorCode);
typedef int32_t(ZQW_CALL* ZQWFunctionCallFn)(const char* functionId, const char* input,
                                             char** output, int32_t* errorCode);

/*
 * [thread-safe] [releases: *output]
 * Releases a buffer handed out by FunctionCall(), or a text of an identifier
 * list that FreeArray() left behind its count. Does nothing if `output` or
 * *output is null; *output itself is left as it was and must not be used again.
 */
ZQW_EXPORT void ZQW_CALL FreeData(char** output);
typedef void(ZQW_CALL* ZQWFreeDataFn)(char** output);

#ifdef __cplusplus
}
#endif

#endif /* ZQW_FORMATTING_API_H */
