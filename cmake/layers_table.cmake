# The layers as every build declares them: one line per target made from src/, written to
# layers.txt in the build tree once the whole tree has been configured (a deferred call at the end of
# the top-level directory), so a library added anywhere under src/ is in it without a change here.
# tests/layers reads this build's table, and configures the Windows and Emscripten builds to read
# theirs, so that their files are checked on Linux too.

# vorla_src_targets(<dir> <out>): the build's targets defined in dir and below it.
function(vorla_src_targets dir out)
    get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        vorla_src_targets(${sub} more)
        list(APPEND found ${more})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# One line per target made from src/ (and the top directory's, which hold the platform's interface):
#   name|type|its directory|archive or "-"|linked names|sources
# Lists are separated by spaces; sources are as the target names them, relative to its directory.
function(vorla_write_layers_table output)
    vorla_src_targets(${PROJECT_SOURCE_DIR} targets)
    set(table "")
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        get_target_property(dir ${target} SOURCE_DIR)
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${dir})
        if(NOT (where STREQUAL "" OR where MATCHES "^src(/|$)"))
            continue()
        endif()
        if(type STREQUAL "INTERFACE_LIBRARY")
            set(archive "-")
            set(links "$<JOIN:$<TARGET_PROPERTY:${target},INTERFACE_LINK_LIBRARIES>, >")
            set(sources "$<JOIN:$<TARGET_PROPERTY:${target},SOURCES>, >") # its headers, when it lists them
        else()
            set(archive "-")
            if(type STREQUAL "STATIC_LIBRARY")
                set(archive "$<TARGET_FILE:${target}>")
            endif()
            set(links "$<JOIN:$<TARGET_PROPERTY:${target},LINK_LIBRARIES>, >")
            set(sources "$<JOIN:$<TARGET_PROPERTY:${target},SOURCES>, >")
        endif()
        string(APPEND table "${target}|${type}|${dir}|${archive}|${links}|${sources}\n")
    endforeach()
    file(GENERATE OUTPUT ${output} CONTENT "${table}")
endfunction()

# A deferred call's arguments are read when it runs, in the top directory: the path goes in as text.
cmake_language(EVAL CODE
               "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL vorla_write_layers_table [[${PROJECT_BINARY_DIR}/layers.txt]])")
