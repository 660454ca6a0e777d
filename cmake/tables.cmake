# The static tables of data/ are embedded in the program: a host tool reads and checks each table
# and writes a C++ source that is compiled into velmo_core.  A table that does not parse fails
# the build, never a run.  Each generated source goes into the layer that declares its table.
add_executable(velmo_tablegen ${CMAKE_SOURCE_DIR}/data/tablegen.cpp)
target_include_directories(velmo_tablegen PRIVATE ${CMAKE_SOURCE_DIR})

set(VELMO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${VELMO_GENERATED_DIR})
function(velmo_embed_table layer kind input output)
  add_custom_command(
    OUTPUT ${VELMO_GENERATED_DIR}/${output}
    COMMAND velmo_tablegen ${kind} ${CMAKE_SOURCE_DIR}/data/${input} ${VELMO_GENERATED_DIR}/${output}
    DEPENDS velmo_tablegen ${CMAKE_SOURCE_DIR}/data/${input}
    COMMENT "Embedding data/${input}"
    VERBATIM)
  set(VELMO_TABLE_SOURCES_${layer} ${VELMO_TABLE_SOURCES_${layer}} ${VELMO_GENERATED_DIR}/${output}
      PARENT_SCOPE)
endfunction()

velmo_embed_table(nucdata mass mass-excess.dat mass_table_data.cpp)
velmo_embed_table(nucdata barash nonelastic-barashenkov.dat barash_table_data.cpp)
velmo_embed_table(app abundance natural-abundances.dat abundance_table_data.cpp)
velmo_embed_table(evap fragments fermi-fragments.dat fragment_table_data.cpp)
