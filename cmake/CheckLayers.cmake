# Checks that includes between the folders of src/ run one way:
#   oracle, ui          the bottom: nothing of the product above them
#   app                 oracle, ui
#   ddl                 oracle, ui, app (object DDL without windows)
#   frames              oracle, ui, app, ddl
#   feature folders     oracle, ui, app, ddl, frames, their own folder; never another feature
# and that the logic files listed in NO_WIDGETS include no widget header (neither a Qt
# Widgets header nor a product header outside that list).
# Run as: cmake -DSRC=<src folder> -DQT_WIDGETS_DIR=<QtWidgets include folder> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)

set(ALLOWED_oracle oracle)
set(ALLOWED_ui ui)
set(ALLOWED_app oracle ui app)
set(ALLOWED_ddl oracle ui app ddl)
set(ALLOWED_frames oracle ui app ddl frames)
set(FEATURES browser objects sql plsql output tools admin analysis)
set(BELOW_FEATURES oracle ui app ddl frames)

# Logic files that compile without widget headers (globs relative to src/).
set(NO_WIDGETS
    oracle/*
    ui/textfile.*
    app/vxtext.* app/dbconnection.* app/vxconnection.h app/vxabort.h app/logonstore.*
    app/settings.* app/registry.* app/settingsmessage.h ui/reservedwords.* app/vxconst.h app/usermenu.h app/cmdline.*
    app/sqlsplit.* app/sqllog.* app/dbmsoutput.*
    ddl/*
    browser/objectlist.* browser/objectops.* browser/scriptout.*
    plsql/execproc.*)

set(noWidgetFiles "")
foreach(pattern ${NO_WIDGETS})
    file(GLOB matched RELATIVE ${SRC} ${SRC}/${pattern})
    list(APPEND noWidgetFiles ${matched})
endforeach()

file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(failures "")
foreach(file ${files})
    string(REGEX MATCH "^[^/]+" folder "${file}")
    if(folder STREQUAL file)
        continue() # main.cpp sits on top of everything
    endif()
    if(DEFINED ALLOWED_${folder})
        set(allowed ${ALLOWED_${folder}})
    elseif(folder IN_LIST FEATURES)
        set(allowed ${BELOW_FEATURES} ${folder})
    else()
        list(APPEND failures "${file}: folder '${folder}' has no place in the layers")
        continue()
    endif()
    list(FIND noWidgetFiles "${file}" noWidgetIndex)
    file(STRINGS ${SRC}/${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
        if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
            set(target "${CMAKE_MATCH_1}")
            string(REGEX MATCH "^[^/]+" targetFolder "${target}")
            if(targetFolder STREQUAL target)
                list(APPEND failures "${file}: include \"${target}\" without its folder")
                continue()
            endif()
            if(NOT EXISTS ${SRC}/${target})
                continue() # not a product header (the stand-in's, a generated one)
            endif()
            if(NOT targetFolder IN_LIST allowed)
                list(APPEND failures "${file}: includes ${target} against the layers")
            endif()
            if(noWidgetIndex GREATER -1 AND NOT target IN_LIST noWidgetFiles)
                list(APPEND failures "${file}: a logic file includes ${target}, which may pull in widgets")
            endif()
        elseif(noWidgetIndex GREATER -1 AND line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
            set(header "${CMAKE_MATCH_1}")
            if(header MATCHES "^QtWidgets/" OR (QT_WIDGETS_DIR AND EXISTS ${QT_WIDGETS_DIR}/${header}))
                list(APPEND failures "${file}: a logic file includes the widget header <${header}>")
            endif()
        endif()
    endforeach()
endforeach()

if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "Includes against the layers:\n${text}")
endif()
list(LENGTH files count)
message(STATUS "layers: ${count} files checked")
