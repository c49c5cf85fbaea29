# fennrake_form_description(TARGET DESCRIPTION): compiles a window description into a C++
# source that registers its stream and defines its form class's bindings, and adds that source
# to TARGET. The class is declared in the header of the description's name beside it
# (form1.frm: form1.h). Art files the description names are dependencies through the
# compiler's depfile.
function(fennrake_form_description target description)
  get_filename_component(name ${description} NAME_WE)
  get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR}/${description} DIRECTORY)
  file(RELATIVE_PATH header ${PROJECT_SOURCE_DIR} ${dir}/${name}.h)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.frm.cpp)
  add_custom_command(
    OUTPUT ${source}
    COMMAND formc ${CMAKE_CURRENT_SOURCE_DIR}/${description} --header ${header} --cpp ${source}
            --stream ${CMAKE_CURRENT_BINARY_DIR}/${name}.stream
            --depfile ${CMAKE_CURRENT_BINARY_DIR}/${name}.frm.d
    DEPENDS formc ${CMAKE_CURRENT_SOURCE_DIR}/${description}
    DEPFILE ${CMAKE_CURRENT_BINARY_DIR}/${name}.frm.d
    COMMENT "Compiling window description ${description}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
endfunction()
