# The .x reader under libFuzzer: the reader and the mesh loaders are compiled into the target
# itself, so that all of them carry the fuzzer's coverage and the sanitizers.
# Run: build-fuzz/tests/fuzz/fuzz_xreader -max_len=4096 tests/fuzz/xreader_corpus
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(WARNING "fuzz_xreader needs clang (configure with CXX=clang++)")
  return()
endif()
file(GLOB _xreader_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/dxfile/*.cpp)
add_executable(fuzz_xreader ${CMAKE_CURRENT_LIST_DIR}/xreader_fuzz.cpp ${_xreader_src}
  ${CMAKE_SOURCE_DIR}/platform/d3dx8/d3dx8math.cpp ${CMAKE_SOURCE_DIR}/platform/d3dx8/d3dx8mesh.cpp
  ${CMAKE_SOURCE_DIR}/platform/d3dx8/d3dx8skin.cpp ${CMAKE_SOURCE_DIR}/platform/d3dx8/d3dx8xof.cpp)
target_compile_options(fuzz_xreader PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_xreader PRIVATE -fsanitize=fuzzer,address,undefined)
