# Makes the page's `api` object (in the bridge script) and the native command table from the one
# channel table. Run by the build: cmake -DTABLE=... -DSCRIPT=... -DHEADER_TEMPLATE=... -DOUT=... -P this file.
cmake_minimum_required(VERSION 3.25)

function(fail line message)
  message(FATAL_ERROR "${TABLE}: ${message}\n  ${line}")
endfunction()

# "name", "name = default", each optionally followed by " as bool" or " as text".
# Sets <prefix>_name, <prefix>_default (may be empty) and <prefix>_as (bool, text or empty).
function(parse_parameter text line prefix)
  string(STRIP "${text}" text)
  set(as "")
  if(text MATCHES "^(.*) as (bool|text)$")
    set(text "${CMAKE_MATCH_1}")
    set(as "${CMAKE_MATCH_2}")
  endif()
  set(default "")
  if(text MATCHES "^([A-Za-z_][A-Za-z0-9_]*) = (.+)$")
    set(text "${CMAKE_MATCH_1}")
    set(default "${CMAKE_MATCH_2}")
  elseif(NOT text MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    fail("${line}" "a parameter is a name with an optional \"= default\" and \"as bool\" or \"as text\"")
  endif()
  set(${prefix}_name "${text}" PARENT_SCOPE)
  set(${prefix}_default "${default}" PARENT_SCOPE)
  set(${prefix}_as "${as}" PARENT_SCOPE)
endfunction()

# The JS method for one send or invoke row: the parameter list and what it posts.
# post is "sendIpc" or "invokeIpc"; an absent send payload is null.
function(js_method kind channel arguments line out)
  if(kind STREQUAL "send")
    set(post "sendIpc('${channel}', ")
    set(none "() => ${post}null)")
  else()
    set(post "invokeIpc('${channel}', ")
    set(none "() => invokeIpc('${channel}')")
  endif()
  if(arguments STREQUAL "-")
    set(method "${none}")
  elseif(arguments MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    set(method "(${arguments}) => ${post}${arguments})")
  elseif(arguments STREQUAL "...values" AND kind STREQUAL "invoke")
    set(method "(...values) => ${post}...values)")
  elseif(arguments MATCHES "^{(.+)}$")
    string(REPLACE "," ";" items "${CMAKE_MATCH_1}")
    set(parameters "")
    set(fields "")
    foreach(item IN LISTS items)
      parse_parameter("${item}" "${line}" p)
      if(p_default STREQUAL "")
        list(APPEND parameters "${p_name}")
      else()
        list(APPEND parameters "${p_name} = ${p_default}")
      endif()
      if(p_as STREQUAL "bool")
        list(APPEND fields "${p_name}: Boolean(${p_name})")
      elseif(p_as STREQUAL "text")
        list(APPEND fields "${p_name}: ${p_name} || ''")
      else()
        list(APPEND fields "${p_name}")
      endif()
    endforeach()
    list(JOIN parameters ", " parameters)
    list(JOIN fields ", " fields)
    set(method "(${parameters}) => ${post}{ ${fields} })")
  else()
    fail("${line}" "arguments are -, a name, ...values (invokes only) or {names}")
  endif()
  set(${out} "${method}" PARENT_SCOPE)
endfunction()

# The C++ guard of an invoke row: "-" or "<whose session> <offline answer>".
function(cpp_guard guard line out)
  if(guard STREQUAL "-")
    set(${out} "std::nullopt" PARENT_SCOPE)
    return()
  endif()
  if(NOT guard MATCHES "^([a-z-]+) ([a-z_][a-z0-9_]*)$")
    fail("${line}" "a guard is \"-\" or whose session is checked, then the offline answer")
  endif()
  set(answer "${CMAKE_MATCH_2}")
  set(users first-text username username-or-active active)
  set(kinds TextFirst UsernameKey UsernameKeyOrActive ActiveSession)
  list(FIND users "${CMAKE_MATCH_1}" index)
  if(index EQUAL -1)
    fail("${line}" "the guarded user is one of: ${users}")
  endif()
  list(GET kinds ${index} kind)
  set(${out} "ChannelGuard{GuardedUser::${kind}, ${answer}}" PARENT_SCOPE)
endfunction()

set(js_methods "")
set(cpp_sends "")
set(cpp_invokes "")
set(cpp_declarations "")
set(seen_methods "")
set(seen_sends "")
set(seen_invokes "")
set(seen_events "")
set(declared_sends "")
set(declared_invokes "")

file(STRINGS "${TABLE}" lines ENCODING UTF-8)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  string(REGEX MATCHALL "[^|]+" columns "${line}")
  list(LENGTH columns count)
  if(NOT count EQUAL 6)
    fail("${line}" "a row has six columns: kind | method | channel | arguments | guard | command")
  endif()
  set(fields kind method channel arguments guard command)
  foreach(field column IN ZIP_LISTS fields columns)
    string(STRIP "${column}" ${field})
  endforeach()

  if(NOT kind MATCHES "^(send|invoke|event)$")
    fail("${line}" "the kind is send, invoke or event")
  endif()
  if(NOT channel MATCHES "^[a-z0-9]+(-[a-z0-9]+)*$")
    fail("${line}" "a channel name is lower-case words joined by -")
  endif()
  if(channel IN_LIST seen_${kind}s)
    fail("${line}" "the ${kind} channel ${channel} has a row already")
  endif()
  list(APPEND seen_${kind}s "${channel}")
  if(NOT method STREQUAL "-")
    if(NOT method MATCHES "^[a-z][A-Za-z0-9]*$")
      fail("${line}" "a method is a JS name or -")
    endif()
    if(method IN_LIST seen_methods)
      fail("${line}" "the method ${method} has a row already")
    endif()
    list(APPEND seen_methods "${method}")
  endif()

  if(kind STREQUAL "event")
    if(NOT arguments STREQUAL "callback" OR NOT guard STREQUAL "-" OR NOT command STREQUAL "-" OR method STREQUAL "-")
      fail("${line}" "an event row has a method, the argument callback, no guard and no command")
    endif()
    string(APPEND js_methods "    ${method}: (callback) => onEvent('${channel}', callback),\n")
    continue()
  endif()

  if(command STREQUAL "-")
    fail("${line}" "a ${kind} row names its command")
  endif()
  if(NOT method STREQUAL "-")
    js_method(${kind} "${channel}" "${arguments}" "${line}" js)
    string(APPEND js_methods "    ${method}: ${js},\n")
  endif()
  # Plain function names are declared here; anything else (a template's instance) by channels.h.
  if(command MATCHES "^[a-z_][a-z0-9_]*$" AND NOT command IN_LIST declared_${kind}s)
    list(APPEND declared_${kind}s "${command}")
    if(kind STREQUAL "send")
      string(APPEND cpp_declarations "void ${command}(const AppBackend& backend, const Json& payload);\n")
    else()
      string(APPEND cpp_declarations "Json ${command}(const AppBackend& backend, const InvokeArgs& args);\n")
    endif()
  endif()
  if(kind STREQUAL "send")
    if(NOT guard STREQUAL "-")
      fail("${line}" "only invokes have guards")
    endif()
    string(APPEND cpp_sends "          {\"${channel}\", ${command}},\n")
  else()
    cpp_guard("${guard}" "${line}" cpp)
    string(APPEND cpp_invokes "          {\"${channel}\", {${command}, ${cpp}}},\n")
  endif()
endforeach()
foreach(name IN LISTS declared_sends)
  if(name IN_LIST declared_invokes)
    message(FATAL_ERROR "${TABLE}: ${name} serves both a send and an invoke")
  endif()
endforeach()

set(generated_note "Generated by the build from src/commands/page_channels.table: edit the table, not this file.")

# Writes only a changed file, so the sources that include it are not compiled again for nothing.
function(write_generated path content)
  file(WRITE "${path}.new" "${content}")
  file(COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
  file(REMOVE "${path}.new")
endfunction()

file(READ "${SCRIPT}" script)
set(marker "    /* @ZARNO_PAGE_API@ */\n")
string(FIND "${script}" "${marker}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${SCRIPT} lacks the line where the page's methods go: ${marker}")
endif()
string(REPLACE "${marker}" "${js_methods}" script "${script}")
write_generated("${OUT}/bridge_script.js" "${script}")

if(script MATCHES "\\)zarno_js\"")
  message(FATAL_ERROR "${SCRIPT} must not contain the raw-string end marker")
endif()
set(ZARNO_BRIDGE_SCRIPT "${script}")
configure_file("${HEADER_TEMPLATE}" "${OUT}/bridge_script.h" @ONLY)

write_generated("${OUT}/page_channel_commands.h" "// ${generated_note}
// The commands the channel table names; each lives in the family file of its channels.
#pragma once

#include \"commands/app_backend.h\"
#include \"commands/invoke_args.h\"

namespace commands {

${cpp_declarations}
}  // namespace commands
")

write_generated("${OUT}/page_channels.cpp" "// ${generated_note}
#include <optional>

#include \"commands/channels.h\"
#include \"commands/session_guards.h\"

namespace commands {

const ChannelTable& channel_table() {
  static const ChannelTable table{
      .sends =
          {
${cpp_sends}          },
      .invokes =
          {
${cpp_invokes}          },
  };
  return table;
}

}  // namespace commands
")
