# The classes a fault run ends in (tests/faults/outcomes.json) as a C++ header,
# tests/faults/outcomes.h through the interface library fennrake_fault_outcomes, written when the
# build is configured and again whenever the file changes: in namespace fault_outcomes, enum
# Outcome (kRecovered, kCreationBox, ... from the ids) and kOutcomes[] with each one's id, name,
# judgement and meaning, in the table's order.
set(FENNRAKE_OUTCOMES_JSON ${PROJECT_SOURCE_DIR}/tests/faults/outcomes.json)
set(FENNRAKE_OUTCOMES_HEADER ${PROJECT_BINARY_DIR}/generated/tests/faults/outcomes.h)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${FENNRAKE_OUTCOMES_JSON})

function(_fennrake_fault_outcomes)
  file(READ ${FENNRAKE_OUTCOMES_JSON} json)
  string(JSON count LENGTH "${json}" outcomes)
  set(names "")
  set(rows "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    foreach(field id name judgement meaning)
      string(JSON ${field} GET "${json}" outcomes ${i} ${field})
    endforeach()
    # "wrong-window" -> kWrongWindow
    string(REPLACE "-" ";" words "${id}")
    set(enumerator k)
    foreach(word IN LISTS words)
      string(SUBSTRING "${word}" 0 1 first)
      string(TOUPPER "${first}" first)
      string(SUBSTRING "${word}" 1 -1 rest)
      string(APPEND enumerator "${first}${rest}")
    endforeach()
    if(judgement STREQUAL "sound")
      set(judged kSound)
    elseif(judgement STREQUAL "unsound")
      set(judged kUnsound)
    elseif(judgement STREQUAL "not judged")
      set(judged kNotJudged)
    else()
      message(FATAL_ERROR "tests/faults/outcomes.json: ${id}: the judgement \"${judgement}\" is "
                          "none of sound, unsound and not judged")
    endif()
    foreach(text name meaning)
      string(REPLACE "\\" "\\\\" ${text} "${${text}}")
      string(REPLACE "\"" "\\\"" ${text} "${${text}}")
    endforeach()
    string(APPEND names "  ${enumerator},\n")
    string(APPEND rows
           "    {\"${id}\", \"${name}\", Judgement::${judged},\n     \"${meaning}\"},\n")
  endforeach()

  set(text "// The classes a fault run ends in, from tests/faults/outcomes.json by
// cmake/FaultOutcomes.cmake when the build is configured: do not edit.
#pragma once

namespace fault_outcomes {

enum Outcome : int {
${names}  kOutcomeCount
};

enum class Judgement { kSound, kNotJudged, kUnsound };

struct OutcomeClass {
  const char* id;    // in results and logs
  const char* name;  // in the tables
  Judgement judgement;
  const char* meaning;
};

inline constexpr OutcomeClass kOutcomes[kOutcomeCount] = {
${rows}};

inline const char* Id(Outcome outcome) { return kOutcomes[outcome].id; }
inline const char* Name(Outcome outcome) { return kOutcomes[outcome].name; }
inline bool Unsound(Outcome outcome) { return kOutcomes[outcome].judgement == Judgement::kUnsound; }

}  // namespace fault_outcomes
")
  # Rewritten only when it changes, so that configuring again rebuilds nothing.
  file(CONFIGURE OUTPUT ${FENNRAKE_OUTCOMES_HEADER} CONTENT "${text}" @ONLY)
endfunction()
_fennrake_fault_outcomes()

add_library(fennrake_fault_outcomes INTERFACE)
target_include_directories(fennrake_fault_outcomes INTERFACE ${PROJECT_BINARY_DIR}/generated)
