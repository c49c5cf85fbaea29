# fennrake_gzip(SOURCE NAME OUT_VAR): SOURCE compressed at build time as NAME in the current
# build folder, the way Debian wants installed documentation (gzip -9, no name or time stamp:
# the same source gives the same bytes); sets OUT_VAR to its path.
find_program(GZIP gzip REQUIRED)
function(fennrake_gzip source name out_var)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${GZIP} -9nc ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER ${name} target)
  add_custom_target(gzip_${target} ALL DEPENDS ${output})
  set_property(GLOBAL APPEND PROPERTY FENNRAKE_GZIP_TARGETS gzip_${target})
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()
