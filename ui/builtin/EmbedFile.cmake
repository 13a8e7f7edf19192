# cmake -DIN=FILE -DOUT=FILE.cpp -DNAME=symbol -P EmbedFile.cmake
# Writes a C++ source holding the bytes of IN as `const unsigned char NAME[]`
# and `const std::size_t NAME_size`.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR bytes "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" body "${body}")
file(WRITE ${OUT}.tmp "// Made at build time from ${IN}.\n#include <cstddef>\nextern const unsigned char ${NAME}[];\nextern const std::size_t ${NAME}_size;\nconst unsigned char ${NAME}[] = {\n${body}0};\nconst std::size_t ${NAME}_size = ${bytes};\n")
file(RENAME ${OUT}.tmp ${OUT})
