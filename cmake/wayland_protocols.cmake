# vorla_wayland_protocols(TARGET DIR NAME|XML...): C bindings of Wayland protocols, made by
# wayland-scanner (WAYLAND_SCANNER) at build time into DIR, compiled into TARGET, whose sources then
# include "NAME-client.h" for each protocol.
function(vorla_wayland_protocols target dir)
    file(MAKE_DIRECTORY ${dir})
    foreach(entry ${ARGN})
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 name)
        list(GET parts 1 xml)
        add_custom_command(OUTPUT ${dir}/${name}-client.h ${dir}/${name}.c
                           COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${dir}/${name}-client.h
                           COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${dir}/${name}.c
                           DEPENDS ${xml} VERBATIM)
        target_sources(${target} PRIVATE ${dir}/${name}.c ${dir}/${name}-client.h)
    endforeach()
    target_include_directories(${target} PRIVATE ${dir})
endfunction()
