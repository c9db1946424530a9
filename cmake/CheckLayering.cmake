# cmake -DROOT=<folder holding src/> -DGUI_HEADER_DIRS=<dir|dir> -P CheckLayering.cmake
#
# Fails when a file of ROOT/src breaks the layering:
#  - an include of a higher core subsystem (common < storage, controls <
#    registry < acquisition < monitor, analysis < shell, realtime; controls < map), or of ui/ or host/
#    from the core;
#  - ui/ including anything of the core but common, or host/;
#  - a Qt Gui or Widgets header included from the core;
#  - the old global frame pointer mentioned in core/acquisition or core/shell;
#  - anywhere in src/: processor intrinsics (an *intrin.h or arm_neon.h
#    include, target attributes, vector extensions, __builtin_ia32_ and
#    __builtin_cpu_ calls) or inline assembly. The program runs on x86-64 and
#    ARM64 station hosts alike from one plain C++ source;
#  - anywhere in src/: a thread started outside the two ways work leaves the
#    GUI thread (QtConcurrent or a thread pool for one-shot work, a worker on
#    a QThread for long-lived writers): std::thread or std::jthread (asking
#    std::thread::hardware_concurrency is fine), QThread::create, detach();
#  - anywhere in src/: a process-wide variable declared extern. What a part of
#    the program needs (the program folder, the log) is handed to it by the
#    start that makes it; constants, extern "C" and extern templates are fine.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
    message(FATAL_ERROR "ROOT not set")
endif()

set(_rank_common 0)
set(_rank_storage 1)
set(_rank_controls 1)
set(_rank_map 2)
set(_rank_registry 2)
set(_rank_acquisition 3)
set(_rank_monitor 4)
set(_rank_analysis 4)
set(_rank_shell 5)
set(_rank_realtime 5)

# Header names of Qt Gui and Widgets (QColor, QWidget, ...).
set(_gui_headers)
string(REPLACE "|" ";" _gui_dirs "${GUI_HEADER_DIRS}")
foreach(_dir IN LISTS _gui_dirs)
    file(GLOB _names RELATIVE ${_dir} ${_dir}/Q*)
    list(APPEND _gui_headers ${_names})
endforeach()

set(_violations)
file(GLOB_RECURSE _files RELATIVE ${ROOT}/src ${ROOT}/src/*.h ${ROOT}/src/*.cpp)
list(SORT _files)
foreach(_file IN LISTS _files)
    string(REGEX MATCH "^[^/]+" _side "${_file}")
    set(_sub "")
    if(_side STREQUAL "core")
        string(REGEX MATCH "^core/([^/]+)/" _m "${_file}")
        set(_sub "${CMAKE_MATCH_1}")
    endif()
    file(STRINGS ${ROOT}/src/${_file} _lines
         REGEX "^[ \t]*#[ \t]*include|g_pMainFrame|asm|target|vector_size|__builtin_|thread|Thread::create|detach|extern")
    foreach(_line IN LISTS _lines)
        if(_line MATCHES "#[ \t]*include[ \t]*<([a-z0-9_]*intrin|arm_neon|arm_sve|arm_acle|cpuid)\\.h>")
            list(APPEND _violations "${_file}: processor intrinsics <${CMAKE_MATCH_1}.h>")
        endif()
        if(_line MATCHES "gnu::target|__attribute__[ \t]*\\(\\([ \t]*(target|vector_size)|__builtin_ia32_|__builtin_cpu_")
            list(APPEND _violations "${_file}: processor intrinsics (target attributes, vector types or builtins)")
        endif()
        if(_line MATCHES "(^|[^A-Za-z0-9_])(asm|__asm__|__asm)[ \t]*(volatile|__volatile__|goto)?[ \t]*\\(")
            list(APPEND _violations "${_file}: inline assembly")
        endif()
        string(REPLACE "std::thread::hardware_concurrency" "" _bare "${_line}")
        if(_bare MATCHES "std::j?thread([^A-Za-z0-9_]|$)|QThread::create[ \t]*[(<]|(\\.|->)[ \t]*detach[ \t]*\\(")
            list(APPEND _violations "${_file}: a thread outside the two idioms")
        endif()
        if(_line MATCHES "^[ \t]*extern[ \t]"
           AND NOT _line MATCHES "^[ \t]*extern[ \t]+(\"C\"|template[ \t]|const[ \t]|constexpr[ \t])")
            list(APPEND _violations "${_file}: a process-wide variable (extern)")
        endif()
        if(_line MATCHES "g_pMainFrame" AND _sub MATCHES "^(acquisition|shell)$")
            list(APPEND _violations "${_file}: mentions the global frame pointer")
        endif()
        if(_line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
            set(_inc "${CMAKE_MATCH_1}")
            string(REGEX MATCH "^[^/]+" _inc_side "${_inc}")
            if(_side STREQUAL "core")
                if(_inc_side MATCHES "^(ui|host)$")
                    list(APPEND _violations "${_file}: upward include of ${_inc}")
                elseif(_inc_side STREQUAL "core" AND _inc MATCHES "^core/([^/]+)/")
                    set(_to "${CMAKE_MATCH_1}")
                    if(NOT DEFINED _rank_${_sub} OR NOT DEFINED _rank_${_to})
                        list(APPEND _violations "${_file}: include of ${_inc} from an unknown subsystem")
                    elseif(NOT _sub STREQUAL _to AND NOT _rank_${_to} LESS _rank_${_sub})
                        list(APPEND _violations "${_file}: upward include of ${_inc}")
                    endif()
                endif()
            elseif(_side STREQUAL "ui")
                if(_inc_side STREQUAL "host" OR (_inc_side STREQUAL "core" AND NOT _inc MATCHES "^core/common/"))
                    list(APPEND _violations "${_file}: upward include of ${_inc}")
                endif()
            endif()
        elseif(_side STREQUAL "core" AND _line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
            set(_inc "${CMAKE_MATCH_1}")
            if(_inc MATCHES "^Qt(Gui|Widgets)/" OR _inc IN_LIST _gui_headers)
                list(APPEND _violations "${_file}: GUI header <${_inc}> in the core")
            endif()
        endif()
    endforeach()
endforeach()

if(_violations)
    list(JOIN _violations "\n  " _text)
    message(FATAL_ERROR "Layering broken:\n  ${_text}")
endif()
list(LENGTH _files _count)
message(STATUS "Layering holds for ${_count} files")
