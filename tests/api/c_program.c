/* A C program over the library's C interface, compiled as C: an archive
   written from memory (a comment, a password, a file from the disk) and read
   back, each entry restored into memory and through a callback, and
   compared with what was written. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kelvo/kelvo.h"
#include "tests/api/c_program.h"

/* Writes a three-entry archive under a password, then walks it and extracts each entry twice, into
   library memory and through Gather, comparing the two results. Both entry points return 0 when
   all went as expected and 1 through Fail, with the step and status in the caller's message.
   ReadWithC returns 2 when an entry's outcome is not good, which lets a test tell a wrong password
   from a broken call. */
struct Gathered {
  char bytes[256];
  size_t size;
  int calls;
};

static int Gather(void* context, const void* data, size_t size) {
  struct Gathered* g = (struct Gathered*)context;
  /* Returns 0 rather than overrun the buffer; the entries written here, of 14 and 70 bytes and a
     short file, are meant to fit. */
  if (g->size + size > sizeof g->bytes) return 0;
  memcpy(g->bytes + g->size, data, size);
  g->size += size;
  g->calls++;
  return 1;
}

static int Fail(char* message, size_t room, const char* what, kelvo_status status) {
  snprintf(message, room, "%s: %s", what, kelvo_status_name(status));
  return 1;
}

int WriteWithC(const char* archive, const char* file, uint32_t dosTime, char* message,
               size_t room) {
  kelvo_write_options options;
  kelvo_add_options add;
  kelvo_writer* writer = NULL;
  kelvo_fate fate = KELVO_KEPT_APART;
  kelvo_status s;
  memset(&options, 0, sizeof options);
  options.password = "Pass";
  s = kelvo_writer_create(archive, &options, &writer);
  if (s != KELVO_OK) return Fail(message, room, "create", s);

  memset(&add, 0, sizeof add);
  add.stored_name = "docs/hello.txt";
  add.comment = "a greeting";
  add.has_dos_time = 1;
  add.dos_time = dosTime;
  s = kelvo_writer_add_data(writer, "hello, world\r\n", 14, &add);
  if (s != KELVO_OK) return Fail(message, room, "add data", s);
  add.stored_name = "SEVENTY.BIN";
  /* The struct is reused: the time set for the first entry carries over to this one, while its
     comment must be cleared. */
  add.comment = NULL;
  add.has_attributes = 1;
  add.attributes = 0x21;
  s = kelvo_writer_add_data(writer, "0123456789012345678901234567890123456789012345678901234567890123456789", 70, &add);
  if (s != KELVO_OK) return Fail(message, room, "add data", s);
  /* Clears the time and attributes too, so neither is imposed on the file from the disk. */
  memset(&add, 0, sizeof add);
  add.stored_name = "FILE.TXT";
  s = kelvo_writer_add_file(writer, file, &add);
  if (s != KELVO_OK) return Fail(message, room, "add file", s);
  /* Without options there is no stored name, so this must be refused, and the writer must still
     commit afterwards. */
  s = kelvo_writer_add_data(writer, "x", 1, NULL);
  if (s != KELVO_INVALID_ARGUMENT) return Fail(message, room, "data without a name", s);
  s = kelvo_writer_commit(writer, &fate);
  /* `fate` began as KELVO_KEPT_APART, so only a value set by the commit can pass. */
  if (s != KELVO_OK || fate != KELVO_REPLACED) return Fail(message, room, "commit", s);
  kelvo_writer_close(writer);
  return 0;
}

int ReadWithC(const char* archive, const char* password, char* message, size_t room) {
  kelvo_read_options options;
  kelvo_reader* reader = NULL;
  kelvo_entry entry;
  kelvo_status s;
  int count = 0;
  memset(&options, 0, sizeof options);
  options.password = password;
  s = kelvo_reader_open(archive, &options, &reader);
  if (s != KELVO_OK) return Fail(message, room, "open", s);
  while ((s = kelvo_reader_next(reader, &entry)) == KELVO_OK) {
    void* data = NULL;
    size_t size = 0;
    kelvo_outcome outcome = KELVO_DAMAGED;
    struct Gathered gathered;
    memset(&gathered, 0, sizeof gathered);
    s = kelvo_reader_extract(reader, &entry, &data, &size, &outcome);
    if (s != KELVO_OK) return Fail(message, room, "extract", s);
    /* The call itself succeeds under a wrong password; only the outcome shows it. */
    if (outcome != KELVO_GOOD) {
      snprintf(message, room, "%s: %s", entry.name_utf8, kelvo_outcome_name(outcome));
      kelvo_free(data);
      kelvo_reader_close(reader);
      return 2;
    }
    s = kelvo_reader_extract_to(reader, &entry, Gather, &gathered, &outcome);
    /* The sizes are compared first, so memcmp stays within the gathered bytes. */
    if (s != KELVO_OK || outcome != KELVO_GOOD || gathered.size != size ||
        memcmp(gathered.bytes, data, size) != 0)
      return Fail(message, room, "extract through a callback", s);
    /* The name given as docs/hello.txt comes back in upper case with a backslash. */
    if (count == 0 && (strcmp(entry.name, "DOCS\\HELLO.TXT") != 0 || !entry.has_comment ||
                       strcmp(entry.comment_utf8, "a greeting") != 0 || !entry.text ||
                       !entry.garbled || size != 14 || memcmp(data, "hello, world\r\n", 14) != 0))
      return Fail(message, room, "the first entry", KELVO_OK);
    if (count == 1 && (entry.attributes != 0x21 || entry.method != 2 || size != 70))
      return Fail(message, room, "the second entry", KELVO_OK);
    kelvo_free(data);
    ++count;
  }
  kelvo_reader_close(reader);
  /* The walk must stop at the end, not on an error, and the refused nameless data must not have
     added a fourth entry. */
  if (s != KELVO_END || count != 3) return Fail(message, room, "the walk", s);
  return 0;
}
