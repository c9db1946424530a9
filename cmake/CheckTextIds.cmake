# cmake -DROOT=<folder holding src/> -P CheckTextIds.cmake
#
# Fails when a numbered string or a dialog's text is asked for by a bare number
# in ROOT/src, ROOT/tests or ROOT/bench: every id a module shows is named once
# in its ids header (core/*/…Ids.h, the tools' and controls' own), and call
# sites use the name. Caught: a literal (also an arm of `?:` or a base plus
# offset)
#  - as the id argument of LoadResString, ChannelText, WorkModeText and
#    LoadModuleString, and of the controls' String; id 0 is no string there (a
#    table's warm-up read) and passes;
#  - as the dialog or the control of DialogText, the tools' Dialog and the
#    analysis dialogs' MakeButton and MakeLabel (a language after them passes);
#  - as the first argument of Text, T, ControlText and of a free text(): the
#    dialogs' and tools' readers of their own texts (a list item's ->text(0)
#    is a column and passes).
# Control 0 is a dialog's caption, so 0 counts in the last two.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
    message(FATAL_ERROR "ROOT not set")
endif()

# A literal of 1 or more (_lead) or of 0 or more (_lead0) that starts a token
# of the argument, not part of a name; a call's name that is no part of a
# longer name (_name).
set(_lead "([^,()]*[^A-Za-z0-9_])?[1-9]")
set(_lead0 "([^,()]*[^A-Za-z0-9_])?[0-9]")
set(_arg "[^,()]*,")
set(_name "(^|[^A-Za-z0-9_])")
set(_first "${_name}(LoadResString|ChannelText|WorkModeText)[ \t]*\\(${_lead}")
set(_module "${_name}LoadModuleString[ \t]*\\(${_arg}${_lead}")
set(_string "[.>]String[ \t]*\\(${_lead}")
set(_dialog "${_name}(DialogText|Dialog|MakeButton|MakeLabel)[ \t]*\\((${_arg})?${_lead0}")
set(_dialogOfFour "${_name}DialogText[ \t]*\\(${_arg}${_arg}${_lead0}[^,()]*,")
set(_text "${_name}(Text|T|ControlText)[ \t]*\\(${_lead0}")
set(_freeText "(^|[^A-Za-z0-9_.>])text[ \t]*\\(${_lead0}")

set(_violations)
set(_count 0)
foreach(_dir src tests bench)
    if(NOT IS_DIRECTORY ${ROOT}/${_dir})
        continue()
    endif()
    file(GLOB_RECURSE _files RELATIVE ${ROOT} ${ROOT}/${_dir}/*.h ${ROOT}/${_dir}/*.cpp)
    list(SORT _files)
    foreach(_file IN LISTS _files)
        if(_file MATCHES "^tests/layering/")
            continue()   # the broken trees that show this check works
        endif()
        math(EXPR _count "${_count} + 1")
        # One list element a line: brackets and semicolons would group or
        # split CMake's list, so they become words first (an index such as
        # `ids[2]` then reads `ids_LB_2`, a name, and passes).
        file(READ ${ROOT}/${_file} _content)
        if(NOT _content MATCHES "(LoadResString|ChannelText|WorkModeText|LoadModuleString|Text|T|text|String|Dialog|MakeButton|MakeLabel)[ \t]*\\(")
            continue()
        endif()
        string(REPLACE ";" "_SC_" _content "${_content}")
        string(REPLACE "[" "_LB_" _content "${_content}")
        string(REPLACE "]" "_RB_" _content "${_content}")
        string(REPLACE "\\" "_BS_" _content "${_content}")
        string(REPLACE "\n" ";" _lines "${_content}")
        foreach(_line IN LISTS _lines)
            string(REGEX REPLACE "//.*$" "" _code "${_line}")
            set(_bad FALSE)
            if(_code MATCHES "${_first}" OR _code MATCHES "${_module}")
                set(_bad TRUE)
            elseif(_code MATCHES "${_dialog}" OR _code MATCHES "${_dialogOfFour}")
                set(_bad TRUE)
            elseif(_code MATCHES "${_text}" OR _code MATCHES "${_freeText}")
                set(_bad TRUE)
            elseif(_file MATCHES "/controls/" AND _code MATCHES "${_string}")
                set(_bad TRUE)
            endif()
            if(_bad)
                string(STRIP "${_code}" _code)
                string(REPLACE "_SC_" "" _code "${_code}")
                list(APPEND _violations "${_file}: bare string id: ${_code}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(_violations)
    list(JOIN _violations "\n  " _text)
    message(FATAL_ERROR "String ids not named:\n  ${_text}")
endif()
message(STATUS "String ids named in ${_count} files")
