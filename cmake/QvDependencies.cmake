# The outside libraries, each as one imported target named qv::<name>.
# scripts/install-deps installs their Debian packages.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_package(Boost 1.74 REQUIRED COMPONENTS regex filesystem date_time thread system)
add_library(qv::boost INTERFACE IMPORTED)
target_link_libraries(qv::boost INTERFACE
  Boost::headers Boost::regex Boost::filesystem Boost::date_time Boost::thread Boost::system)
target_compile_definitions(qv::boost INTERFACE BOOST_BIND_GLOBAL_PLACEHOLDERS)

pkg_check_modules(QV_CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
add_library(qv::cryptopp ALIAS PkgConfig::QV_CRYPTOPP)

pkg_check_modules(QV_LOG4CPLUS REQUIRED IMPORTED_TARGET log4cplus)
add_library(qv::log4cplus ALIAS PkgConfig::QV_LOG4CPLUS)

find_package(CURL REQUIRED)
# TLS for the web-service stand-in's HTTPS (OpenSSL::SSL, OpenSSL::Crypto).
find_package(OpenSSL REQUIRED)
add_library(qv::curl ALIAS CURL::libcurl)

find_package(nlohmann_json 3 REQUIRED)
add_library(qv::json ALIAS nlohmann_json::nlohmann_json)

# IANA time-zone rules (header-only with the system tz database).
find_path(QV_DATE_INCLUDE date/tz.h REQUIRED)
add_library(qv::date INTERFACE IMPORTED)
target_include_directories(qv::date INTERFACE ${QV_DATE_INCLUDE})
target_compile_definitions(qv::date INTERFACE USE_OS_TZDB=1 HAS_REMOTE_API=0)

find_package(wxWidgets 3.2 COMPONENTS webview aui propgrid xrc html adv net xml core base)
if(wxWidgets_FOUND)
  add_library(qv::wx INTERFACE IMPORTED)
  target_include_directories(qv::wx INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(qv::wx INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(qv::wx INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(qv::wx INTERFACE ${wxWidgets_LIBRARIES})
  # The styled-text control, linked only where the source editor is built
  # and used (kit::SyntaxEdit and its one window).
  set(_qv_wx_libraries ${wxWidgets_LIBRARIES})
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS stc core base)
  add_library(qv::wx_stc INTERFACE IMPORTED)
  target_link_libraries(qv::wx_stc INTERFACE qv::wx ${wxWidgets_LIBRARIES})
  set(wxWidgets_LIBRARIES ${_qv_wx_libraries})
endif()

# The toolkit draws through cairo; the canvas also writes thin smoothed lines
# straight into cairo's image surfaces.
pkg_check_modules(QV_CAIRO REQUIRED IMPORTED_TARGET cairo)
add_library(qv::cairo ALIAS PkgConfig::QV_CAIRO)
# The toolkit lays text out with pango; the canvas keeps the layouts of the
# texts it draws again and again.
pkg_check_modules(QV_PANGO REQUIRED IMPORTED_TARGET pangocairo)
add_library(qv::pango ALIAS PkgConfig::QV_PANGO)

# The web engine behind the toolkit's web view, for what the toolkit does not
# offer (the HTTP status of a page, printing to a PDF file); only the kit's
# web view includes its headers.
pkg_check_modules(QV_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.0)
add_library(qv::webkit ALIAS PkgConfig::QV_WEBKIT)

# The desktop keyring (Secret Service over D-Bus, with glib and gio); only the
# kit's keyring source includes its headers.
pkg_check_modules(QV_SECRET REQUIRED IMPORTED_TARGET libsecret-1)
add_library(qv::secret ALIAS PkgConfig::QV_SECRET)

# Sounds through the desktop's sound server (PulseAudio or PipeWire); only
# the kit's sound source includes its header.
pkg_check_modules(QV_CANBERRA REQUIRED IMPORTED_TARGET libcanberra)
add_library(qv::canberra ALIAS PkgConfig::QV_CANBERRA)

# The tray icon as a StatusNotifierItem, which today's desktops show; only
# the kit's tray icon source includes its header.
pkg_check_modules(QV_APPINDICATOR REQUIRED IMPORTED_TARGET ayatana-appindicator3-0.1)
add_library(qv::appindicator ALIAS PkgConfig::QV_APPINDICATOR)

# The spreadsheet link: workbooks written with libxlsxwriter, the sheets of a
# workbook read from its zip through minizip.
pkg_check_modules(QV_XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
add_library(qv::xlsxwriter ALIAS PkgConfig::QV_XLSXWRITER)
pkg_check_modules(QV_MINIZIP REQUIRED IMPORTED_TARGET minizip)
add_library(qv::minizip ALIAS PkgConfig::QV_MINIZIP)

# The stand-ins keep what a demo user changes in an SQLite file of the demo
# home; only peers/kept_store includes its header.
pkg_check_modules(QV_SQLITE REQUIRED IMPORTED_TARGET sqlite3)
add_library(qv::sqlite ALIAS PkgConfig::QV_SQLITE)

# The allocator of the program, its tests and its benchmarks. A list filled
# again frees thousands of rows and makes thousands more in one burst (a
# scan's result, a ranking), which the C library's allocator serves markedly
# slower than a thread-caching one (bench/filter_scanner_bench.cpp). A
# sanitizer brings its own allocator, so those builds keep the system's.
set(QV_ALLOCATOR tcmalloc CACHE STRING "The allocator the programs link: 'tcmalloc' or 'system'")
set_property(CACHE QV_ALLOCATOR PROPERTY STRINGS tcmalloc system)
add_library(qv_allocator INTERFACE)
if(QV_ALLOCATOR STREQUAL "tcmalloc" AND NOT QV_SANITIZE AND NOT QV_FUZZ)
  pkg_check_modules(QV_TCMALLOC REQUIRED IMPORTED_TARGET libtcmalloc_minimal)
  # Nothing calls the allocator by name, so a link "as needed" (the
  # toolchain's default) would drop it and leave the C library's in place.
  set(CMAKE_LINK_LIBRARY_USING_QV_ALWAYS
      "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
  set(CMAKE_LINK_LIBRARY_USING_QV_ALWAYS_SUPPORTED TRUE)
  target_link_libraries(qv_allocator INTERFACE "$<LINK_LIBRARY:QV_ALWAYS,PkgConfig::QV_TCMALLOC>")
elseif(NOT QV_ALLOCATOR STREQUAL "tcmalloc" AND NOT QV_ALLOCATOR STREQUAL "system")
  message(FATAL_ERROR "QV_ALLOCATOR is '${QV_ALLOCATOR}': 'tcmalloc' or 'system'")
endif()

find_package(GTest REQUIRED)
if(QV_BENCH)
  find_package(benchmark REQUIRED)
endif()
