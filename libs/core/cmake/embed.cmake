# cmake -DOUT=file.cpp -DNAMESPACE=ns -DNAMES=a,b -DFILES=a.bin,b.bin -P embed.cmake
# Writes a C++ source that holds each file as a byte array `NAME` with its length `NAME_size`.
string(REPLACE "," ";" NAMES "${NAMES}")
string(REPLACE "," ";" FILES "${FILES}")
set(body "// Generated from the files in libs/core/assets; do not edit.\n#include <cstddef>\n\nnamespace ${NAMESPACE} {\n")
foreach(name file IN ZIP_LISTS NAMES FILES)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
  string(APPEND body "extern const unsigned char ${name}[];\nextern const std::size_t ${name}_size;\n"
    "alignas(16) const unsigned char ${name}[] = {\n${bytes}};\nconst std::size_t ${name}_size = ${size};\n\n")
endforeach()
string(APPEND body "}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUT}" "${body}")
