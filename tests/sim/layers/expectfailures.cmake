# Runs the layer check on the fixture tree and expects it to fail with exactly these findings.
cmake_minimum_required(VERSION 3.25)
set(EXPECTED
    "client/inner.cpp: includes values/orafuncs.h against the layers"
    "engine/catalog/bare.cpp: include \"tokenizer.h\" without its folder"
    "engine/engine.h: includes values/oravalue.h against the layers"
    "engine/misc/stray.cpp: folder 'misc' has no place in the layers"
    "engine/server/units.cpp: includes plsql/plsql.h against the layers"
    "engine/values/up.cpp: includes server/session.h against the layers")
execute_process(COMMAND ${CMAKE_COMMAND} -DSIM=${SIM} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with wrong-way includes")
endif()
string(REGEX MATCHALL "[^\n]*against the layers|[^\n]*without its folder|[^\n]*has no place in the layers" found "${err}")
list(TRANSFORM found STRIP)
foreach(line ${EXPECTED})
    if(NOT line IN_LIST found)
        message(FATAL_ERROR "the check missed: ${line}\nit said:\n${err}")
    endif()
endforeach()
list(LENGTH found n)
list(LENGTH EXPECTED m)
if(NOT n EQUAL m)
    message(FATAL_ERROR "the check found ${n} faults, ${m} expected:\n${err}")
endif()
