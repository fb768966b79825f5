# Checks that includes between the folders of src/ run one way:
#   oracle              the access layer: nothing of the product above it
#   core                oracle (settings, type catalog, SQL text, the connection: no widgets)
#   ui                  core (the component set: no Oracle)
#   app                 oracle, core, ui
#   ddl                 oracle, core (object DDL without windows: no widgets)
#   frames              oracle, core, ui, app, ddl
#   feature folders     the layers above, their own folder; never another feature
# that every product include resolves to a file of src/ (a header of the stand-in or a
# misspelt one does not), and that the widget-free files (the folders oracle, core and
# ddl, and the plain classes of the feature folders listed in LOGIC) include no widget
# header (neither a Qt Widgets header nor a product header outside the widget-free set).
# The build enforces the same for the libraries; this check names the offending line.
# Run as: cmake -DSRC=<src folder> -DQT_WIDGETS_DIR=<QtWidgets include folder> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)

set(ALLOWED_oracle oracle)
set(ALLOWED_core oracle core)
set(ALLOWED_ui core ui)
set(ALLOWED_app oracle core ui app)
set(ALLOWED_ddl oracle core ddl)
set(ALLOWED_frames oracle core ui app ddl frames)
set(FEATURES browser objects sql plsql output tools admin analysis)
set(BELOW_FEATURES oracle core ui app ddl frames)

# Widget-free: whole folders, and the plain classes of the feature folders (their own
# libraries vx_<feature>_logic in src/CMakeLists.txt).
set(NO_WIDGETS
    oracle/* core/* ddl/*
    browser/objectlist.* browser/objectops.* browser/scriptout.*
    sql/sqlhistory.* objects/tablerecreate.* objects/tabledata.* plsql/execproc.*)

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
                # A moc file of the unit itself is generated beside it.
                if(NOT target MATCHES "^moc_|\\.moc$")
                    list(APPEND failures "${file}: include \"${target}\" without its folder")
                endif()
                continue()
            endif()
            if(NOT EXISTS ${SRC}/${target})
                list(APPEND failures "${file}: include \"${target}\" is no file of src/")
                continue()
            endif()
            if(NOT targetFolder IN_LIST allowed)
                list(APPEND failures "${file}: includes ${target} against the layers")
            endif()
            if(noWidgetIndex GREATER -1 AND NOT target IN_LIST noWidgetFiles)
                list(APPEND failures "${file}: a widget-free file includes ${target}, which may pull in widgets")
            endif()
        elseif(noWidgetIndex GREATER -1 AND line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
            set(header "${CMAKE_MATCH_1}")
            if(header MATCHES "^QtWidgets/" OR (QT_WIDGETS_DIR AND EXISTS ${QT_WIDGETS_DIR}/${header}))
                list(APPEND failures "${file}: a widget-free file includes the widget header <${header}>")
            endif()
        endif()
    endforeach()
endforeach()

if(failures)
    # One finding a line, unwrapped, then the verdict.
    foreach(f ${failures})
        message(NOTICE "${f}")
    endforeach()
    list(LENGTH failures n)
    message(FATAL_ERROR "${n} includes against the layers")
endif()
list(LENGTH files count)
message(STATUS "layers: ${count} files checked")
