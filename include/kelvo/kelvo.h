/* The kelvo library's C interface: reading and writing the archives of the
   kelvo archiver from C and from other languages' foreign-function
   interfaces. Valid C (C99 and later) and C++.

   The same calls as the C++ interface (kelvo/kelvo.hpp), whose headers say
   more of what each does:
     - every function gives a kelvo_status (KELVO_OK when it did its work);
       none prints, reads the terminal or ends the process;
     - readers and writers are opaque handles, each used by one thread at a
       time; any number may work at once on as many threads;
     - texts given are UTF-8 (paths: "/" or "\" between directories, every
       existing part found in any letter case); texts of the archive come in
       both forms, the bytes it holds (code page 866) and UTF-8;
     - an options pointer may be NULL for the defaults; a zeroed options
       structure is the defaults too.

   Link with -lkelvo (pkg-config kelvo) or Kelvo::kelvo (CMake). */
#ifndef KELVO_KELVO_H
#define KELVO_KELVO_H

#include <stddef.h>
#include <stdint.h>

#include "kelvo/export.h"
#include "kelvo/version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Results ---------------------------------------------------------- */

typedef enum kelvo_status {
  KELVO_OK = 0,
  KELVO_END = 1,              /* no entry follows */
  KELVO_INVALID_ARGUMENT = 2, /* out of turn, or an argument that cannot be used */
  KELVO_NOT_FOUND = 3,        /* the archive or a file to add cannot be opened */
  KELVO_NOT_AN_ARCHIVE = 4,
  KELVO_NEWER_VERSION = 5,
  KELVO_DAMAGED_ARCHIVE = 6,  /* a damaged entry header: the walk cannot go on */
  KELVO_READ_FAILED = 7,
  KELVO_WRITE_FAILED = 8,
  KELVO_DISK_FULL = 9,
  KELVO_TOO_LARGE = 10,       /* the archive would reach 2 GiB */
  KELVO_IN_USE = 11,          /* another run or writer holds the archive */
  KELVO_NAMED_AS_NEW_COPY = 12,
  KELVO_EXISTS = 13,          /* extraction: the file exists */
  KELVO_OUT_OF_MEMORY = 14,
  KELVO_CANCELED = 15,
  KELVO_STOPPED = 16          /* a callback answered KELVO_ANSWER_STOP */
} kelvo_status;

/* How restoring or testing one entry turned out. */
typedef enum kelvo_outcome {
  KELVO_GOOD = 0,
  KELVO_CHECK_FAILED = 1,
  KELVO_DAMAGED = 2,
  KELVO_GARBLED = 3,          /* scrambled, and not restored under the password given */
  KELVO_UNKNOWN_METHOD = 4,
  KELVO_UNSAFE_NAME = 5
} kelvo_outcome;

/* Names for logs ("NotAnArchive"); never NULL. */
KELVO_API const char* kelvo_status_name(kelvo_status status);
KELVO_API const char* kelvo_outcome_name(kelvo_outcome outcome);
/* The library's version, such as "1.0.0". */
KELVO_API const char* kelvo_version(void);
/* Frees what the library allocated for the caller (kelvo_reader_extract). */
KELVO_API void kelvo_free(void* memory);

/* ---- Entries ---------------------------------------------------------- */

/* One entry. Its texts belong to the reader or writer that filled it and
   stay valid until its next call that fills an entry, or until it is
   closed. The texts are NUL-terminated; their sizes count the bytes of the
   archive's form without the NUL. */
typedef struct kelvo_entry {
  const char* name;       /* the stored path name, code page 866 */
  size_t name_size;
  const char* name_utf8;
  const char* comment;    /* "" without one */
  size_t comment_size;
  const char* comment_utf8;
  int has_comment;
  uint32_t original_size;
  uint32_t packed_size;
  uint32_t dos_time;      /* packed DOS date and time, date in the high half */
  uint16_t attributes;    /* DOS attribute bits: 0x01 read-only, 0x02 hidden, 0x04 system, 0x20 archive */
  uint16_t check_value;
  uint8_t method;         /* 0 Stored, 1 Packed, 2 Densed */
  int text;
  int garbled;
  int volume;             /* where it is: the volume of the set ... */
  uint64_t header_offset; /* ... and the position of its header there */
} kelvo_entry;

/* ---- Callbacks -------------------------------------------------------- */

/* Answers of the questions. */
#define KELVO_ANSWER_YES 0
#define KELVO_ANSWER_NO 1
#define KELVO_ANSWER_STOP 2

/* What a reader or writer tells the caller; any member may be NULL. Called
   from inside the calls, on their thread, with `context`. */
typedef struct kelvo_callbacks {
  void* context;
  /* An entry's data begins to move (size bytes), and how far it is (0 to 1). */
  void (*progress_started)(void* context, uint32_t size);
  void (*progress)(void* context, double fraction);
  /* Reading: an entry was restored or tested. */
  void (*entry_read)(void* context, const kelvo_entry* entry, kelvo_outcome outcome);
  /* Reading a volume set: the next volume is about to be looked for. */
  int (*next_volume)(void* context, const char* name_utf8);
  /* Writing: an entry was written. */
  void (*entry_written)(void* context, const kelvo_entry* entry);
  /* Writing volumes: the volume cannot take the next file; YES begins the
     next one, NO puts the file into this one all the same. */
  int (*volume_full)(void* context, const char* finished_utf8);
} kelvo_callbacks;

/* ---- Reading ---------------------------------------------------------- */

typedef struct kelvo_reader kelvo_reader;

typedef struct kelvo_read_options {
  const char* password;   /* NULL: none */
  int follow_volumes;     /* go on with the further volumes of the set */
} kelvo_read_options;

/* Opens the archive file `path`, or `size` bytes in memory (not copied: they
   must stay while the reader is open). *reader is NULL after a failure. */
KELVO_API kelvo_status kelvo_reader_open(const char* path, const kelvo_read_options* options,
                                         kelvo_reader** reader);
KELVO_API kelvo_status kelvo_reader_open_memory(const void* data, size_t size,
                                                const kelvo_read_options* options,
                                                kelvo_reader** reader);
/* The same as kelvo_reader_open for a path already in code page 866 (as the
   bytes of the archive's texts are): taken byte for byte, with no conversion
   and no change of separator. */
KELVO_API kelvo_status kelvo_reader_open_cp866(const char* path,
                                               const kelvo_read_options* options,
                                               kelvo_reader** reader);
/* Closes the reader and frees it; NULL is allowed. */
KELVO_API void kelvo_reader_close(kelvo_reader* reader);
/* Callbacks copied into the reader; NULL for none. */
KELVO_API void kelvo_reader_set_callbacks(kelvo_reader* reader, const kelvo_callbacks* callbacks);

/* The next entry: KELVO_OK, KELVO_END after the last one, or a failure. */
KELVO_API kelvo_status kelvo_reader_next(kelvo_reader* reader, kelvo_entry* entry);

/* Tests an entry this reader found, or restores it: into memory (*data,
   allocated, freed with kelvo_free; it holds what could be restored whatever
   the outcome), piece by piece through `write` (which returns nonzero to go
   on), into the file `path`, or under the entry's own name below
   `directory`. With KELVO_OK, *outcome says how the entry turned out
   (outcome may be NULL). */
KELVO_API kelvo_status kelvo_reader_test(kelvo_reader* reader, const kelvo_entry* entry,
                                         kelvo_outcome* outcome);
KELVO_API kelvo_status kelvo_reader_extract(kelvo_reader* reader, const kelvo_entry* entry,
                                            void** data, size_t* size, kelvo_outcome* outcome);
typedef int (*kelvo_write_fn)(void* context, const void* data, size_t size);
KELVO_API kelvo_status kelvo_reader_extract_to(kelvo_reader* reader, const kelvo_entry* entry,
                                               kelvo_write_fn write, void* context,
                                               kelvo_outcome* outcome);
/* Flags of the extraction to a file. */
#define KELVO_REPLACE_EXISTING 1u  /* replace a file that exists (else KELVO_EXISTS) */
#define KELVO_NO_DIRECTORIES 2u    /* do not make missing directories (extract_under) */
KELVO_API kelvo_status kelvo_reader_extract_file(kelvo_reader* reader, const kelvo_entry* entry,
                                                 const char* path, unsigned flags,
                                                 kelvo_outcome* outcome);
KELVO_API kelvo_status kelvo_reader_extract_under(kelvo_reader* reader, const kelvo_entry* entry,
                                                  const char* directory, unsigned flags,
                                                  kelvo_outcome* outcome);
/* More of the entry the reader tested or restored last, when that call gave
   KELVO_OK (KELVO_INVALID_ARGUMENT otherwise): *check_agrees, whether the
   check value computed from the restored bytes equals the entry's own (as
   it may for a KELVO_DAMAGED entry), and *bad_code_length_code, whether the
   entry was damaged by a block of Densed data whose code-length code
   matches no symbol (the kelvo programs end their run there). Either
   pointer may be NULL. */
KELVO_API kelvo_status kelvo_reader_last_details(const kelvo_reader* reader, int* check_agrees,
                                                 int* bad_code_length_code);

/* ---- Writing ---------------------------------------------------------- */

typedef struct kelvo_writer kelvo_writer;

typedef struct kelvo_write_options {
  const char* password;   /* NULL: entries are not scrambled */
  int self_extracting;
  int russian_stub;       /* the Russian edition's self-extractor */
  int has_volume_size;
  int32_t volume_size;    /* bytes per volume */
} kelvo_write_options;

typedef struct kelvo_add_options {
  const char* stored_name;  /* add_file: NULL stores the path; add_data: required */
  const char* comment;      /* NULL: none */
  int has_attributes;       /* add_data: else 0x20 */
  uint16_t attributes;
  int has_dos_time;         /* add_data: else now */
  uint32_t dos_time;
} kelvo_add_options;

/* What commit did with the new archive. */
typedef enum kelvo_fate {
  KELVO_REPLACED = 0,
  KELVO_KEPT_APART = 1,       /* could not take the archive's place; both stay */
  KELVO_REMOVED = 2,          /* it held no entry */
  KELVO_REMOVED_WITH_OLD = 3  /* every old entry was left out: both removed */
} kelvo_fate;

/* Begins a new archive replacing whatever is at `path`, or a new copy of
   the archive at `path` whose entries are then gone through with
   kelvo_writer_next_old (each left out unless kelvo_writer_keep_old is
   called). *writer is NULL after a failure. */
KELVO_API kelvo_status kelvo_writer_create(const char* path, const kelvo_write_options* options,
                                           kelvo_writer** writer);
KELVO_API kelvo_status kelvo_writer_update(const char* path, const kelvo_write_options* options,
                                           kelvo_writer** writer);
KELVO_API void kelvo_writer_set_callbacks(kelvo_writer* writer, const kelvo_callbacks* callbacks);
KELVO_API kelvo_status kelvo_writer_next_old(kelvo_writer* writer, kelvo_entry* entry);
KELVO_API kelvo_status kelvo_writer_keep_old(kelvo_writer* writer);
/* Walks the old entries again: the next kelvo_writer_next_old gives the
   old archive's first entry. Entries kept already stay kept. */
KELVO_API kelvo_status kelvo_writer_rewind_old(kelvo_writer* writer);
KELVO_API kelvo_status kelvo_writer_add_file(kelvo_writer* writer, const char* path,
                                             const kelvo_add_options* options);
/* The same as kelvo_writer_add_file for a path already in code page 866,
   taken byte for byte; options->stored_name, when given, is in code page
   866 too and is stored as given (no conversion, no change of separator or
   letter case). */
KELVO_API kelvo_status kelvo_writer_add_file_cp866(kelvo_writer* writer, const char* path,
                                                   const kelvo_add_options* options);
KELVO_API kelvo_status kelvo_writer_add_data(kelvo_writer* writer, const void* data, size_t size,
                                             const kelvo_add_options* options);
/* Opens a reader (*reader, NULL after a failure; closed with
   kelvo_reader_close) on the new archive as it stands, to test what was
   written before it is committed, also from the volume_full callback for
   the volume that is full. Without a password, the writer's own is used;
   follow_volumes is not. Close the reader before the writer goes on. */
KELVO_API kelvo_status kelvo_writer_open_new_copy(kelvo_writer* writer,
                                                  const kelvo_read_options* options,
                                                  kelvo_reader** reader);
/* Puts the new archive in place of the old one; fate may be NULL. */
KELVO_API kelvo_status kelvo_writer_commit(kelvo_writer* writer, kelvo_fate* fate);
/* kelvo_writer_commit telling also what became of each volume (the archive
   itself without volumes): fates[n] for the volume whose entries have
   volume n, for up to `capacity` volumes; *count gets how many were written
   (which may be more). A program that deletes the files it added deletes
   only those of volumes that are KELVO_REPLACED. fate and count may be
   NULL, and fates when capacity is 0. */
KELVO_API kelvo_status kelvo_writer_commit_volumes(kelvo_writer* writer, kelvo_fate* fate,
                                                   kelvo_fate* fates, size_t capacity,
                                                   size_t* count);
/* Abandons what was not committed and frees the writer; NULL is allowed. */
KELVO_API void kelvo_writer_close(kelvo_writer* writer);

#ifdef __cplusplus
}
#endif

#endif /* KELVO_KELVO_H */
