# The core layers must build without Qt: fail the configure step if a Qt header creeps in.
function(tambrix_check_qt_free)
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
        foreach(source IN LISTS sources)
            file(STRINGS ${source} hits REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
            if(hits)
                message(FATAL_ERROR "${source} includes Qt, but ${dir}/ must stay free of Qt")
            endif()
        endforeach()
    endforeach()
endfunction()
