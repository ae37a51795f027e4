# The engine is linked from the distribution's static archive: the shared
# library sends every call inside the engine through its procedure linkage
# table, some 14 percent of a bare request. The program replaces a few engine
# functions for every caller inside the engine too: the registration hook
# (base/engine.cpp) and, in the current build, those that the error tolerance
# changes (base/tolerance.cpp). In an archive that takes a copy, made at build
# time by MakeEngineArchive.cmake beside this file: in the members that define
# them those functions are made weak, so that ours win at the link, and where
# our replacement calls on to the engine's own, the original is kept under the
# name kestrelonEngine_NAME at the same place. That only works while the
# engine's calls between its own functions go by their names (none is
# inlined): the making checks that nothing in the engine reaches a replaced
# function past its name, and fails, saying why, on an engine built otherwise
# (with -fno-semantic-interposition or LTO, say). The earlier build
# defines none of the tolerance's functions, so there the engine's own, weak
# or not, are the ones linked, and its engine stays as it is.
#
# Sets CLIPS_ARCHIVE, found as the other libraries are; CLIPS_REPLACEABLE, the
# copy, which the target clips_replaceable_archive makes; and engine_replaced
# and engine_forwarded, the functions as the making takes them (NAME,NAME...).
find_library(CLIPS_ARCHIVE NAMES libclips.a REQUIRED)
set(ENGINE_REPLACED EnvUserFunctions SetEvaluationError SetHaltExecution LocalVariableErrorMessage StringToFact
    EnvAssertString EvaluateProcActions)
set(ENGINE_FORWARDED LocalVariableErrorMessage StringToFact EnvAssertString EvaluateProcActions)
set(CLIPS_REPLACEABLE ${CMAKE_BINARY_DIR}/engine/libclips-replaceable.a)
string(JOIN "," engine_replaced ${ENGINE_REPLACED})
string(JOIN "," engine_forwarded ${ENGINE_FORWARDED})
add_custom_command(OUTPUT ${CLIPS_REPLACEABLE}
  COMMAND ${CMAKE_COMMAND} -DCLIPS_ARCHIVE=${CLIPS_ARCHIVE} -DOUTPUT=${CLIPS_REPLACEABLE}
          -DWORK_DIR=${CMAKE_BINARY_DIR}/engine/members
          -DENGINE_REPLACED=${engine_replaced} -DENGINE_FORWARDED=${engine_forwarded}
          -P ${CMAKE_CURRENT_LIST_DIR}/MakeEngineArchive.cmake
  DEPENDS ${CLIPS_ARCHIVE} ${CMAKE_CURRENT_LIST_DIR}/MakeEngineArchive.cmake
  COMMENT "Making the engine archive whose replaced functions are weak"
  VERBATIM)
add_custom_target(clips_replaceable_archive DEPENDS ${CLIPS_REPLACEABLE})
