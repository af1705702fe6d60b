# Warnings for our own targets only; link it PRIVATE so that users of a library do not inherit it.
add_library(tambrix_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(tambrix_warnings INTERFACE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror)
elseif(MSVC)
    target_compile_options(tambrix_warnings INTERFACE /W4 /WX /permissive-)
endif()
