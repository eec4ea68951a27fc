# Writes a help2man include file with a COMMANDS section: every qvprog command's own --help, so
# that the manual page holds each command's options and never drifts from the tool.
# cmake -DQVPROG=path -DOUTPUT=file -P make_command_pages.cmake
execute_process(COMMAND "${QVPROG}" --completion-table OUTPUT_VARIABLE table
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${QVPROG} --completion-table failed (${status})")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(text "[COMMANDS]\n")
foreach(line IN LISTS lines)
    if(line STREQUAL "")
        continue()
    endif()
    string(REGEX REPLACE " .*" "" command "${line}")
    execute_process(COMMAND "${QVPROG}" "${command}" --help OUTPUT_VARIABLE help
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${QVPROG} ${command} --help failed (${status})")
    endif()
    # roff: backslashes doubled, minus signs as \-, and no line may begin with . or '.
    string(REPLACE "\\" "\\e" help "${help}")
    string(REPLACE "-" "\\-" help "${help}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
    string(APPEND text ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
