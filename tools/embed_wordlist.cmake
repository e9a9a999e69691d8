# Turns the EFF large word list ("11111<TAB>abacus" lines) into a .cpp that
# holds the words alone, one a line. Run with cmake -P:
#   -DSOURCE=<word list> -DOUTPUT=<generated .cpp> -DEXPECTED_SHA256=<hex>
# A list other than the one we reviewed fails the build.

file(SHA256 "${SOURCE}" actual)
if(NOT actual STREQUAL EXPECTED_SHA256)
  message(FATAL_ERROR "word list ${SOURCE} has sha256 ${actual}, expected ${EXPECTED_SHA256}")
endif()

file(STRINGS "${SOURCE}" lines)
list(LENGTH lines count)
if(NOT count EQUAL 7776)
  message(FATAL_ERROR "word list ${SOURCE} has ${count} lines, expected 7776")
endif()

set(body "")
set(bytes 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[1-6][1-6][1-6][1-6][1-6]\t([a-z-]+)$")
    message(FATAL_ERROR "unexpected word list line: ${line}")
  endif()
  string(APPEND body "    \"${CMAKE_MATCH_1}\\n\"\n")
  string(LENGTH "${CMAKE_MATCH_1}" n)
  math(EXPR bytes "${bytes} + ${n} + 1")
endforeach()

if(NOT bytes EQUAL 62144)
  message(FATAL_ERROR "word list ${SOURCE} gives ${bytes} bytes of words, expected 62144")
endif()

file(WRITE "${OUTPUT}.part"
"// Generated from the EFF large word list by tools/embed_wordlist.cmake.\n"
"#include \"vault/wordlist.hpp\"\n\n"
"namespace orv::vault {\n\n"
"namespace {\n\n"
"constexpr char words[] =\n${body};\n\n"
"static_assert(sizeof(words) - 1 == ${bytes});\n\n"
"}  // namespace\n\n"
"std::string_view wordlist_text() { return {words, sizeof(words) - 1}; }\n\n"
"}  // namespace orv::vault\n")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
