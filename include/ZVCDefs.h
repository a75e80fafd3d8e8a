/*
 * ZVCDefs.h - export macros shared by the library's public headers.
 */
#ifndef ZVCDEFS_H
#define ZVCDEFS_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
#define ZVC_API __declspec(dllexport)
#else
#define ZVC_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define ZVC_EXTERN_C extern "C"
#else
#define ZVC_EXTERN_C extern
#endif

/* A plain C export. */
#define ZVC_EXPORT ZVC_EXTERN_C ZVC_API
/* One of the few exports that keep C++ linkage, so that their symbol
 * carries their exact parameter types. They are declared for C++ callers
 * only. */
#define ZVC_EXPORT_CPP ZVC_API

#endif /* ZVCDEFS_H */
