# The layering the build states, checked twice: here at configure time (core
# targets link only downward and never Qt Gui or Widgets) and by the ctest
# "layering" (cmake/CheckLayering.cmake scans the includes of src/).

# Appends to `out` every library `target` links, directly or through the
# libraries it links (imported Qt targets included).
function(_corvane_collect_links target out)
    set(_seen ${${out}})
    set(_todo ${target})
    while(_todo)
        list(POP_FRONT _todo _t)
        if(NOT TARGET ${_t} OR _t IN_LIST _seen)
            continue()
        endif()
        list(APPEND _seen ${_t})
        get_target_property(_type ${_t} TYPE)
        set(_links)
        if(NOT _type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(_direct ${_t} LINK_LIBRARIES)
            if(_direct)
                list(APPEND _links ${_direct})
            endif()
        endif()
        get_target_property(_iface ${_t} INTERFACE_LINK_LIBRARIES)
        if(_iface)
            list(APPEND _links ${_iface})
        endif()
        foreach(_l IN LISTS _links)
            # $<LINK_ONLY:x> wraps the private links of a static library.
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _l "${_l}")
            if(NOT _l MATCHES "^\\$<")
                list(APPEND _todo ${_l})
            endif()
        endforeach()
    endwhile()
    set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# corvane_check_core_links(<core targets, lowest layer first>)
# Fails when one of them links, however indirectly, Qt Gui or Widgets, the
# windows, or a core target listed after it.
function(corvane_check_core_links)
    set(_above ${ARGN})
    foreach(_target IN LISTS ARGN)
        list(POP_FRONT _above)
        set(_all)
        _corvane_collect_links(${_target} _all)
        foreach(_forbidden Qt6::Gui Qt6::Widgets Qt::Gui Qt::Widgets corvane_ui corvane_host ${_above})
            if(_forbidden IN_LIST _all)
                message(FATAL_ERROR "${_target} links ${_forbidden}: the core links only downward and never the GUI")
            endif()
        endforeach()
    endforeach()
endfunction()

# The ctest that scans the includes; `root` is the folder holding src/.
function(corvane_add_layering_test name root)
    get_target_property(_gui_dirs Qt6::Gui INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(_widgets_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
    set(_headers)
    foreach(_dir IN LISTS _gui_dirs _widgets_dirs)
        if(_dir MATCHES "/Qt(Gui|Widgets)$")
            list(APPEND _headers ${_dir})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES _headers)
    string(REPLACE ";" "|" _headers "${_headers}")
    add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND} -DROOT=${root} "-DGUI_HEADER_DIRS=${_headers}"
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake)
    set_tests_properties(${name} PROPERTIES LABELS core)
endfunction()
