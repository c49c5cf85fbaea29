# The build machine's tools that a cross build runs (formc), imported from a native tree of
# this source: the one FENNRAKE_HOST_TOOLS names when it is there, else a host-tools-only
# tree that the cross build configures inside its own directory. Every build of the cross
# tree first brings formc in that tree up to date.
if(FENNRAKE_HOST_TOOLS AND EXISTS "${FENNRAKE_HOST_TOOLS}")
  get_filename_component(fennrake_host_dir "${FENNRAKE_HOST_TOOLS}" DIRECTORY)
else()
  # Configured with the build machine's default compilers: no toolchain file is passed on.
  set(fennrake_host_dir ${PROJECT_BINARY_DIR}/host-tools)
  message(STATUS "Configuring the host tools in ${fennrake_host_dir}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${fennrake_host_dir}
            -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=Release -DFENNRAKE_HOST_TOOLS_ONLY=ON
    RESULT_VARIABLE fennrake_host_result
    OUTPUT_VARIABLE fennrake_host_output
    ERROR_VARIABLE fennrake_host_output)
  if(NOT fennrake_host_result EQUAL 0)
    message(FATAL_ERROR "Configuring the host tools in ${fennrake_host_dir} failed:\n"
                        "${fennrake_host_output}")
  endif()
endif()
include(${fennrake_host_dir}/host-tools.cmake)

# Always run; formc's file is its by-product, so what formc makes is only redone when the
# host build changed it (and cleaning this tree deletes it: the next build relinks it).
# BYPRODUCTS cannot take $<TARGET_FILE> of an imported target.
get_target_property(fennrake_formc formc LOCATION)
add_custom_target(host_tools
  COMMAND ${CMAKE_COMMAND} --build ${fennrake_host_dir} --target formc
  BYPRODUCTS ${fennrake_formc}
  COMMENT "Bringing formc in ${fennrake_host_dir} up to date"
  VERBATIM)
add_dependencies(formc host_tools)
