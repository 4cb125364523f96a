# Runs the layer check on the tree in planted/ and fails unless it refuses it, naming each
# planted fault and none of the uses that keep to the layers.
# Run as: cmake -DCHECK=<check_layers.cmake> -DPLANTED=<folder> -P expect_layer_faults.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCES=${PLANTED}/src -DLINKS=${PLANTED}/src_links.txt
                        -DDOT=${PLANTED}/kv.dot -P ${CHECK}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(status EQUAL 0)
    message(FATAL_ERROR "The layer check passed the planted faults:\n${output}")
endif()
set(expected
    "store/reads_widgets.h includes \"ui/widgets/link.h\": ui/widgets is not below store"
    "ui/search/asks_manager.cpp includes \"ui/manager/frm_engines.h\": ui/manager is not below ui/search"
    "platform/asks_capture.cpp includes \"capture/frm_web_browser.h\": capture is not below platform"
    "toys/toy.h includes \"store/engine_store.h\": folder toys is not in the layer order"
    "kv_store (store) links kv_ui_widgets (ui/widgets): ui/widgets is not below store"
    "kv_toys: toys is not in the layer order"
    "graphviz: kv_platform (platform) -> kv_exchange (exchange): exchange is not below platform")
set(allowed
    "reads_widgets.h includes \"platform/paths.h\""
    "reads_widgets.h includes \"store/engine_store.h\""
    "asks_manager.cpp includes \"ui/widgets/link.h\""
    "links kv_platform"
    "kv_exchange (exchange) links"
    "graphviz: kv_store (store) -> kv_platform")
set(problems "")
foreach(text IN LISTS expected)
    string(FIND "${output}" "${text}" at)
    if(at EQUAL -1)
        string(APPEND problems "\n  not reported: ${text}")
    endif()
endforeach()
foreach(text IN LISTS allowed)
    string(FIND "${output}" "${text}" at)
    if(NOT at EQUAL -1)
        string(APPEND problems "\n  reported although allowed: ${text}")
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "The layer check got the planted tree wrong:${problems}\nIts output:\n${output}")
endif()
message(STATUS "The layer check found every planted fault")
