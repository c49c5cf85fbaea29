# Run by cpack once it has written the package (CPACK_POST_BUILD_SCRIPTS). The members of the
# .deb's ar archive (debian-binary, control.tar.gz, data.tar.gz) carry the modes of the files
# cpack wrote them from, which the builder's umask decides: each header's mode is made 0644,
# as dpkg-deb writes it, so that the package is the same whatever the umask.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${deb}" size)
  set(offset 8)  # after "!<arch>\n"
  while(offset LESS size)
    # A member's header: name (16), time (12), owner (6), group (6), mode (8, octal), size (10),
    # "`\n"; its data follows, padded to an even length.
    file(READ "${deb}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 58 2 magic)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT magic STREQUAL "`\n" OR NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${deb}: no ar member header at byte ${offset}")
    endif()
    math(EXPR mode_offset "${offset} + 40")
    execute_process(
      COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=\"$2\" conv=notrunc status=none"
              sh "${deb}" ${mode_offset}
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${deb}: cannot set the mode of the member at byte ${offset}")
    endif()
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
