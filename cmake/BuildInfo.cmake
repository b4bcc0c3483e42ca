# Writes the header with the program's version and the date of this build,
# run at every build (cmake -DOUT=<header> -DVERSION=<a.b.c.d> -P BuildInfo.cmake).
# The date is UTC; SOURCE_DATE_EPOCH, when set, fixes it, so that a build
# can be repeated byte for byte. The header is rewritten only when its
# content changes: a second build on the same day recompiles nothing.
string(TIMESTAMP QUARNEL_BUILD_DATE "%Y/%m/%d" UTC)
set(QUARNEL_VERSION "${VERSION}")
file(CONFIGURE OUTPUT "${OUT}" CONTENT [=[
#pragma once

// Generated at build time by cmake/BuildInfo.cmake; do not edit.
#define QUARNEL_BUILD_DATE "@QUARNEL_BUILD_DATE@"
#define QUARNEL_FILE_VERSION "@QUARNEL_VERSION@"
]=] @ONLY)
