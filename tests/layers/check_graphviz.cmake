# Configures the source tree afresh into WORK with cmake --graphviz and holds the edges it draws
# to the layer order (check_layers.cmake).
# Run as: cmake -DSOURCE_TREE=<top folder> -DWORK=<folder> -DGENERATOR=<name> -DLINKS=<file>
#               -P check_graphviz.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_TREE}" -B "${WORK}" -G "${GENERATOR}"
                        -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF "--graphviz=${WORK}/kv.dot"
                RESULT_VARIABLE status
                OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --graphviz failed:\n${output}")
endif()
set(SOURCES "${SOURCE_TREE}/src")
set(DOT "${WORK}/kv.dot")
include(${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake)
