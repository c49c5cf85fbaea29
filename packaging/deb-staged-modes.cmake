# Run by cpack once it has installed what the package holds into its staging folder, before it
# packs it (CPACK_PRE_BUILD_SCRIPTS). Installing gives the files their own modes (0644, programs
# 0755), but creates directories as the builder's umask lets mkdir: each is made 0755.
file(GLOB_RECURSE directories LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER directories EXCLUDE REGEX "/$")
set(staged "")
foreach(path IN LISTS directories)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    list(APPEND staged "${path}")
  endif()
endforeach()
if(staged)
  file(CHMOD ${staged} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
