# Fails when PROGRAM needs a shared library whose name matches FORBIDDEN (a regular
# expression). Run as: cmake -DPROGRAM=<file> -DFORBIDDEN=<regex> -P check_needed_libraries.cmake
execute_process(COMMAND readelf --dynamic "${PROGRAM}"
                OUTPUT_VARIABLE dynamic
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]+\\]" needed "${dynamic}")
if(NOT needed)
    message(FATAL_ERROR "${PROGRAM} lists no needed libraries: not a dynamic program?")
endif()
set(bad "")
foreach(line IN LISTS needed)
    string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" library "${line}")
    if(library MATCHES "${FORBIDDEN}")
        list(APPEND bad "${library}")
    endif()
endforeach()
if(bad)
    message(FATAL_ERROR "${PROGRAM} needs ${bad}")
endif()
message(STATUS "${PROGRAM}: no library matches ${FORBIDDEN}")
