// Extracts one archive with TMiniZip, as the wizard does (UnzipAll, folders kept, overwriting
// on), so run.sh can time it as a process beside unzip and bsdtar.
#include "zip/mini_zip.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ARCHIVE DESTINATION\n", argv[0]);
        return 2;
    }
    vx::TMiniZip zip;
    zip.ZipFileName(argv[1]);
    return zip.UnzipAll(argv[2]) ? 0 : 1;
}
