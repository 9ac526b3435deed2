// The C program of c_program.c, for the test that runs it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Writes `archive` through the C interface (two entries from memory, the
// first dated dosTime, and the disk file `file`); 0, or a message.
int WriteWithC(const char* archive, const char* file, uint32_t dosTime, char* message,
               size_t room);
// Reads it back through the C interface and checks every entry; 0, 1 with a
// message, or 2 when an entry was not Good (the message names it).
int ReadWithC(const char* archive, const char* password, char* message, size_t room);

#ifdef __cplusplus
}
#endif
