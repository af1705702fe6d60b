# Warnings for our own targets only; link it PRIVATE so that users of a library do not inherit it.
add_library(tambrix_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(tambrix_warnings INTERFACE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror)
elseif(MSVC)
    # As the established Qt editors build with MSVC: warnings as errors on our own code only,
    # the C library's "use the _s function instead" deprecations quiet, sources read as UTF-8,
    # and headers included with angle brackets (Qt, the libraries) treated as external and quiet.
    target_compile_options(tambrix_warnings INTERFACE /W4 /WX /permissive-)
    target_compile_definitions(tambrix_warnings INTERFACE
        _CRT_SECURE_NO_WARNINGS _CRT_NONSTDC_NO_WARNINGS _SCL_SECURE_NO_WARNINGS)
    add_compile_options(/utf-8 /Zc:__cplusplus /external:anglebrackets /external:W0)
endif()

# GCC 12 warns falsely about overlapping copies inside libstdc++'s string concatenation at -O2 and
# above (GCC bug 105329), which breaks the optimised build of correct code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(tambrix_warnings INTERFACE -Wno-restrict)
    # The same libstdc++ falsely reports a string temporary's buffer as maybe uninitialized once
    # its destructor is inlined into a long function (seen in the MinGW-w64 build at -O3): still
    # shown, no longer fatal.
    target_compile_options(tambrix_warnings INTERFACE -Wno-error=maybe-uninitialized)
endif()
