# The lexicon tool and the stored lexicons it builds from the sources in
# data/lexicon/: every morvent-*.lex into morvent.sce, morvalen.lex into
# morvalen.sce.
add_executable(lextool ${CMAKE_SOURCE_DIR}/tools/lextool.cpp)
target_link_libraries(lextool PRIVATE kelvara_engine)
# The tests find the tool beside the kelvara program.
set_target_properties(lextool PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

file(GLOB KELVARA_MAIN_LEXICON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/lexicon/morvent-*.lex)
list(SORT KELVARA_MAIN_LEXICON_SOURCES)
if(KELVARA_MAIN_LEXICON_SOURCES)
  add_custom_command(
    OUTPUT ${KELVARA_DATA_DIR}morvent.sce
    COMMAND lextool build ${KELVARA_DATA_DIR}morvent.sce ${KELVARA_MAIN_LEXICON_SOURCES}
    COMMAND lextool lists ${CMAKE_SOURCE_DIR}/data/
    DEPENDS lextool ${KELVARA_MAIN_LEXICON_SOURCES} ${CMAKE_BINARY_DIR}/data/.staged
            ${CMAKE_SOURCE_DIR}/data/loan-stress.lst ${CMAKE_SOURCE_DIR}/data/compound-parts.lst
            ${CMAKE_SOURCE_DIR}/data/homographs.lst
    COMMENT "Building the main lexicon morvent.sce")
  list(APPEND KELVARA_DATA_OUTPUTS ${KELVARA_DATA_DIR}morvent.sce)
endif()

if(EXISTS ${CMAKE_SOURCE_DIR}/data/lexicon/morvalen.lex)
  add_custom_command(
    OUTPUT ${KELVARA_DATA_DIR}morvalen.sce
    COMMAND lextool build ${KELVARA_DATA_DIR}morvalen.sce ${CMAKE_SOURCE_DIR}/data/lexicon/morvalen.lex
    DEPENDS lextool ${CMAKE_SOURCE_DIR}/data/lexicon/morvalen.lex ${CMAKE_BINARY_DIR}/data/.staged
    COMMENT "Building the second lexicon morvalen.sce")
  list(APPEND KELVARA_DATA_OUTPUTS ${KELVARA_DATA_DIR}morvalen.sce)
endif()
