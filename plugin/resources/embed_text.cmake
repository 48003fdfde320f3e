# Writes a text file as one C++ string constant: cmake -DIN=file -DOUT=file.cpp
# -DNAME=symbol -P embed_text.cmake
file(READ ${IN} content)
file(WRITE ${OUT} "// Generated from ${IN}; edit that file instead.\nextern const char ${NAME}[];\nconst char ${NAME}[] = R\"__text__(${content})__text__\";\n")
