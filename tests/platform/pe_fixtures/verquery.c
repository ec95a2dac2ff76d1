/* Prints the fixed file version the Windows API reports for each file, or "?" when the
   system's version call finds none. Cross-built with x86_64-w64-mingw32-gcc, run under wine;
   the Windows tests build it too and ask it about malformed files, which can crash the call: a
   crash ends the process with the exception's code, without error box or debugger. */
#include <windows.h>
#include <stdio.h>

static LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* info) {
    (void)info;
    return EXCEPTION_EXECUTE_HANDLER;
}

int wmain(int argc, wchar_t** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndOnCrash);
    for (int i = 1; i < argc; ++i) {
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeW(argv[i], &handle);
        VS_FIXEDFILEINFO* fixed = NULL;
        UINT len = 0;
        void* block = size ? HeapAlloc(GetProcessHeap(), 0, size) : NULL;
        if (block && GetFileVersionInfoW(argv[i], 0, size, block) &&
            VerQueryValueW(block, L"\\", (void**)&fixed, &len) && len >= sizeof *fixed)
            wprintf(L"%ls %u.%u.%u.%u\n", argv[i], HIWORD(fixed->dwFileVersionMS),
                    LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                    LOWORD(fixed->dwFileVersionLS));
        else
            wprintf(L"%ls ? (error %lu)\n", argv[i], GetLastError());
        if (block)
            HeapFree(GetProcessHeap(), 0, block);
    }
    return 0;
}
