# Third-party libraries, found once for every target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS aui propgrid stc core base)
include(${wxWidgets_USE_FILE})
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
# PDF page images are compressed with libdeflate; zlib combines their checksums.
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
find_package(PNG REQUIRED)
find_package(RapidJSON CONFIG REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
# The toolkit draws bitmaps through cairo on GTK 3; PDF export reads their surfaces.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
# The explorer measures tree labels with pango, as the toolkit does on GTK 3.
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
# What the toolkit does not reach of GTK: the program keeps every scrolled window's bars shown (no
# overlay bars), the main window's panes skip paints, and a print cuts the GTK print operation short.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(QRCODEGEN REQUIRED IMPORTED_TARGET qrcodegencpp)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET libmariadb)
find_path(SYBDB_INCLUDE_DIR sybdb.h REQUIRED)
find_library(SYBDB_LIBRARY sybdb REQUIRED)

# wx as targets so that each library states which part of the toolkit it needs.
add_library(quorvels_wx_base INTERFACE)
target_include_directories(quorvels_wx_base SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(quorvels_wx_base INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(quorvels_wx_base INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(quorvels_wx_base INTERFACE ${wxWidgets_LIBRARIES})
add_library(wx::all ALIAS quorvels_wx_base)

if(RapidJSON_INCLUDE_DIRS)
  set(QUORVELS_RAPIDJSON_INCLUDE ${RapidJSON_INCLUDE_DIRS})
else()
  set(QUORVELS_RAPIDJSON_INCLUDE ${RAPIDJSON_INCLUDE_DIRS})
endif()
add_library(quorvels_rapidjson INTERFACE)
target_include_directories(quorvels_rapidjson SYSTEM INTERFACE ${QUORVELS_RAPIDJSON_INCLUDE})
add_library(rapidjson::rapidjson ALIAS quorvels_rapidjson)
