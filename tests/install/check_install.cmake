# Installs the build as a packager would and checks what lands where:
#  1. with --prefix into a scratch directory (the prefix given at install time);
#  2. staged with DESTDIR under the configured prefix;
# then the installed kelvara, given the installed data, must write the same
# MBROLA lines as the build's, and a project of its own, configured against
# the prefix, must build, link and speak likewise.
# Called by CTest with BUILD_DIR, SOURCE_DIR, KELVARA, CONFIGURED_PREFIX,
# BINDIR, LIBDIR, INCLUDEDIR, PUBLIC_HEADERS, CXX, BUILD_TYPE, SYNTH_SOURCES
# ('|' separates list items).
cmake_minimum_required(VERSION 3.16)

set(scratch "${BUILD_DIR}/install-test")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}/home")
# No personal ~/.kelvararc may steer either program to other data.
set(ENV{HOME} "${scratch}/home")
unset(ENV{HOST})
unset(ENV{DESTDIR})

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

# Runs a command; its standard output goes to out_var.
function(run out_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(JOIN " " cmd ${ARGN})
    fail("'${cmd}' failed (${rc}):\n${out}\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(expect_file path)
  if(NOT EXISTS "${path}")
    fail("not installed: ${path}")
  endif()
endfunction()

function(expect_invpath cfg voice_dir)
  file(STRINGS "${cfg}" lines REGEX "^INVPATH=")
  if(NOT lines STREQUAL "INVPATH=${voice_dir}")
    fail("${cfg}: expected INVPATH=${voice_dir}, found '${lines}'")
  endif()
endfunction()

function(expect_same_text expected actual what)
  file(READ "${expected}" a)
  file(READ "${actual}" b)
  if(a STREQUAL "")
    fail("the build's kelvara wrote nothing for ${what}")
  endif()
  if(NOT a STREQUAL b)
    fail("${what}: ${actual} differs from the build's ${expected}")
  endif()
endfunction()

# 1. The prefix given at install time.
set(prefix "${scratch}/prefix")
run(install_log "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
set(data "${prefix}/kelvara/data/")
foreach(file "${BINDIR}/kelvara" "${LIBDIR}/libkelvara_engine.a"
             "${LIBDIR}/cmake/kelvara/kelvaraConfig.cmake"
             "${LIBDIR}/cmake/kelvara/kelvaraConfigVersion.cmake"
             kelvara/data/morvent.cfg kelvara/data/morvent.sce kelvara/data/voices/female.dur
             share/man/man1/kelvara.1 share/man/man1/kelvara-synth.1 share/doc/kelvara/LICENSE)
  expect_file("${prefix}/${file}")
endforeach()
if(SYNTH_SOURCES)
  expect_file("${prefix}/${BINDIR}/kelvara-synth")
endif()
expect_invpath("${data}morvent.cfg" "${data}voices/")
if(EXISTS "${data}lexicon" OR EXISTS "${data}rules")
  fail("the lexicon and rule sources were installed with the data")
endif()

# Only the public headers, and each of them.
string(REPLACE "|" ";" PUBLIC_HEADERS "${PUBLIC_HEADERS}")
set(wanted "")
foreach(header ${PUBLIC_HEADERS})
  get_filename_component(name "${header}" NAME)
  list(APPEND wanted "${name}")
endforeach()
file(GLOB installed RELATIVE "${prefix}/${INCLUDEDIR}/kelvara" "${prefix}/${INCLUDEDIR}/kelvara/*")
list(SORT wanted)
list(SORT installed)
if(NOT wanted STREQUAL installed)
  fail("installed headers '${installed}', expected the public ones '${wanted}'")
endif()

# The waveform voices: installed when built, else said once.
string(REGEX MATCHALL "waveform voices? [a-z ]+ not installed" said "${install_log}")
list(LENGTH said said_count)
set(unbuilt "")
foreach(voice female male)
  if(EXISTS "${BUILD_DIR}/data/voices/${voice}.ind")
    expect_file("${data}voices/${voice}.ind")
  else()
    list(APPEND unbuilt ${voice})
  endif()
endforeach()
if(unbuilt AND NOT said_count EQUAL 1)
  fail("voices ${unbuilt} were not built, and the install said so ${said_count} times:\n${install_log}")
endif()
if(NOT unbuilt AND NOT said_count EQUAL 0)
  fail("every voice was built, yet the install says one is missing:\n${install_log}")
endif()

# A relative prefix is taken from where the install runs, and the
# configuration still names the voice directory absolutely.
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix relative
                WORKING_DIRECTORY "${scratch}" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  fail("the install with a relative prefix failed (${rc})")
endif()
expect_invpath("${scratch}/relative/kelvara/data/morvent.cfg" "${scratch}/relative/kelvara/data/voices/")

# 2. Staged with DESTDIR under the configured prefix: everything lands in the
# stage, and the configuration names the final voice directory.
set(stage "${scratch}/stage")
set(ENV{DESTDIR} "${stage}")
run(ignored "${CMAKE_COMMAND}" --install "${BUILD_DIR}")
unset(ENV{DESTDIR})
expect_file("${stage}${CONFIGURED_PREFIX}/${BINDIR}/kelvara")
expect_invpath("${stage}${CONFIGURED_PREFIX}/kelvara/data/morvent.cfg"
               "${CONFIGURED_PREFIX}/kelvara/data/voices/")

# 3. The installed program and the build's on the same German text.
set(cases "female|${SOURCE_DIR}/tests/fixtures/alltag.txt" "male|${SOURCE_DIR}/tests/fixtures/prose.txt")
foreach(case ${cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 voice)
  list(GET case 1 input)
  string(SUBSTRING "${voice}" 0 1 flag)
  run(ignored "${KELVARA}" -p "${BUILD_DIR}/data/" -${flag} -i "${input}" -o "${scratch}/build-${voice}.pho")
  run(ignored "${prefix}/${BINDIR}/kelvara" -p "${data}" -${flag} -i "${input}" -o "${scratch}/installed-${voice}.pho")
  expect_same_text("${scratch}/build-${voice}.pho" "${scratch}/installed-${voice}.pho" "the installed kelvara -${flag}")
endforeach()

# 4. A project of its own, configured against the prefix.
set(consumer "${scratch}/consumer")
run(ignored "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/install/consumer" -B "${consumer}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
    "-DSYNTH_SOURCES=${SYNTH_SOURCES}")
file(STRINGS "${consumer}/CMakeCache.txt" found REGEX "^kelvara_DIR:")
if(NOT found MATCHES "=${prefix}/")
  fail("the consumer found another kelvara package: ${found}")
endif()
run(ignored "${CMAKE_COMMAND}" --build "${consumer}" -j2)
foreach(case ${cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 voice)
  list(GET case 1 input)
  run(ignored "${consumer}/speak" "${data}" ${voice} "${input}" "${scratch}/consumer-${voice}.pho")
  expect_same_text("${scratch}/build-${voice}.pho" "${scratch}/consumer-${voice}.pho" "the consumer's ${voice} voice")
endforeach()

file(REMOVE_RECURSE "${scratch}")
