# The portable core's fence: no file of link/ devices/ operations/ buffer/ files/ (and none of the
# seam declarations at the top of platform/) may include a Windows header, a *_win32 header,
# anything of platform/win32/ or anything under app/, unless its own name ends in _win32.
# usage: cmake -DSOURCE_DIR=<tree> -P check_fence.cmake
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR not set")
endif()

set(windows_headers
    "(windows|windef|winbase|winuser|wingdi|winnt|winerror|winreg|winsock2?|ws2tcpip|winspool"
    "|wininet|winioctl|winnls|winver|commctrl|commdlg|cderr|dlgs|shlobj|shlwapi|shellapi|shtypes"
    "|objbase|ole2|oleauto|olectl|tchar|mmsystem|richedit|uxtheme|dwmapi|strsafe|setupapi|prsht"
    "|process|direct|io|conio|psapi|tlhelp32|dbghelp|dbt|devguid|initguid|knownfolders"
    "|versionhelpers|sdkddkver)\\.h")
string(JOIN "" windows_headers ${windows_headers})

set(files)
foreach(dir link devices operations buffer files)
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
    file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
    foreach(line ${includes})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" name "${line}")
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
