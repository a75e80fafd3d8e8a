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

/* Calling convention of the exports: the 32-bit library's exports clear
 * their own arguments from the stack (stdcall); elsewhere the platform's
 * one convention holds. Pointers to exports carry it too. */
#if defined(__i386__)
#define ZVC_STDCALL __attribute__((stdcall))
#else
#define ZVC_STDCALL
#endif

/* A plain C export. */
#define ZVC_EXPORT ZVC_EXTERN_C ZVC_API ZVC_STDCALL
/* One of the few exports that keep C++ linkage in the 64-bit library, so
 * that their symbol carries their exact parameter types; there they are
 * declared for C++ callers only. The 32-bit library exports them under
 * their plain names, like every other export. */
#if defined(__i386__)
#define ZVC_EXPORT_CPP ZVC_EXPORT
#define ZVC_DECLARE_CPP_EXPORTS 1
#else
#define ZVC_EXPORT_CPP ZVC_API
#if defined(__cplusplus)
#define ZVC_DECLARE_CPP_EXPORTS 1
#endif
#endif

#endif /* ZVCDEFS_H */
