# corvane_autogen_follows_glob(<target> <files the target's glob found>)
# Automoc reruns only when a file it last read changed, so a source that a
# CONFIGURE_DEPENDS glob has just found would get no moc. When the list of
# such files changes, the target's automoc time stamp goes. (The libraries of
# src/ list their sources, so editing the list reruns automoc by itself.)
function(corvane_autogen_follows_glob target)
    set(_list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_globbed.txt)
    string(JOIN "\n" _list_text ${ARGN})
    set(_old_text "")
    if(EXISTS ${_list_file})
        file(READ ${_list_file} _old_text)
    endif()
    if(NOT _old_text STREQUAL _list_text)
        file(WRITE ${_list_file} "${_list_text}")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    endif()
endfunction()

# corvane_add_test_suite(NAME <suite> LABEL <core|gui|db|comm> [GUI] [LIBS ...] [SOURCES ...])
# Builds one executable per suite from every tst_*.cpp of the calling folder
# (plus SOURCES) and the shared test main, and registers each test class of it
# (CORVANE_TEST(Class)) as a CTest test of its own, "<suite>.<Class>", which
# runs the executable with "-class <Class>". So ctest -j spreads the classes
# and each keeps its own result.
function(corvane_add_test_suite)
    cmake_parse_arguments(S "GUI" "NAME;LABEL;TIMEOUT" "LIBS;SOURCES" ${ARGN})
    file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    set(_exe tst_${S_NAME})
    if(S_GUI)
        set(_main ${PROJECT_SOURCE_DIR}/tests/support/TestMainGui.cpp)
        list(APPEND S_LIBS Qt6::Widgets)
    else()
        set(_main ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
    endif()
    add_executable(${_exe} ${_main} ${_tests} ${S_SOURCES})
    corvane_autogen_follows_glob(${_exe} ${_tests})
    target_link_libraries(${_exe} PRIVATE corvane_options corvane_testsupport Qt6::Test ${S_LIBS})
    if(NOT S_TIMEOUT)
        set(S_TIMEOUT 300)
    endif()

    # The classes are read from the test files; a changed file configures again.
    set(_classes)
    foreach(_file IN LISTS _tests)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_file})
        file(STRINGS ${_file} _lines REGEX "^CORVANE_TEST\\(")
        foreach(_line IN LISTS _lines)
            if(_line MATCHES "^CORVANE_TEST\\(([A-Za-z_][A-Za-z0-9_]*)\\)")
                list(APPEND _classes ${CMAKE_MATCH_1})
            endif()
        endforeach()
    endforeach()
    if(NOT _classes)
        message(FATAL_ERROR "Test suite ${S_NAME} registers no test class")
    endif()

    foreach(_class IN LISTS _classes)
        set(_test ${S_NAME}.${_class})
        add_test(NAME ${_test} COMMAND ${_exe} -class ${_class})
        set_tests_properties(${_test} PROPERTIES LABELS "${S_LABEL}" TIMEOUT ${S_TIMEOUT}
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LOCPATH=${CMAKE_BINARY_DIR}/locale;CORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    endforeach()
endfunction()
