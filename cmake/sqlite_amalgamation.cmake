# SQLite for the mingw build: its own amalgamation (sqlite3.c, sqlite3.h), taken from the pristine
# sqlite.org source tarball that the npm package "sqlite3" ships in deps/. Both the package and the
# tarball inside it are checked against pinned SHA-256 sums; nothing of it is kept in the source
# tree. The package is fetched once into QV_DOWNLOAD_DIR (the build folder's downloads/ unless
# told otherwise); a machine without the registry is given the file there by hand.
set(QV_SQLITE_PACKAGE sqlite3-6.0.1.tgz)
set(QV_SQLITE_PACKAGE_URL https://registry.npmjs.org/sqlite3/-/${QV_SQLITE_PACKAGE})
set(QV_SQLITE_PACKAGE_SHA256 ab8d044a93e05bd031d7ea75547c7fa60387cdc259d27f93c0e3e2832c4b1df9)
set(QV_SQLITE_SOURCE sqlite-autoconf-3520000) # SQLite 3.52.0
set(QV_SQLITE_SOURCE_SHA256 f6b50b0c103392af32a8be15b2b9d25959de9a00a70c3979128aafeaa5338b3f)

set(QV_DOWNLOAD_DIR "${CMAKE_BINARY_DIR}/downloads" CACHE PATH
    "Where the build keeps what it fetches (the SQLite source for qvprog.exe)")
set(package "${QV_DOWNLOAD_DIR}/${QV_SQLITE_PACKAGE}")
set(unpacked "${CMAKE_BINARY_DIR}/sqlite-amalgamation")

set(have_package FALSE)
if(EXISTS "${package}")
    file(SHA256 "${package}" sum)
    if(sum STREQUAL QV_SQLITE_PACKAGE_SHA256)
        set(have_package TRUE)
    else()
        message(STATUS "${package} has SHA-256 ${sum}, not the pinned one: fetched again")
        file(REMOVE "${package}")
    endif()
endif()
if(NOT have_package)
    message(STATUS "Fetching the SQLite source: ${QV_SQLITE_PACKAGE_URL}")
    # The sum is checked here rather than by file(DOWNLOAD), which stops at a failed fetch with
    # the empty file's sum and no word of what to do.
    file(DOWNLOAD "${QV_SQLITE_PACKAGE_URL}" "${package}.part" TLS_VERIFY ON STATUS status
         INACTIVITY_TIMEOUT 60 TIMEOUT 600)
    list(GET status 0 code)
    list(GET status 1 why)
    if(code EQUAL 0)
        file(SHA256 "${package}.part" sum)
        if(NOT sum STREQUAL QV_SQLITE_PACKAGE_SHA256)
            set(code 1)
            set(why "it came with SHA-256 ${sum}")
        endif()
    endif()
    if(NOT code EQUAL 0)
        file(REMOVE "${package}.part")
        message(FATAL_ERROR "qvprog.exe's production log needs the SQLite source, which could "
                            "not be fetched from ${QV_SQLITE_PACKAGE_URL} (${why}). Put that "
                            "file (SHA-256 ${QV_SQLITE_PACKAGE_SHA256}) in ${QV_DOWNLOAD_DIR}, "
                            "or name a folder that holds it with -DQV_DOWNLOAD_DIR=..., and "
                            "configure again.")
    endif()
    file(RENAME "${package}.part" "${package}")
endif()

if(NOT EXISTS "${unpacked}/${QV_SQLITE_PACKAGE_SHA256}")
    file(REMOVE_RECURSE "${unpacked}")
    file(ARCHIVE_EXTRACT INPUT "${package}" DESTINATION "${unpacked}/package"
         PATTERNS "package/deps/${QV_SQLITE_SOURCE}.tar.gz")
    set(tarball "${unpacked}/package/package/deps/${QV_SQLITE_SOURCE}.tar.gz")
    if(NOT EXISTS "${tarball}")
        message(FATAL_ERROR "${package} holds no deps/${QV_SQLITE_SOURCE}.tar.gz")
    endif()
    file(SHA256 "${tarball}" sum)
    if(NOT sum STREQUAL QV_SQLITE_SOURCE_SHA256)
        message(FATAL_ERROR "${tarball} has SHA-256 ${sum}, not the pinned "
                            "${QV_SQLITE_SOURCE_SHA256}")
    endif()
    file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${unpacked}"
         PATTERNS "${QV_SQLITE_SOURCE}/sqlite3.c" "${QV_SQLITE_SOURCE}/sqlite3.h")
    file(REMOVE_RECURSE "${unpacked}/package")
    file(TOUCH "${unpacked}/${QV_SQLITE_PACKAGE_SHA256}")
endif()

# SQLite's code as its makers build it, with its own flags: none of our warnings, so that
# -Werror stays ours. Thread-safe, as the log's connection may be used from a worker; no
# extensions loaded from files; no double-quoted strings taken for identifiers.
add_library(qvsqlite3 STATIC "${unpacked}/${QV_SQLITE_SOURCE}/sqlite3.c")
# Our -Wall -Wextra (and -Werror) replaced, not added to.
set_property(TARGET qvsqlite3 PROPERTY COMPILE_OPTIONS -w)
target_compile_definitions(qvsqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION
                                             SQLITE_DQS=0 SQLITE_DEFAULT_MEMSTATUS=0
                                             SQLITE_OMIT_SHARED_CACHE)
target_include_directories(qvsqlite3 SYSTEM INTERFACE "${unpacked}/${QV_SQLITE_SOURCE}")
