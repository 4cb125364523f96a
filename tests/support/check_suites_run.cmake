cmake_minimum_required(VERSION 3.22)
# cmake -DPROGRAM=<test program> -DSUITES=<suite;suite...> -P check_suites_run.cmake
# Fails when the program defines a test suite that none of its ctest tests runs: a test whose
# suite the filters missed would otherwise never run, and nothing would say so.
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(missed)
set(seen 0)
foreach(line IN LISTS lines)
    # Suites stand at the start of a line ("Suite." or "Prefix/Suite."), their tests indented.
    if(line MATCHES "^([A-Za-z0-9_]+/)?([A-Za-z0-9_]+)\\.")
        math(EXPR seen "${seen} + 1")
        if(NOT CMAKE_MATCH_2 IN_LIST SUITES)
            list(APPEND missed ${CMAKE_MATCH_2})
        endif()
    endif()
endforeach()
if(seen EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} lists no test suite:\n${listing}")
endif()
if(missed)
    message(FATAL_ERROR "${PROGRAM} has suites that no ctest test runs: ${missed}")
endif()
