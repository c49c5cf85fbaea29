# Debian's build flags for the native programs (the Linux program, its tests, the host tools):
# the hardening every Debian package is built with, as dpkg-buildflags gives it with all its
# hardening features on, or the same flags written out where dpkg-buildflags is not installed.
# The optimisation stays the build type's, and file paths are mapped as in the Windows builds.
# Debian 12's dpkg-buildflags does not give stack clash protection and control-flow protection
# yet (newer releases of it do): they are added here.
#
# FENNRAKE_DEBIAN_FLAGS_FALLBACK is what stands in for dpkg-buildflags; run as a script
# (`cmake -P`, a unit test) the file holds it to dpkg-buildflags' answer.
set(FENNRAKE_DEBIAN_FLAGS_FALLBACK
    "CPPFLAGS=-Wdate-time -D_FORTIFY_SOURCE=2"
    "CFLAGS=-fstack-protector-strong -Wformat -Werror=format-security"
    "CXXFLAGS=-fstack-protector-strong -Wformat -Werror=format-security"
    "LDFLAGS=-Wl,-z,relro -Wl,-z,now")
set(fennrake_debian_flags_added -fstack-clash-protection -fcf-protection)

# fennrake_dpkg_buildflags(OUT_VAR): dpkg-buildflags' answer as the list above, or nothing when it
# is not installed or fails.
function(fennrake_dpkg_buildflags out_var)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  set(flags "")
  if(DPKG_BUILDFLAGS)
    foreach(name CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
      # All of the hardening; no optimisation, debugging or path mapping of its own.
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=${name} --unset=DEB_${name}_SET
                --unset=DEB_${name}_APPEND --unset=DEB_BUILD_OPTIONS
                "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
                "DEB_${name}_MAINT_STRIP=-g -O2"
                ${DPKG_BUILDFLAGS} --get ${name}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE value
        OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT result EQUAL 0)
        set(${out_var} "" PARENT_SCOPE)
        return()
      endif()
      string(REGEX REPLACE " +" " " value "${value}")
      string(STRIP "${value}" value)
      list(APPEND flags "${name}=${value}")
    endforeach()
  endif()
  set(${out_var} "${flags}" PARENT_SCOPE)
endfunction()

# fennrake_debian_flag(LIST NAME OUT_VAR): the flags of NAME in LIST as a list of arguments.
function(fennrake_debian_flag list name out_var)
  set(value "")
  foreach(item IN LISTS ${list})
    if(item MATCHES "^${name}=(.*)$")
      separate_arguments(value UNIX_COMMAND "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

fennrake_dpkg_buildflags(fennrake_debian_flags)
# `cmake -P` of this file: the flags written out must be dpkg-buildflags' (a unit test).
if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT fennrake_debian_flags)
    message(FATAL_ERROR "dpkg-buildflags is not installed or failed")
  elseif(NOT fennrake_debian_flags STREQUAL FENNRAKE_DEBIAN_FLAGS_FALLBACK)
    string(REPLACE ";" "\n  " want "${fennrake_debian_flags}")
    string(REPLACE ";" "\n  " have "${FENNRAKE_DEBIAN_FLAGS_FALLBACK}")
    message(FATAL_ERROR "dpkg-buildflags gives\n  ${want}\nwritten out:\n  ${have}")
  endif()
  message(STATUS "The flags written out are dpkg-buildflags': ${fennrake_debian_flags}")
  return()
endif()
if(fennrake_debian_flags)
  message(STATUS "Debian build flags: from dpkg-buildflags")
else()
  message(STATUS "Debian build flags: dpkg-buildflags not found, the same flags written out")
  set(fennrake_debian_flags "${FENNRAKE_DEBIAN_FLAGS_FALLBACK}")
endif()
fennrake_debian_flag(fennrake_debian_flags CPPFLAGS fennrake_cppflags)
fennrake_debian_flag(fennrake_debian_flags CFLAGS fennrake_cflags)
fennrake_debian_flag(fennrake_debian_flags CXXFLAGS fennrake_cxxflags)
fennrake_debian_flag(fennrake_debian_flags LDFLAGS fennrake_ldflags)
list(APPEND fennrake_cflags ${fennrake_debian_flags_added})
list(APPEND fennrake_cxxflags ${fennrake_debian_flags_added})
list(REMOVE_DUPLICATES fennrake_cflags)
list(REMOVE_DUPLICATES fennrake_cxxflags)
add_compile_options(${fennrake_cppflags}
                    "$<$<COMPILE_LANGUAGE:C>:${fennrake_cflags}>"
                    "$<$<COMPILE_LANGUAGE:CXX>:${fennrake_cxxflags}>")
add_link_options(${fennrake_ldflags})
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
