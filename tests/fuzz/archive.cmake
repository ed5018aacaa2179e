# The archive reader under libFuzzer, its sources compiled into the target with the sanitizers.
# Run: build-fuzz/tests/fuzz/fuzz_archive -max_len=8192 -timeout=5 tests/fuzz/archive_corpus
# (the corpus holds small archives from ormindale-pack: stored, LZ, audio, solid, password "pw").
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(WARNING "fuzz_archive needs clang (configure with CXX=clang++)")
  return()
endif()
file(GLOB _archive_fuzz_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/archive/*.cpp)
add_executable(fuzz_archive ${CMAKE_CURRENT_LIST_DIR}/archive_fuzz.cpp ${_archive_fuzz_src})
target_compile_options(fuzz_archive PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_archive PRIVATE -fsanitize=fuzzer,address,undefined)
