# Writes the bash completion of qvprog from its template and the tool's own --completion-table
# and --completion-formats.
# cmake -DQVPROG=path -DTEMPLATE=in -DOUTPUT=out -P make_completion.cmake
execute_process(COMMAND "${QVPROG}" --completion-table OUTPUT_VARIABLE table
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR table STREQUAL "")
    message(FATAL_ERROR "${QVPROG} --completion-table failed (${status})")
endif()
string(STRIP "${table}" QV_COMPLETION_TABLE)
execute_process(COMMAND "${QVPROG}" --completion-formats OUTPUT_VARIABLE formats
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT formats MATCHES "^[a-z0-9 ]+\n$")
    message(FATAL_ERROR "${QVPROG} --completion-formats failed (${status})")
endif()
string(STRIP "${formats}" QV_COMPLETION_FORMATS)
if(QV_COMPLETION_TABLE MATCHES "'")
    message(FATAL_ERROR "the completion table holds a quote")
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
