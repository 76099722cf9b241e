# Copies the data directory into the build and points its configuration at
# the build's own voice directory.
file(COPY ${SRC}/ DESTINATION ${DST})
file(READ ${SRC}/morvent.cfg text)
string(REGEX REPLACE "(^|\n)INVPATH=[^\n]*" "\\1INVPATH=${INVPATH}" text "${text}")
file(WRITE ${DST}/morvent.cfg "${text}")
