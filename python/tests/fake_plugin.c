/* A stand-in for the plug-in with the same five exports, whose answers the
 * real one never gives: an output that is no Windows-1252 text, a failed call,
 * a code outside the table. It counts the buffers it hands out that have not
 * come back (FakeOutstanding), so that a test sees each one released. Built
 * without FreeData (-DFAKE_WITHOUT_FREE_DATA) it is a library that is not a
 * plug-in. Like the real one, it serves threads that call it concurrently. */
#include <signal.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static _Atomic int32_t outstanding;
static _Atomic int32_t interrupting_calls;
static _Atomic int32_t interrupt_at;

/* INTERRUPTS sends the process SIGINT during its `call`th call from now. */
void FakeInterruptAt(int32_t call) {
  interrupting_calls = 0;
  interrupt_at = call;
}

int32_t FakeInterruptingCalls(void) {
  return interrupting_calls;
}

static char* hand_out(const char* text) {
  char* copy = malloc(strlen(text) + 1);
  strcpy(copy, text);
  ++outstanding;
  return copy;
}

static void take_back(char* buffer) {
  if (buffer != NULL) {
    free(buffer);
    --outstanding;
  }
}

int32_t FakeOutstanding(void) {
  return outstanding;
}

static const char* const identifiers[] = {"FAILS",       "FAILS_WITH_TEXT", "INTERRUPTS", "NO_TEXT",
                                          "UNDECODABLE", "UNLISTED",        "\x81"};
#define IDENTIFIER_COUNT ((int32_t)(sizeof identifiers / sizeof identifiers[0]))

int32_t GetNbFunction(void) {
  return IDENTIFIER_COUNT;
}

void GetFunctionIDList(char*** list, int32_t* count) {
  *list = malloc(IDENTIFIER_COUNT * sizeof(char*));
  ++outstanding;
  for (int32_t i = 0; i < IDENTIFIER_COUNT; ++i) (*list)[i] = hand_out(identifiers[i]);
  *count = IDENTIFIER_COUNT;
}

void FreeArray(char*** list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) take_back((*list)[i]);
  take_back((char*)*list);
  *list = NULL;
}

int32_t FunctionCall(const char* id, const char* input, char** output, int32_t* errorCode) {
  (void)input;
  if (strcmp(id, "INTERRUPTS") == 0) {
    if (++interrupting_calls == interrupt_at) kill(getpid(), SIGINT);
    *output = hand_out("a");
    *errorCode = 0;
    return 0;
  }
  if (strcmp(id, "UNDECODABLE") == 0) {
    *output = hand_out("\x81");
    *errorCode = 0;
    return 0;
  }
  if (strcmp(id, "NO_TEXT") == 0) {
    *errorCode = 0;
    return 0;
  }
  if (strcmp(id, "FAILS") == 0) {
    *errorCode = -1;
    return 2;
  }
  if (strcmp(id, "FAILS_WITH_TEXT") == 0) {
    *output = hand_out("x");
    *errorCode = -1;
    return 2;
  }
  if (strcmp(id, "UNLISTED") == 0) {
    *errorCode = -9;
    return 2;
  }
  *errorCode = 67;
  return 1;
}

#ifndef FAKE_WITHOUT_FREE_DATA
void FreeData(char** output) {
  take_back(*output);
}
#endif
