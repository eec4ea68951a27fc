# The portable core's fence: no file of link/ devices/ operations/ buffer/ files/ (and none of the
# seam declarations at the top of platform/) may include a Windows header, a *_win32 header,
# anything of platform/win32/ or anything under app/, unless its own name ends in _win32.
# And the layer order of tests/fence/layers.cmake, for every product file, _win32 ones too: no
# folder includes one above it or one beside it, nothing includes app/ or cli/ but themselves, and
# no folders include each other round in a cycle.
# usage: cmake -DSOURCE_DIR=<tree> -P check_fence.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR not set")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

set(include_pattern "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")

set(windows_headers
    "(windows|windef|winbase|winuser|wingdi|winnt|winerror|winreg|winsock2?|ws2tcpip|winspool"
    "|wininet|winioctl|winnls|winver|commctrl|commdlg|cderr|dlgs|shlobj|shlwapi|shellapi|shtypes"
    "|objbase|ole2|oleauto|olectl|tchar|mmsystem|richedit|uxtheme|dwmapi|strsafe|setupapi|prsht"
    "|process|direct|io|conio|psapi|tlhelp32|dbghelp|dbt|devguid|initguid|knownfolders"
    "|versionhelpers|sdkddkver)\\.h")
string(JOIN "" windows_headers ${windows_headers})

set(files)
foreach(dir link devices operations buffer files jobs)
    file(GLOB_RECURSE found "${SOURCE_DIR}/${dir}/*.h" "${SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND files ${found})
endforeach()
file(GLOB found "${SOURCE_DIR}/platform/*.h" "${SOURCE_DIR}/platform/*.cpp")
list(APPEND files ${found})

set(breaches)
foreach(path ${files})
    if(path MATCHES "_win32\\.(h|cpp)$")
        continue()
    endif()
    file(STRINGS "${path}" includes REGEX "${include_pattern}")
    foreach(line ${includes})
        string(REGEX REPLACE "${include_pattern}.*" "\\1" name "${line}")
        string(TOLOWER "${name}" lower)
        if(lower MATCHES "^${windows_headers}$" OR lower MATCHES "^app/" OR
           lower MATCHES "_win32\\.h$" OR lower MATCHES "^platform/win32/")
            file(RELATIVE_PATH shown "${SOURCE_DIR}" "${path}")
            list(APPEND breaches "${shown}: #include ${name}")
        endif()
    endforeach()
endforeach()

list(LENGTH files checked)
if(breaches)
    list(JOIN breaches "\n  " text)
    message(FATAL_ERROR "Portable files that reach past the fence:\n  ${text}\n"
                        "Move the Windows code into a *_win32 file or platform/win32.")
endif()
message(STATUS "${checked} portable files include no Windows header and nothing of app/")

# Each folder's level and the folders it may include besides itself.
set(folders)
set(level 0)
foreach(layer ${QV_LAYERS})
    string(REPLACE "|" ";" side_by_side "${layer}")
    foreach(dir ${side_by_side})
        list(APPEND folders ${dir})
        set(level_${dir} ${level})
    endforeach()
    math(EXPR level "${level} + 1")
endforeach()
foreach(dir ${folders})
    set(allowed_${dir})
    foreach(other ${folders})
        if(level_${other} LESS level_${dir})
            list(APPEND allowed_${dir} ${other})
        endif()
    endforeach()
endforeach()
foreach(entry ${QV_LAYERS_BESIDE})
    string(REGEX REPLACE ":.*" "" dir "${entry}")
    string(REGEX REPLACE "^[^:]*:" "" bases "${entry}")
    string(REPLACE "," ";" allowed_${dir} "${bases}")
    list(APPEND folders ${dir})
endforeach()

# Every include of another product folder, checked against the order; the folder graph kept for
# the cycle check.
set(order_breaches)
set(product_files 0)
foreach(dir ${folders})
    set(edges_${dir})
    file(GLOB_RECURSE found "${SOURCE_DIR}/${dir}/*.h" "${SOURCE_DIR}/${dir}/*.cpp")
    list(LENGTH found count)
    math(EXPR product_files "${product_files} + ${count}")
    foreach(path ${found})
        file(STRINGS "${path}" includes REGEX "${include_pattern}")
        foreach(line ${includes})
            string(REGEX REPLACE "${include_pattern}.*" "\\1" name "${line}")
            # A folder of the order may be a sub-folder (operations/frame): the longest one that
            # holds the included file is its target.
            set(target)
            if(name MATCHES "^([a-z_0-9]+/[a-z_0-9]+)/")
                set(target "${CMAKE_MATCH_1}")
            endif()
            if(NOT target IN_LIST folders)
                if(NOT name MATCHES "^([a-z_0-9]+)/")
                    continue()
                endif()
                set(target "${CMAKE_MATCH_1}")
            endif()
            if(target STREQUAL dir OR NOT target IN_LIST folders)
                continue()
            endif()
            list(APPEND edges_${dir} ${target})
            if(NOT target IN_LIST allowed_${dir})
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${path}")
                string(REPLACE ";" " " may "${allowed_${dir}}")
                list(APPEND order_breaches "${shown}: #include ${name} (${dir}/ may include ${may})")
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES edges_${dir})
endforeach()

# A cycle is also an include against the order, but it is named as such: it is the harder fault
# to undo.
set(cycles)
foreach(start ${folders})
    set(reached ${edges_${start}})
    set(frontier ${edges_${start}})
    while(frontier)
        set(next)
        foreach(dir ${frontier})
            foreach(target ${edges_${dir}})
                if(NOT target IN_LIST reached)
                    list(APPEND reached ${target})
                    list(APPEND next ${target})
                endif()
            endforeach()
        endforeach()
        set(frontier ${next})
    endwhile()
    if(start IN_LIST reached)
        list(APPEND cycles "${start}/ reaches itself through its includes")
    endif()
endforeach()

if(order_breaches OR cycles)
    list(JOIN order_breaches "\n  " text)
    list(JOIN cycles "\n  " cycle_text)
    if(NOT cycles)
        set(cycle_text "none")
    endif()
    string(REPLACE ";" " " order "${QV_LAYERS}; beside: ${QV_LAYERS_BESIDE}")
    message(FATAL_ERROR "Includes against the layer order (${order}):\n"
                        "  ${text}\nFolder cycles:\n  ${cycle_text}\n"
                        "Pass what is needed in from above, or move the shared piece down.")
endif()
string(REPLACE ";" " " order "${QV_LAYERS}")
message(STATUS "${product_files} product files keep the layer order ${order}")
