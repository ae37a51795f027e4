# Makes the copy of the engine's static archive in which the functions that the
# program replaces are weak, each forwarded one kept under the name
# kestrelonEngine_NAME at its own place (EngineArchive.cmake says why).
#
#   cmake -DCLIPS_ARCHIVE=/usr/lib/libclips.a -DOUTPUT=engine/libclips-replaceable.a
#         -DWORK_DIR=engine/members -DENGINE_REPLACED=NAME,NAME... [-DENGINE_FORWARDED=NAME,...]
#         -P cmake/MakeEngineArchive.cmake
#
# A replacement only works for the engine's calls that reach the function
# through a relocation against its name: the link then binds them to ours. A
# call that the assembler settled, or one through another name or a section,
# still reaches the engine's own function, and nothing at the link says so. So
# before the copy is made, for each replaced function NAME defined in member M:
#   - something in the archive refers to NAME by its name;
#   - M holds none of the compiler's intermediate code (LTO), from which the
#     link would build M anew, without the edits made here;
#   - M gives NAME's place no second global name that other members could call;
#   - no instruction of M reaches NAME's place without a relocation, except from
#     inside NAME itself (a loop back to its start);
#   - no relocation of M reaches NAME's place through another symbol or a
#     section: in code the displacement ends the instruction, as every call,
#     jump and address load on x86-64 has it; in data only absolute addresses
#     are taken as pointers (PC-relative entries there are offsets between labels
#     of switch tables and unwind records, which make no call).
# The making fails with a sentence saying why at the first check that does not
# hold, and OUTPUT is left as it was. The inlining of NAME into its callers
# inside M is not visible in the code and is not checked. The original is kept
# at the place that M's symbol table gives NAME, in NAME's own section (each
# function has one in an engine built with -ffunction-sections).
cmake_minimum_required(VERSION 3.19)

foreach(setting CLIPS_ARCHIVE OUTPUT WORK_DIR ENGINE_REPLACED)
  if(NOT ${setting})
    message(FATAL_ERROR "MakeEngineArchive.cmake needs -D${setting}=...")
  endif()
endforeach()
string(REPLACE "," ";" replaced "${ENGINE_REPLACED}")
string(REPLACE "," ";" forwarded "${ENGINE_FORWARDED}")
find_program(OBJDUMP_TOOL objdump REQUIRED)
find_program(OBJCOPY_TOOL objcopy REQUIRED)
find_program(AR_TOOL ar REQUIRED)
file(MAKE_DIRECTORY ${WORK_DIR})
# The listings read here are matched by their English words ("file format"),
# which the binary tools translate into the caller's language: every tool runs
# in the C locale, whatever the caller's. LANGUAGE, which GNU gettext prefers
# to LC_ALL in every locale but C (C.UTF-8 included), goes too.
set(ENV{LC_ALL} C)
unset(ENV{LANGUAGE})

# The output of a tool run in WORK_DIR, with a line end before it, so that every
# line of it starts after a "\n". A tool that fails stops the making with its
# own messages; a tool that succeeds is not heard on its error output.
function(read_tool out)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR} OUTPUT_VARIABLE text ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "${command} failed (${status}):\n${errors}")
  endif()
  set(${out} "\n${text}" PARENT_SCOPE)
endfunction()

# The members that define the replaced functions, each once, in the order of
# the functions.
read_tool(archive_symbols ${OBJDUMP_TOOL} -t ${CLIPS_ARCHIVE})
set(members)
foreach(name ${replaced})
  if(NOT archive_symbols MATCHES "\n[0-9a-f]+ g     F [^\t\n]+\t[0-9a-f]+ ${name}\n")
    message(FATAL_ERROR "${CLIPS_ARCHIVE} defines no function ${name}")
  endif()
  string(FIND "${archive_symbols}" "${CMAKE_MATCH_0}" at)
  string(SUBSTRING "${archive_symbols}" 0 ${at} before)
  string(REGEX MATCHALL "\n[^\n]+:     file format " headers "${before}")
  list(GET headers -1 header)
  string(REGEX MATCH "^\n(.+):     file format $" _ "${header}")
  set(member_of_${name} ${CMAKE_MATCH_1})
  list(APPEND members ${CMAKE_MATCH_1})
endforeach()
list(REMOVE_DUPLICATES members)
execute_process(COMMAND ${AR_TOOL} x ${CLIPS_ARCHIVE} ${members} WORKING_DIRECTORY ${WORK_DIR}
                COMMAND_ERROR_IS_FATAL ANY)

read_tool(archive_relocations ${OBJDUMP_TOOL} -r ${CLIPS_ARCHIVE})
foreach(member ${members})
  read_tool(listing ${OBJDUMP_TOOL} -h -t -r ${member})
  string(FIND "${listing}" "\nSYMBOL TABLE:" symbols_at)
  string(FIND "${listing}" "\nRELOCATION RECORDS FOR " relocations_at)
  string(SUBSTRING "${listing}" 0 ${symbols_at} section_table)
  string(SUBSTRING "${listing}" ${symbols_at} -1 symbol_table)
  set(relocation_records "")
  if(relocations_at GREATER 0)
    string(SUBSTRING "${listing}" ${relocations_at} -1 relocation_records)
  endif()

  if(section_table MATCHES "\n +[0-9]+ \\.gnu\\.lto_")
    message(FATAL_ERROR "${member} of ${CLIPS_ARCHIVE} holds the compiler's intermediate code (LTO), from which "
                        "the link would build it anew without the weak functions, so the engine's functions "
                        "cannot be replaced in it.")
  endif()
  # The sections of code, and those loaded with the program.
  set(code_sections)
  set(loaded_sections)
  string(REGEX MATCHALL "\n +[0-9]+ [^ \n]+ [^\n]*\n +[^\n]*" sections "${section_table}")
  foreach(section ${sections})
    string(REGEX MATCH "^\n +[0-9]+ ([^ ]+) " _ "${section}")
    set(section_name ${CMAKE_MATCH_1})
    if(section MATCHES "ALLOC")
      list(APPEND loaded_sections ${section_name})
    endif()
    if(section MATCHES "CODE")
      list(APPEND code_sections ${section_name})
    endif()
  endforeach()

  # Every symbol defined in the member: its section, its place and whether it is
  # global (seen by other members).
  set(symbol_names)
  set(symbol_sections)
  set(symbol_places)
  set(symbol_global)
  string(REGEX MATCHALL "\n[0-9a-f]+ [^\t\n]*\t[0-9a-f]+ [^\n]*" symbols "${symbol_table}")
  foreach(name ${replaced})
    unset(function_${name})
  endforeach()
  foreach(symbol ${symbols})
    string(REGEX MATCH "^\n([0-9a-f]+) (.......) ([^\t]+)\t([0-9a-f]+) (.*)$" _ "${symbol}")
    set(hex ${CMAKE_MATCH_1})
    set(flags "${CMAKE_MATCH_2}")
    set(in_section "${CMAKE_MATCH_3}")
    set(size_hex ${CMAKE_MATCH_4})
    set(symbol "${CMAKE_MATCH_5}")
    if(in_section STREQUAL "*UND*")
      continue()
    endif()
    math(EXPR place "0x${hex}")
    list(APPEND symbol_names "${symbol}")
    list(APPEND symbol_sections "${in_section}")
    list(APPEND symbol_places ${place})
    if(flags MATCHES "^[gu!]|^.w")
      list(APPEND symbol_global 1)
    else()
      list(APPEND symbol_global 0)
    endif()
    if(flags MATCHES "F$")
      math(EXPR size "0x${size_hex}")
      set(function_${symbol} "${in_section};${place};${size}")
      set(function_hex_${symbol} ${hex})
    endif()
  endforeach()

  foreach(name ${replaced})
    if(NOT member_of_${name} STREQUAL member)
      continue()
    endif()
    if(NOT DEFINED function_${name})
      message(FATAL_ERROR "${member} of ${CLIPS_ARCHIVE} defines no function ${name}")
    endif()
    list(GET function_${name} 0 section)
    list(GET function_${name} 1 place)
    list(GET function_${name} 2 size)
    math(EXPR body_end "${place} + ${size}")
    set(alias_place_${name} "${section}:0x${function_hex_${name}}")

    if(NOT archive_relocations MATCHES "[ \t]${name}([-+]0x[0-9a-f]+)?\n")
      message(FATAL_ERROR "Nothing in ${CLIPS_ARCHIVE} calls ${name} by its name, so the engine's own calls "
                          "would not reach the program's replacement of it.")
    endif()

    foreach(other other_section other_place other_global
            IN ZIP_LISTS symbol_names symbol_sections symbol_places symbol_global)
      if(other_global AND NOT other STREQUAL name AND other_section STREQUAL section AND other_place EQUAL place)
        message(FATAL_ERROR "${name} has a second name ${other} in ${member} of ${CLIPS_ARCHIVE}: the engine's "
                            "calls by that name would not reach the program's replacement of ${name}.")
      endif()
    endforeach()

    # Instructions that reach the place with no relocation: objdump shows the
    # place they reach, which a relocated instruction does not have yet, so the
    # instructions that carry one are left out first.
    read_tool(code ${OBJDUMP_TOOL} -dr --no-show-raw-insn -j ${section} ${member})
    string(REGEX REPLACE "\n [^\n]*(\n\t+[0-9a-f]+: R_[^\n]*)+" "" code "${code}")
    string(REGEX REPLACE "^0+(.)" "\\1" place_hex "${function_hex_${name}}")
    string(REGEX MATCHALL "\n +[0-9a-f]+:[^\n]*[ \t]${place_hex} <[^+>\n]*>" reaching "${code}")
    foreach(instruction ${reaching})
      string(REGEX MATCH "^\n +([0-9a-f]+):" _ "${instruction}")
      math(EXPR at "0x${CMAKE_MATCH_1}")
      if(at LESS place OR NOT at LESS body_end)
        message(FATAL_ERROR "${member} of ${CLIPS_ARCHIVE} calls ${name} at ${section}+0x${CMAKE_MATCH_1} "
                            "without a relocation against its name, so that call would not reach the program's "
                            "replacement of ${name}.")
      endif()
    endforeach()

    # Relocations that reach the place through another symbol or a section.
    string(REGEX MATCHALL "\n(RELOCATION RECORDS FOR \\[[^]\n]+\\]|[0-9a-f]+ +R_[A-Z0-9_]+ +[^\n]+)" records
           "${relocation_records}")
    foreach(record ${records})
      if(record MATCHES "^\nRELOCATION RECORDS FOR \\[(.+)\\]$")
        set(in_section "${CMAKE_MATCH_1}")
        continue()
      endif()
      if(NOT in_section IN_LIST loaded_sections)
        continue()
      endif()
      string(REGEX MATCH "^\n([0-9a-f]+) +(R_[A-Z0-9_]+) +(.+)$" _ "${record}")
      set(offset ${CMAKE_MATCH_1})
      set(type ${CMAKE_MATCH_2})
      set(target "${CMAKE_MATCH_3}")
      set(addend "+0")
      if(target MATCHES "^(.+)([-+]0x[0-9a-f]+)$")
        set(target "${CMAKE_MATCH_1}")
        set(addend "${CMAKE_MATCH_2}")
      endif()
      list(FIND symbol_names "${target}" index)
      if(target STREQUAL name OR index LESS 0)
        continue()
      endif()
      list(GET symbol_sections ${index} target_section)
      if(NOT target_section STREQUAL section)
        continue()
      endif()
      list(GET symbol_places ${index} reached)
      if(type MATCHES "PC|PLT")
        if(NOT in_section IN_LIST code_sections)
          continue()
        endif()
        math(EXPR reached "${reached} ${addend} + 4")
      else()
        math(EXPR reached "${reached} ${addend}")
      endif()
      math(EXPR at "0x${offset}")
      if(reached EQUAL place AND NOT (in_section STREQUAL section AND at GREATER_EQUAL place AND at LESS body_end))
        string(REGEX REPLACE "^0+(.)" "\\1" offset "${offset}")
        message(FATAL_ERROR "${member} of ${CLIPS_ARCHIVE} reaches ${name} through ${target} at "
                            "${in_section}+0x${offset}, not through a relocation against its name, so the "
                            "engine's calls that way would not reach the program's replacement of ${name}.")
      endif()
    endforeach()
  endforeach()
endforeach()

# The edit, member by member in the order of the functions, then the copy with
# the edited members in place of the engine's.
foreach(name ${replaced})
  set(edit ${OBJCOPY_TOOL} -W ${name})
  if(name IN_LIST forwarded)
    list(APPEND edit --add-symbol kestrelonEngine_${name}=${alias_place_${name}},global,function)
  endif()
  execute_process(COMMAND ${edit} ${member_of_${name}} WORKING_DIRECTORY ${WORK_DIR} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E copy ${CLIPS_ARCHIVE} ${OUTPUT}.new
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${AR_TOOL} r ${OUTPUT}.new ${members} WORKING_DIRECTORY ${WORK_DIR}
                COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${OUTPUT}.new ${OUTPUT})
