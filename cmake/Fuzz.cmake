# The fuzz configuration (VX_FUZZ=ON, clang): every library and program is compiled with
# coverage instrumentation and the sanitizers, so that libFuzzer sees the edges of the code
# under test and not only those of the harness. Only the fuzz_* binaries link libFuzzer itself.
if(VX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VX_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
