# fennrake_form_description(TARGET DESCRIPTION): compiles a window description into a C++
# source that registers its stream, and adds that source to TARGET. Art files the
# description names are dependencies through the compiler's depfile.
function(fennrake_form_description target description)
  get_filename_component(name ${description} NAME_WE)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_stream.cpp)
  add_custom_command(
    OUTPUT ${source}
    COMMAND formc ${CMAKE_CURRENT_SOURCE_DIR}/${description} --cpp ${source}
            --stream ${CMAKE_CURRENT_BINARY_DIR}/${name}.stream
            --depfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_stream.d
    DEPENDS formc ${CMAKE_CURRENT_SOURCE_DIR}/${description}
    DEPFILE ${CMAKE_CURRENT_BINARY_DIR}/${name}_stream.d
    COMMENT "Compiling window description ${description}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
endfunction()
