# Runs the layer check on the fixture tree and expects it to fail with exactly these findings.
cmake_minimum_required(VERSION 3.25)
set(EXPECTED
    "core/widget.cpp: a widget-free file includes the widget header <QWidget>"
    "ddl/feature.cpp: includes objects/window.h against the layers"
    "ddl/feature.cpp: a widget-free file includes objects/window.h, which may pull in widgets"
    "app/stray.cpp: include \"engine/server/session.h\" is no file of src/")
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${SRC} -DQT_WIDGETS_DIR=${QT_WIDGETS_DIR} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with wrong includes")
endif()
string(REGEX MATCHALL "[a-z]+/[a-z]+\\.(cpp|h): [^\n]*" found "${err}")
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
