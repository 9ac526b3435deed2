/* What the kelvo library makes visible to the programs that use it: the
   functions and classes of its interface, and nothing of its engine. Valid
   C and C++. */
#ifndef KELVO_EXPORT_H
#define KELVO_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define KELVO_API __attribute__((visibility("default")))
#else
#define KELVO_API
#endif

#endif /* KELVO_EXPORT_H */
