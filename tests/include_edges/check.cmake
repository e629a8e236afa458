# Builds TARGET in BUILD_DIR. OUTCOME REACHES: the build must succeed.
# OUTCOME FAILS: it must fail, and because HEADER was not found (not for a
# reason that would make the case prove nothing).
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REPLACE "." "\\." header_pattern "${HEADER}")
if(OUTCOME STREQUAL "REACHES")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${HEADER} should be reachable from ${TARGET}:\n${output}")
    endif()
elseif(OUTCOME STREQUAL "FAILS")
    if(result EQUAL 0)
        message(FATAL_ERROR "${TARGET} includes ${HEADER} across a missing edge, and it built")
    endif()
    # gcc: "HEADER: No such file or directory"; clang: "'HEADER' file not found".
    if(NOT output MATCHES "${header_pattern}: No such file or directory"
       AND NOT output MATCHES "'${header_pattern}' file not found")
        message(FATAL_ERROR "${TARGET} failed, but not for want of ${HEADER}:\n${output}")
    endif()
else()
    message(FATAL_ERROR "OUTCOME is REACHES or FAILS, not '${OUTCOME}'")
endif()
