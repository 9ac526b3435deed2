/* write-memory: writes a kelvo archive from bytes in memory, through the
   library's C interface: the standard input, read into memory, stored under
   NAME, and a short note of the program's own as NOTE.TXT.
     write-memory ARCHIVE NAME < DATA
   Exits with 0 when the archive is written, 1 when it is not. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kelvo/kelvo.h"

static const char note[] = "Written from memory by write-memory.\r\n";

/* The whole of `stream` in memory (free it), or NULL. */
static unsigned char* read_all(FILE* stream, size_t* size) {
  size_t room = 65536, used = 0;
  unsigned char* data = malloc(room);
  while (data != NULL) {
    used += fread(data + used, 1, room - used, stream);
    if (used < room) break;
    unsigned char* bigger = realloc(data, room * 2);
    if (bigger == NULL) free(data);
    data = bigger;
    room *= 2;
  }
  if (data != NULL && ferror(stream)) {
    free(data);
    data = NULL;
  }
  *size = used;
  return data;
}

static int failed(const char* what, kelvo_status status) {
  fprintf(stderr, "write-memory: %s: %s\n", what, kelvo_status_name(status));
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s ARCHIVE NAME < DATA\n", argv[0]);
    return 1;
  }
  size_t size = 0;
  unsigned char* data = read_all(stdin, &size);
  if (data == NULL) {
    fprintf(stderr, "write-memory: cannot read the standard input\n");
    return 1;
  }

  kelvo_writer* writer = NULL;
  kelvo_status status = kelvo_writer_create(argv[1], NULL, &writer);
  if (status != KELVO_OK) {
    free(data);
    return failed(argv[1], status);
  }
  kelvo_add_options options;
  memset(&options, 0, sizeof options);
  options.stored_name = argv[2];
  status = kelvo_writer_add_data(writer, data, size, &options);
  free(data);
  if (status == KELVO_OK) {
    options.stored_name = "NOTE.TXT";
    options.comment = "made by the example";
    status = kelvo_writer_add_data(writer, note, strlen(note), &options);
  }
  if (status == KELVO_OK) status = kelvo_writer_commit(writer, NULL);
  /* Closing abandons an archive that was not committed. */
  kelvo_writer_close(writer);
  if (status != KELVO_OK) return failed(argv[1], status);
  return 0;
}
