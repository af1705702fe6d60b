# The fuzz build: every library is compiled with libFuzzer's coverage hooks and the address and
# undefined-behaviour sanitizers, so that a fault deep inside a reader is seen where it happens.
# The fuzz targets themselves add libFuzzer's main (fuzz/CMakeLists.txt).
if(TAMBRIX_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TAMBRIX_BUILD_FUZZ needs clang (the fuzz preset picks clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
