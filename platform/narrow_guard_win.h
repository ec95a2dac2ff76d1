#pragma once
// Windows build only (included by the forced include posix_at_win.h): the C runtime's calls that
// take a file name as `const char*` read it in the ANSI code page, while every name inside this
// program is UTF-8, so "Jürgen" would become another folder. Each is marked deprecated here, and
// cmake/Windows.cmake makes that warning an error, so a use fails the build; names go through the
// POSIX-at calls of posix_at_win.h (or the wide API) instead. (The standard path class and file
// streams, which convert the same way inside the library, are kept out of the program's sources
// by NarrowPaths.cmake.)
#include <direct.h>
#include <dirent.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>

#define VX_NARROW_NAME                                                                             \
    __attribute__((deprecated("takes the name in the ANSI code page: use the POSIX-at calls")))

extern "C" {
VX_NARROW_NAME FILE* __cdecl fopen(const char* __restrict__, const char* __restrict__);
VX_NARROW_NAME FILE* __cdecl freopen(const char* __restrict__, const char* __restrict__,
                                     FILE* __restrict__);
VX_NARROW_NAME _CRTIMP int __cdecl _stat32(const char*, struct _stat32*);
VX_NARROW_NAME _CRTIMP int __cdecl _stat64(const char*, struct _stat64*); // what stat() names
VX_NARROW_NAME _CRTIMP int __cdecl _access(const char*, int);
VX_NARROW_NAME _CRTIMP int __cdecl _open(const char*, int, ...);
VX_NARROW_NAME _CRTIMP int __cdecl _sopen(const char*, int, int, ...);
VX_NARROW_NAME int __cdecl open(const char*, int, ...);
VX_NARROW_NAME _CRTIMP int __cdecl _chdir(const char*);
VX_NARROW_NAME _CRTIMP int __cdecl _mkdir(const char*);
VX_NARROW_NAME _CRTIMP int __cdecl _rmdir(const char*);
VX_NARROW_NAME _CRTIMP int __cdecl _unlink(const char*);
VX_NARROW_NAME int __cdecl chdir(const char*);
VX_NARROW_NAME int __cdecl mkdir(const char*);
VX_NARROW_NAME int __cdecl rmdir(const char*);
VX_NARROW_NAME int __cdecl unlink(const char*);
VX_NARROW_NAME int __cdecl remove(const char*);
VX_NARROW_NAME int __cdecl rename(const char*, const char*);
VX_NARROW_NAME DIR* __cdecl opendir(const char*);
}

#undef VX_NARROW_NAME
