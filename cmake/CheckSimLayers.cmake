# Checks that includes between the parts of the stand-in's engine run one way, each part
# on top of the ones below it:
#   values       numbers, dates, formats, error texts
#   syntax       tokenizer, parser, syntax tree
#   catalog      vx_* tables, dictionary views, physical attributes
#   translator   Oracle SQL onto SQLite
#   server       sessions, transactions, DDL and DML, faults, journal
#   plsql        compiler, interpreter, stored units (reaches the server through its
#                sessions; the server knows it only through server/unitruntime.h)
# engine.h, the interface, includes no part; engine.cpp, the entry, may include any.
# Inside the engine a header is named with its part's folder. The client library and the
# tools reach the engine only through its interface headers (INTERFACE below).
# Run as: cmake -DSIM=<sim folder> -P CheckSimLayers.cmake
cmake_minimum_required(VERSION 3.25)

set(PARTS values syntax catalog translator server plsql)
set(INTERFACE engine.h values/oravalue.h)

set(failures "")
function(check_includes file allowedParts allowRoot)
    file(STRINGS ${SIM}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    get_filename_component(dir ${file} DIRECTORY)
    foreach(line ${lines})
        if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
            continue()
        endif()
        set(target "${CMAKE_MATCH_1}")
        if(target STREQUAL "engine.h")
            if(file STREQUAL "engine/engine.h")
                list(APPEND failures "${file}: the interface includes ${target}")
            endif()
            continue()
        endif()
        string(REGEX MATCH "^[^/]+" targetPart "${target}")
        if(targetPart IN_LIST PARTS AND EXISTS ${SIM}/engine/${target})
            if(allowRoot)
                continue()
            endif()
            if(NOT allowedParts STREQUAL "INTERFACE" AND targetPart IN_LIST allowedParts)
                continue()
            endif()
            if(allowedParts STREQUAL "INTERFACE" AND target IN_LIST INTERFACE)
                continue()
            endif()
            list(APPEND failures "${file}: includes ${target} against the layers")
        elseif(EXISTS ${SIM}/engine/${target} OR EXISTS ${SIM}/engine/${dir}/${target})
            list(APPEND failures "${file}: includes ${target} against the layers")
        elseif(dir MATCHES "^engine/" AND NOT EXISTS ${SIM}/${dir}/${target})
            # Not an engine header by its folder: a part's own header named bare, or a
            # header of another project.
            foreach(part ${PARTS})
                if(EXISTS ${SIM}/engine/${part}/${target})
                    list(APPEND failures "${file}: include \"${target}\" without its folder")
                endif()
            endforeach()
        elseif(dir MATCHES "^engine/." AND EXISTS ${SIM}/${dir}/${target})
            list(APPEND failures "${file}: include \"${target}\" without its folder")
        endif()
    endforeach()
    set(failures ${failures} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SIM} ${SIM}/*.h ${SIM}/*.cpp)
foreach(file ${files})
    if(file MATCHES "^engine/([^/]+)/")
        set(part ${CMAKE_MATCH_1})
        list(FIND PARTS ${part} index)
        if(index LESS 0)
            list(APPEND failures "${file}: folder '${part}' has no place in the layers")
            continue()
        endif()
        list(SUBLIST PARTS 0 ${index} below)
        check_includes(${file} "${below};${part}" FALSE)
    elseif(file STREQUAL "engine/engine.cpp")
        check_includes(${file} "" TRUE)
    elseif(file MATCHES "^engine/")
        check_includes(${file} "" FALSE)
    else()
        check_includes(${file} "INTERFACE" FALSE)
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "Includes against the stand-in's layers:\n${text}")
endif()
list(LENGTH files count)
message(STATUS "stand-in layers: ${count} files checked")
