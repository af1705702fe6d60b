# Warnings for our own targets only; link it PRIVATE so that users of a library do not inherit it.
add_library(tambrix_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(tambrix_warnings INTERFACE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror)
elseif(MSVC)
    target_compile_options(tambrix_warnings INTERFACE /W4 /WX /permissive-)
endif()

# GCC 12 warns falsely about overlapping copies inside libstdc++'s string concatenation at -O2 and
# above (GCC bug 105329), which breaks the optimised build of correct code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(tambrix_warnings INTERFACE -Wno-restrict)
endif()
